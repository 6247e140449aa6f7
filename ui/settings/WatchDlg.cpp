#include "ui/settings/WatchDlg.h"

#include "core/Configuration.h"
#include "platform/UserPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString Id(int id) {
    return QString::number(id);
}

// The wait cursor and a list that does not repaint while many entries change.
class BusyList {
public:
    explicit BusyList(QListWidget* list) : m_list(list) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_list->setUpdatesEnabled(false);
    }
    ~BusyList() {
        m_list->setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
    }
    BusyList(const BusyList&) = delete;
    BusyList& operator=(const BusyList&) = delete;

private:
    QListWidget* m_list;
};

} // namespace

CWatchDlg::CWatchDlg(QWidget* parent, std::vector<std::string>* editList)
    : CWatchDlg(parent, editList ? CWatchDialogModel::Mode::List : CWatchDialogModel::Mode::Watches,
                editList) {}

CWatchDlg::CWatchDlg(QWidget* parent, CWatchDialogModel::Mode mode,
                     std::vector<std::string>* editList)
    : QDialog(parent), m_editList(editList) {
    setObjectName("WatchDlg");
    setModal(true);
    m_model.Load(mode, Configuration, editList ? *editList : std::vector<std::string>{});
    Build();
    setWindowTitle(m_model.WindowCaption());
    m_singleGroup->setTitle(m_model.SingleGroupCaption());
    m_multipleGroup->setTitle(m_model.MultipleGroupCaption());
    const bool options = m_model.ShowsOptions();
    m_persistent->setVisible(options);
    m_caseSensitive->setVisible(options);
    m_matching->setVisible(options);
    m_persistent->setChecked(m_model.persistent);
    m_caseSensitive->setChecked(m_model.caseSensitive);
    m_pattern->setChecked(m_model.matchPattern);
    m_exact->setChecked(!m_model.matchPattern);
    ShowModel(true);
    m_value->setFocus();
}

void CWatchDlg::Build() {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left, 1);

    m_singleGroup = new QGroupBox("Add/Edit Single Watch", this);
    m_singleGroup->setObjectName(Id(CWatchDialogModel::kSingleGroup));
    auto* single = new QGridLayout(m_singleGroup);
    single->addWidget(new QLabel("Value:", m_singleGroup), 0, 0);
    m_value = new QLineEdit(m_singleGroup);
    m_value->setObjectName(Id(CWatchDialogModel::kValue));
    single->addWidget(m_value, 0, 1);
    m_addSingle = new QPushButton("&Add", m_singleGroup);
    m_addSingle->setObjectName(Id(CWatchDialogModel::kAddSingle));
    single->addWidget(m_addSingle, 0, 2);
    left->addWidget(m_singleGroup);

    m_multipleGroup = new QGroupBox("Add Multiple Watches", this);
    m_multipleGroup->setObjectName(Id(CWatchDialogModel::kMultipleGroup));
    auto* multiple = new QGridLayout(m_multipleGroup);
    multiple->addWidget(new QLabel("From:", m_multipleGroup), 0, 0);
    m_from = new QLineEdit(m_multipleGroup);
    m_from->setObjectName(Id(CWatchDialogModel::kFrom));
    multiple->addWidget(m_from, 0, 1);
    multiple->addWidget(new QLabel("To:", m_multipleGroup), 1, 0);
    m_to = new QLineEdit(m_multipleGroup);
    m_to->setObjectName(Id(CWatchDialogModel::kTo));
    multiple->addWidget(m_to, 1, 1);
    m_addMultiple = new QPushButton("&Add", m_multipleGroup);
    m_addMultiple->setObjectName(Id(CWatchDialogModel::kAddMultiple));
    multiple->addWidget(m_addMultiple, 1, 2);
    left->addWidget(m_multipleGroup);

    m_list = new QListWidget(this);
    m_list->setObjectName(Id(CWatchDialogModel::kList));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSortingEnabled(false);
    left->addWidget(m_list, 1);
    auto* listButtons = new QHBoxLayout;
    m_edit = new QPushButton("&Edit", this);
    m_edit->setObjectName(Id(CWatchDialogModel::kEdit));
    m_delete = new QPushButton("&Delete", this);
    m_delete->setObjectName(Id(CWatchDialogModel::kDelete));
    m_clear = new QPushButton("&Clear", this);
    m_clear->setObjectName(Id(CWatchDialogModel::kClear));
    for (QPushButton* button : {m_edit, m_delete, m_clear}) {
        button->setAutoDefault(false);
        listButtons->addWidget(button);
    }
    left->addLayout(listButtons);

    auto* optionsRow = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    m_persistent = new QCheckBox("Persistent", this);
    m_persistent->setObjectName(Id(CWatchDialogModel::kPersistent));
    m_caseSensitive = new QCheckBox("Case Sensitive", this);
    m_caseSensitive->setObjectName(Id(CWatchDialogModel::kCaseSensitive));
    checks->addWidget(m_persistent);
    checks->addWidget(m_caseSensitive);
    optionsRow->addLayout(checks);
    m_matching = new QGroupBox("Term Matching", this);
    auto* matching = new QVBoxLayout(m_matching);
    m_exact = new QRadioButton("Exact Phrase", m_matching);
    m_exact->setObjectName(Id(CWatchDialogModel::kExactPhrase));
    m_pattern = new QRadioButton("Match Pattern", m_matching);
    m_pattern->setObjectName(Id(CWatchDialogModel::kMatchPattern));
    matching->addWidget(m_exact);
    matching->addWidget(m_pattern);
    optionsRow->addWidget(m_matching);
    left->addLayout(optionsRow);

    auto* right = new QVBoxLayout;
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName(Id(CWatchDialogModel::kOk));
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    m_reset = new QPushButton("&Reset", this);
    m_reset->setObjectName(Id(CWatchDialogModel::kReset));
    for (QPushButton* button : {ok, cancel, m_reset})
        right->addWidget(button);
    cancel->setAutoDefault(false);
    m_reset->setAutoDefault(false);
    m_addSingle->setAutoDefault(false);
    m_addMultiple->setAutoDefault(false);
    right->addStretch(1);
    layout->addLayout(right);

    connect(m_value, &QLineEdit::textChanged, this, &CWatchDlg::OnChangeValue);
    connect(m_from, &QLineEdit::textChanged, this, &CWatchDlg::OnChangeRange);
    connect(m_to, &QLineEdit::textChanged, this, &CWatchDlg::OnChangeRange);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CWatchDlg::OnSelChangeList);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    connect(m_addSingle, &QPushButton::clicked, this, &CWatchDlg::OnAddSingle);
    connect(m_addMultiple, &QPushButton::clicked, this, &CWatchDlg::OnAddMultiple);
    connect(m_edit, &QPushButton::clicked, this, &CWatchDlg::OnEdit);
    connect(m_delete, &QPushButton::clicked, this, &CWatchDlg::OnDelete);
    connect(m_clear, &QPushButton::clicked, this, &CWatchDlg::OnClear);
    connect(m_reset, &QPushButton::clicked, this, &CWatchDlg::OnReset);
    connect(ok, &QPushButton::clicked, this, &CWatchDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CWatchDlg::ShowModel(bool refillList) {
    m_showing = true;
    if (refillList) {
        m_list->clear();
        for (const std::string& entry : m_model.Entries())
            m_list->addItem(QString::fromStdString(entry));
    }
    const auto setText = [](QLineEdit* edit, const std::string& text) {
        if (edit->text().toStdString() != text)
            edit->setText(QString::fromStdString(text));
    };
    setText(m_value, m_model.Value());
    setText(m_from, m_model.From());
    setText(m_to, m_model.To());
    const CWatchDialogModel::Controls& controls = m_model.GetControls();
    m_value->setEnabled(controls.valueEnabled);
    m_from->setEnabled(controls.fromToEnabled);
    m_to->setEnabled(controls.fromToEnabled);
    m_addSingle->setEnabled(controls.singleAddEnabled);
    m_addSingle->setText(m_model.SingleAddCaption());
    m_addMultiple->setEnabled(controls.multipleAddEnabled);
    m_edit->setEnabled(controls.editEnabled);
    m_delete->setEnabled(controls.deleteEnabled);
    m_clear->setEnabled(controls.clearEnabled);
    m_reset->setEnabled(controls.resetEnabled);
    m_showing = false;
}

void CWatchDlg::OnChangeValue() {
    if (m_showing)
        return;
    m_model.OnChangeValue(m_value->text().toStdString());
    ShowModel(false);
}

void CWatchDlg::OnChangeRange() {
    if (m_showing)
        return;
    m_model.OnChangeFrom(m_from->text().toStdString());
    m_model.OnChangeTo(m_to->text().toStdString());
    ShowModel(false);
}

void CWatchDlg::OnSelChangeList() {
    if (m_showing)
        return;
    std::vector<int> selected;
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->isSelected())
            selected.push_back(row);
    m_model.OnSelChangeList(m_list->currentRow(), selected);
    ShowModel(false);
}

