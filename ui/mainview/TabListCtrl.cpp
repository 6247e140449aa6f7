#include "ui/mainview/TabListCtrl.h"

#include "ui/mainview/ListModel.h"
#include "ui/mainview/TextEntry.h"
#include "ui/model/ListColumns.h"
#include "ui/model/TabList.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>

#include <algorithm>

namespace {

// Rows are one line of text with a 16-pixel icon; a fixed height lets the view place any row
// without asking the model for it.
constexpr int kTabRowHeight = 20;

} // namespace

CTabListCtrl::CTabListCtrl(CTabList& list, std::vector<QIcon> icons, QWidget* parent)
    : QTableView(parent), m_list(list), m_model(new CListModel(list, std::move(icons), this)) {
    setObjectName(QString::number(list.GetId()));
    setModel(m_model);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setWordWrap(false);
    setIconSize(QSize(16, 16));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kTabRowHeight);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    ApplyColumns();
    // A state text longer than the column's width (a protocol's own state name, a larger
    // desktop font) widens the column rather than being cut.
    if (m_statusColumn >= 0) {
        connect(m_model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { FitStatusColumn(first, last); });
        connect(m_model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    if (topLeft.column() <= m_statusColumn &&
                        bottomRight.column() >= m_statusColumn)
                        FitStatusColumn(topLeft.row(), bottomRight.row());
                });
    }
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnColumnClick(column); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnSelectionChanged(); });
    m_model->SetSelectionMovedHandler([this](int row) { ShowSelection(row); });
    // Lists start hidden; the main tab switch shows one at a time.
    hide();
}

CTabListCtrl::~CTabListCtrl() {
    m_model->SetSelectionMovedHandler(nullptr);
}

void CTabListCtrl::ApplyColumns() {
    const ListSpec& spec = m_list.GetSpec();
    // The table's widths are those of the list's design; a caption that the desktop's font
    // makes wider than its column gets the room it needs.
    QHeaderView* header = horizontalHeader();
    for (size_t i = 0; i < spec.columns.size(); ++i) {
        const int column = static_cast<int>(i);
        header->resizeSection(column,
                              std::max(spec.columns[i].width, header->sectionSizeHint(column)));
    }
    m_statusColumn = spec.icons == ListIcons::Status ? FindColumn(spec, "Status") : -1;
}

void CTabListCtrl::FitStatusColumn(int first, int last) {
    const int rows = m_model->rowCount();
    int needed = 0;
    for (int row = std::max(first, 0); row <= last && row < rows; ++row)
        needed = std::max(needed, sizeHintForIndex(m_model->index(row, m_statusColumn)).width());
    // The grid line takes the column's last pixel from the cell.
    if (needed > 0 && showGrid())
        ++needed;
    if (needed > columnWidth(m_statusColumn))
        setColumnWidth(m_statusColumn, needed);
}

void CTabListCtrl::OnSelectionChanged() {
    const QModelIndexList rows = selectionModel()->selectedRows();
    m_list.OnRowSelected(rows.isEmpty() ? -1 : rows.front().row());
}

void CTabListCtrl::ShowSelection(int row) {
    if (row < 0) {
        clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index, QAbstractItemView::EnsureVisible);
}

void CTabListCtrl::OnColumnClick(int column) {
    CTextEntry prompt(this, QStringLiteral("Search for..."));
    if (prompt.exec() != QDialog::Accepted)
        return;
    m_list.Search(column, prompt.GetText());
}

std::unique_ptr<QMenu> CTabListCtrl::CreateContextMenu() {
    const auto spec = m_list.GetContextMenu();
    if (!spec)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    for (const MenuItem& item : spec->items) {
        if (item.command == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(
            QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size())));
        action->setData(item.command);
        action->setEnabled(item.enabled);
    }
    return menu;
}

void CTabListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu = CreateContextMenu();
    if (!menu)
        return;
    if (QAction* chosen = menu->exec(event->globalPos()))
        m_list.OnCommand(chosen->data().toInt());
}
