#include "ui/mainview/ProtocolListCtrl.h"

#include "platform/StrFormat.h"
#include "platform/UserPrompt.h"
#include "ui/mainview/ProtocolFilters.h"
#include "ui/mainview/TextEntry.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int kRowHeight = 20;

} // namespace

// The Qt face of the list's rows: texts of the cells painted, nothing stored.
class CProtocolListCtrl::Model : public QAbstractTableModel {
public:
    Model(CProtocolMessageList& list, QObject* parent)
        : QAbstractTableModel(parent), m_list(list) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_list.GetRowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid()
                   ? 0
                   : static_cast<int>(CProtocolMessageList::Columns(m_list.GetColumnSet()).size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return QString::fromStdString(m_list.GetText(index.row(), index.column()));
        if (role == Qt::TextAlignmentRole)
            return Alignment(index.column());
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        const auto columns = CProtocolMessageList::Columns(m_list.GetColumnSet());
        if (orientation != Qt::Horizontal || section < 0 ||
            section >= static_cast<int>(columns.size()))
            return {};
        if (role == Qt::DisplayRole)
            return QString::fromUtf8(columns[static_cast<size_t>(section)].caption);
        if (role == Qt::TextAlignmentRole)
            return Alignment(section);
        return {};
    }

    void Reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    void AppendNew() {
        std::vector<CProtocolMessageList::Row> rows = m_list.CollectNewRows();
        if (rows.empty())
            return;
        const int first = m_list.GetRowCount();
        beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
        m_list.Append(std::move(rows));
        endInsertRows();
    }

private:
    QVariant Alignment(int column) const {
        const auto columns = CProtocolMessageList::Columns(m_list.GetColumnSet());
        const bool right = column >= 0 && column < static_cast<int>(columns.size()) &&
                           columns[static_cast<size_t>(column)].rightAligned;
        return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
    }

    CProtocolMessageList& m_list;
};

CProtocolListCtrl::CProtocolListCtrl(QWidget* parent)
    : QTableView(parent), m_model(new Model(m_list, this)) {
    setObjectName(QStringLiteral("CallTraceList"));
    setModel(m_model);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    ApplyColumns();
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnColumnClick(column); });
    // A row shows its packet when it gains the focus (a click, the keyboard, a search); a
    // change of selection alone shows nothing.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    ShowPacket(current.row());
            });
}

CProtocolListCtrl::~CProtocolListCtrl() = default;

void CProtocolListCtrl::ApplyColumns() {
    // The table's widths are those of the list's design; where the desktop's font makes a
    // caption or the longest text of a column (a whole offset, address or port) wider, the
    // column gets the room it needs.
    const auto columns = CProtocolMessageList::Columns(m_list.GetColumnSet());
    const QFontMetrics metrics(font());
    const QFontMetrics headerMetrics(horizontalHeader()->font());
    const int margin = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
    for (size_t i = 0; i < columns.size(); ++i) {
        const QString caption = QString::fromUtf8(columns[i].caption);
        QString longest;
        if (i == 0)
            longest = QStringLiteral("00:00:00.000000");
        else if (caption == QLatin1String("Port"))
            longest = QStringLiteral("65535");
        else if (caption.endsWith(QLatin1String(" IP")))
            longest = QStringLiteral("255.255.255.255");
        const int needed = std::max(metrics.horizontalAdvance(longest),
                                    headerMetrics.horizontalAdvance(caption) + margin);
        setColumnWidth(static_cast<int>(i), std::max(columns[i].width, needed + margin));
    }
}

void CProtocolListCtrl::SetCall(std::shared_ptr<CVoIPCall> call) {
    if (call == m_list.GetCall()) {
        Fill();
        return;
    }
    const auto before = m_list.GetColumnSet();
    m_model->Reset([&] { m_list.SetCall(std::move(call)); });
    if (m_list.GetColumnSet() != before || !m_list.GetCall())
        ApplyColumns();
    if (!m_list.GetCall() && m_show)
        m_show({});
}

void CProtocolListCtrl::OnCallRemoved(const CVoIPCall* call) {
    if (call == nullptr || call != m_list.GetCall().get())
        return;
    m_model->Reset([&] { m_list.OnCallRemoved(call); });
    if (m_show)
        m_show({});
}

void CProtocolListCtrl::Fill() {
    if (!m_list.GetCall()) {
        if (m_show)
            m_show({});
        return;
    }
    m_model->AppendNew();
}

void CProtocolListCtrl::Refill() {
    m_model->Reset([this] { m_list.Refill(); });
}

void CProtocolListCtrl::OnColumnClick(int column) {
    if (column == CProtocolMessageList::kProtocolColumn) {
        CProtocolFilters dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            Refill();
        return;
    }
    CTextEntry prompt(this, QStringLiteral("Search for..."));
    if (prompt.exec() != QDialog::Accepted)
        return;
    const int row = m_list.Find(column, prompt.GetText());
    if (row >= 0) {
        clearSelection();
        SelectItem(row);
    }
}

void CProtocolListCtrl::SelectItem(int row) {
    const QModelIndex index = m_model->index(row, 0);
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index, QAbstractItemView::EnsureVisible);
}

void CProtocolListCtrl::ShowPacket(int row) {
    if (m_show && row >= 0 && row < m_list.GetRowCount())
        m_show(m_list.PacketTexts(row));
}

std::string CProtocolListCtrl::AskPath() {
    if (m_askPath)
        return m_askPath();
    QFileDialog dialog(window(), QStringLiteral("Save Call Trace"));
    dialog.setObjectName(QStringLiteral("SaveCallTraceDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(
        {QStringLiteral("Call Trace Files (*.trc)"), QStringLiteral("All Files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("trc"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

bool CProtocolListCtrl::ExportCallTrace() {
    if (m_list.GetRowCount() == 0)
        return false;
    const std::string path = AskPath();
    if (path.empty())
        return false;
    if (m_list.ExportCallTrace(path))
        return true;
    UserPrompt::MessageBox(StrFormat("Could not write the call trace file '%s'.", path.c_str()),
                           "Save Call Trace", PromptButtons::Ok, PromptIcon::Error);
    return false;
}

void CProtocolListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    ExportCallTrace();
}
