#include "ui/settings/AdapterDlg.h"

#include "calls/AddressFilterList.h"
#include "capture/PCapAdapters.h"
#include "core/Configuration.h"
#include "platform/UserPrompt.h"
#include "ui/settings/IPSubNetDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

CAdapterDialogModel LoadModel() {
    CAdapterDialogModel model;
    const bool listed = PCapAdapterList.Load() == 1;
    model.Load(PCapAdapterList, listed, Configuration, AddressFilterList());
    return model;
}

// The box shows the wrapped filter with plain line breaks; the model keeps CR LF.
QString BoxText(const std::string& wrapped) {
    QString text = QString::fromStdString(wrapped);
    text.replace("\r\n", "\n");
    return text;
}

std::string ModelText(const QString& box) {
    QString text = box;
    text.replace("\r\n", "\n");
    text.replace("\n", "\r\n");
    return text.toStdString();
}

QIcon BlankIcon() {
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

QPushButton* Button(const char* text, int id, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    return button;
}

} // namespace

CAdapterDlg::CAdapterDlg(QWidget* parent) : CAdapterDlg(parent, LoadModel()) {}

CAdapterDlg::CAdapterDlg(QWidget* parent, const CAdapterDialogModel& model)
    : QDialog(parent), m_model(model) {
    Build();
    Fill();
}