void CWatchDlg::OnAddSingle() {
    const std::optional<SettingsRefusal> refusal = m_model.OnAddSingle();
    ShowModel(!refusal);
    if (refusal)
        Refuse(*refusal);
}

void CWatchDlg::OnAddMultiple() {
    std::optional<SettingsRefusal> notice;
    {
        BusyList busy(m_list);
        notice = m_model.OnAddMultiple();
        ShowModel(true);
    }
    if (notice)
        Refuse(*notice);
}

void CWatchDlg::OnEdit() {
    OnSelChangeList();
    m_model.OnEdit();
    ShowModel(false);
    m_value->setFocus();
}

void CWatchDlg::OnDelete() {
    m_model.OnDelete();
    ShowModel(true);
}

void CWatchDlg::OnClear() {
    BusyList busy(m_list);
    m_model.OnClear();
    ShowModel(true);
}

void CWatchDlg::OnReset() {
    m_model.OnReset();
    ShowModel(false);
}

QLineEdit* CWatchDlg::FieldEdit(int field) const {
    switch (field) {
    case CWatchDialogModel::kFrom:
        return m_from;
    case CWatchDialogModel::kTo:
        return m_to;
    default:
        return m_value;
    }
}

void CWatchDlg::Refuse(const SettingsRefusal& refusal) {
    UserPrompt::MessageBox(refusal.text, refusal.caption, PromptButtons::Ok, refusal.icon);
    if (QLineEdit* edit = FieldEdit(refusal.field); edit->isEnabled())
        edit->setFocus();
}

void CWatchDlg::accept() {
    m_model.persistent = m_persistent->isChecked();
    m_model.caseSensitive = m_caseSensitive->isChecked();
    m_model.matchPattern = m_pattern->isChecked();
    // A refused pending value is shown, and OK goes on with the list as it stands.
    if (const std::optional<SettingsRefusal> refusal = m_model.OnOk(Configuration))
        UserPrompt::MessageBox(refusal->text, refusal->caption, PromptButtons::Ok, refusal->icon);
    if (m_editList != nullptr)
        *m_editList = m_model.Entries();
    QDialog::accept();
}