void CAdapterDlg::Build() {
    setObjectName("AdapterDlg");
    setWindowTitle("Select The Network Adapter And Packet Capture Filter");
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    m_problem = new QLabel(this);
    m_problem->setObjectName("DeviceListProblem");
    m_problem->setWordWrap(true);
    m_problem->hide();
    layout->addWidget(m_problem);

    m_adapters = new QTreeWidget(this);
    m_adapters->setObjectName("1065");
    m_adapters->setColumnCount(4);
    m_adapters->setHeaderLabels({"Adapter", "Index", "IP Addresses", "Name"});
    m_adapters->setRootIsDecorated(false);
    m_adapters->setAllColumnsShowFocus(true);
    m_adapters->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_adapters->setSelectionMode(m_model.IsMultiple() ? QAbstractItemView::ExtendedSelection
                                                      : QAbstractItemView::SingleSelection);
    const int widths[] = {300, 40, 300, 300};
    for (int column = 0; column < 4; ++column)
        m_adapters->setColumnWidth(column, widths[column]);
    m_adapters->headerItem()->setTextAlignment(1, Qt::AlignRight);
    m_adapters->setMinimumHeight(120);
    layout->addWidget(m_adapters);

    auto* selectRow = new QHBoxLayout;
    m_select = Button("Select", CAdapterDialogModel::kSelect, this);
    m_select->setEnabled(false);
    selectRow->addWidget(m_select);
    selectRow->addStretch();
    layout->addLayout(selectRow);

    auto* filterGroup = new QGroupBox("Filter", this);
    auto* grid = new QGridLayout(filterGroup);
    grid->addWidget(new QLabel("Packet Capture Filter", filterGroup), 0, 0, 1, 3);
    m_filter = new QPlainTextEdit(filterGroup);
    m_filter->setObjectName(QString::number(CAdapterDialogModel::kFilter));
    m_filter->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_filter->setMinimumHeight(70);
    grid->addWidget(m_filter, 1, 0, 1, 3);
    auto* filterButtons = new QHBoxLayout;
    m_test = Button("&Test Filter", CAdapterDialogModel::kTest, filterGroup);
    m_reset = Button("&Reset Filter", CAdapterDialogModel::kReset, filterGroup);
    filterButtons->addWidget(m_test);
    filterButtons->addWidget(m_reset);
    filterButtons->addStretch();
    grid->addLayout(filterButtons, 2, 0, 1, 3);

    auto* addressColumn = new QVBoxLayout;
    addressColumn->addWidget(new QLabel("IP Sub-Nets / IP Addresses", filterGroup));
    m_addresses = new QListWidget(filterGroup);
    m_addresses->setObjectName(QString::number(CAdapterDialogModel::kAddresses));
    addressColumn->addWidget(m_addresses);
    auto* addressButtons = new QHBoxLayout;
    m_add = Button("&Add", CAdapterDialogModel::kAdd, filterGroup);
    m_delete = Button("&Delete", CAdapterDialogModel::kDelete, filterGroup);
    addressButtons->addWidget(m_add);
    addressButtons->addWidget(m_delete);
    addressColumn->addLayout(addressButtons);
    grid->addLayout(addressColumn, 3, 0);

    auto* protocolColumn = new QVBoxLayout;
    protocolColumn->addWidget(new QLabel("Protocols", filterGroup));
    m_protocols = new QListWidget(filterGroup);
    m_protocols->setObjectName(QString::number(CAdapterDialogModel::kProtocols));
    protocolColumn->addWidget(m_protocols);
    grid->addLayout(protocolColumn, 3, 1);

    auto* portColumn = new QVBoxLayout;
    portColumn->addWidget(new QLabel("Ignore Traffic On Ports Below", filterGroup));
    m_lowPort = new QLineEdit(filterGroup);
    m_lowPort->setObjectName(QString::number(CAdapterDialogModel::kLowPort));
    m_lowPort->setAlignment(Qt::AlignRight);
    m_lowPort->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this));
    portColumn->addWidget(m_lowPort);
    portColumn->addStretch();
    grid->addLayout(portColumn, 3, 2);
    layout->addWidget(filterGroup);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton("OK", this);
    m_ok->setObjectName("1");
    m_ok->setDefault(true);
    m_cancel = Button("Cancel", 2, this);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_adapters, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateSelectButton(); });
    connect(m_adapters, &QTreeWidget::itemDoubleClicked, this,
            [this] { ToggleAdapterSelection(); });
    connect(m_select, &QPushButton::clicked, this, [this] { ToggleAdapterSelection(); });
    connect(m_addresses, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        m_model.SetAddressEnabled(m_addresses->row(item), item->checkState() == Qt::Checked);
        ShowFilterText();
    });
    connect(m_addresses, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { EditAddressFilter(m_addresses->row(item)); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAddAddressFilter(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDeleteAddressFilter(); });
    connect(m_protocols, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        m_model.SetProtocol(m_protocols->row(item), item->checkState() == Qt::Checked);
        ShowFilterText();
    });
    connect(m_lowPort, &QLineEdit::textEdited, this,
            [this](const QString& text) { OnLowPortChanged(text); });
    connect(m_filter, &QPlainTextEdit::textChanged, this,
            [this] { m_model.SetFilterBoxText(ModelText(m_filter->toPlainText())); });
    connect(m_reset, &QPushButton::clicked, this, [this] { OnResetFilter(); });
    connect(m_test, &QPushButton::clicked, this, [this] { OnTestFilter(); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CAdapterDlg::Fill() {
    FillAdapters();
    FillAddresses();
    {
        const QSignalBlocker blocker(m_protocols);
        const auto rows = CAdapterDialogModel::ProtocolRows();
        for (size_t i = 0; i < rows.size(); ++i) {
            auto* item = new QListWidgetItem(rows[i].text, m_protocols);
            item->setData(Qt::UserRole, rows[i].code);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(m_model.IsProtocolOn(static_cast<int>(i)) ? Qt::Checked
                                                                          : Qt::Unchecked);
        }
    }
    {
        const QSignalBlocker blocker(m_lowPort);
        m_lowPort->setText(QString::fromStdString(m_model.LowPortText()));
    }
    ShowFilterText();
    if (!m_model.IsListed()) {
        // Nothing can be chosen without the device list: Cancel is all that is left.
        m_problem->setText("The list of capture devices cannot be read (the log says why): no "
                           "adapter can be selected now.");
        m_problem->show();
        for (QWidget* control :
             std::initializer_list<QWidget*>{m_adapters, m_select, m_filter, m_test, m_reset,
                                             m_addresses, m_add, m_delete, m_protocols, m_lowPort})
            control->setEnabled(false);
    }
    m_ok->setEnabled(m_model.IsOkEnabled());
    m_adapters->setFocus();
    // Wide enough for the adapter list's columns and a filter line of the box.
    resize(1080, 720);
}

void CAdapterDlg::FillAdapters() {
    const QSignalBlocker blocker(m_adapters);
    m_adapters->clear();
    const QIcon marked = style()->standardIcon(QStyle::SP_DriveNetIcon);
    const QIcon unmarked = BlankIcon();
    for (const CAdapterDialogModel::AdapterRow& row : m_model.Adapters()) {
        auto* item = new QTreeWidgetItem(m_adapters);
        item->setText(0, QString::fromStdString(row.label));
        item->setText(1, QString::fromStdString(row.index));
        item->setTextAlignment(1, Qt::AlignRight);
        item->setText(2, QString::fromStdString(row.addresses));
        item->setText(3, QString::fromStdString(row.name));
        item->setIcon(0, row.marked ? marked : unmarked);
        item->setData(0, Qt::UserRole, row.marked);
    }
}

void CAdapterDlg::FillAddresses() {
    const QSignalBlocker blocker(m_addresses);
    const int current = m_addresses->currentRow();
    m_addresses->clear();
    for (const AddressFilterEntry& entry : m_model.Addresses()) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.text), m_addresses);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.enabled ? Qt::Checked : Qt::Unchecked);
    }
    if (current >= 0 && current < m_addresses->count())
        m_addresses->setCurrentRow(current);
}

void CAdapterDlg::ShowFilterText() {
    const QSignalBlocker blocker(m_filter);
    m_filter->setPlainText(BoxText(m_model.FilterBoxText()));
}

std::vector<int> CAdapterDlg::SelectedAdapterRows() const {
    std::vector<int> rows;
    for (int i = 0; i < m_adapters->topLevelItemCount(); ++i)
        if (m_adapters->topLevelItem(i)->isSelected())
            rows.push_back(i);
    return rows;
}

void CAdapterDlg::UpdateSelectButton() {
    const std::optional<CAdapterDialogModel::SelectButton> button =
        m_model.SelectButtonFor(SelectedAdapterRows());
    if (!button)
        return;
    m_select->setText(QString::fromStdString(button->caption));
    m_select->setEnabled(button->enabled);
}

void CAdapterDlg::ToggleAdapterSelection() {
    const std::vector<int> rows = SelectedAdapterRows();
    if (!m_model.ToggleSelection(rows))
        return;
    FillAdapters();
    for (int row : rows)
        m_adapters->topLevelItem(row)->setSelected(true);
    UpdateSelectButton();
    m_ok->setEnabled(m_model.IsOkEnabled());
}

void CAdapterDlg::OnAddAddressFilter() {
    CIPSubNetDlg entry(this);
    if (entry.exec() != QDialog::Accepted)
        return;
    m_model.AddAddress(entry.GetText());
    FillAddresses();
}

void CAdapterDlg::EditAddressFilter(int row) {
    if (row < 0 || static_cast<size_t>(row) >= m_model.Addresses().size())
        return;
    CIPSubNetDlg entry(this, m_model.Addresses()[static_cast<size_t>(row)].text);
    if (entry.exec() != QDialog::Accepted)
        return;
    if (m_model.EditAddress(row, entry.GetText())) {
        FillAddresses();
        ShowFilterText();
    }
}

void CAdapterDlg::OnDeleteAddressFilter() {
    m_model.DeleteAddress(m_addresses->currentRow());
    FillAddresses();
    ShowFilterText();
}

void CAdapterDlg::OnResetFilter() {
    m_model.ResetFilter();
    FillAddresses();
    {
        const QSignalBlocker blocker(m_protocols);
        for (int i = 0; i < m_protocols->count(); ++i)
            m_protocols->item(i)->setCheckState(m_model.IsProtocolOn(i) ? Qt::Checked
                                                                        : Qt::Unchecked);
    }
    ShowFilterText();
}

void CAdapterDlg::OnLowPortChanged(const QString& text) {
    const CAdapterDialogModel::LowPortChange change = m_model.OnLowPortChanged(text.toStdString());
    if (change.boxText) {
        const QSignalBlocker blocker(m_lowPort);
        m_lowPort->setText(QString::fromStdString(*change.boxText));
    }
    ShowFilterText();
    if (change.refusal)
        Refuse(*change.refusal);
}

void CAdapterDlg::OnTestFilter() {
    const SettingsRefusal outcome = m_model.TestFilter();
    UserPrompt::MessageBox(outcome.text, outcome.caption, PromptButtons::Ok, outcome.icon);
    if (outcome.field == CAdapterDialogModel::kFilter)
        m_filter->setFocus();
}

void CAdapterDlg::Refuse(const SettingsRefusal& refusal) {
    UserPrompt::MessageBox(refusal.text, refusal.caption, PromptButtons::Ok, refusal.icon);
    if (QWidget* control = Control(refusal.field))
        control->setFocus();
}

QWidget* CAdapterDlg::Control(int id) const {
    return findChild<QWidget*>(QString::number(id));
}

void CAdapterDlg::accept() {
    if (!m_model.IsListed())
        return;
    if (const std::optional<SettingsRefusal> refusal =
            m_model.CheckOk(m_lowPort->text().toStdString())) {
        Refuse(*refusal);
        return;
    }
    m_model.Commit(Configuration, AddressFilterList());
    QDialog::accept();
}
