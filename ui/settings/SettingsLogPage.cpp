#include "ui/settings/SettingsLogPage.h"

#include "core/Configuration.h"
#include "platform/UserPrompt.h"
#include "shell/VantoraDoc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using LogModel = CSettingsLogPageModel;

template <typename T>
T* Named(T* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

CSettingsLogPage::CSettingsLogPage(QWidget* parent) : CSettingsPage("Logging", parent) {
    setObjectName("SettingsLogPage");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Log File:", this), 0, 0);
    m_logFile = Named(new QLineEdit(this), LogModel::kLogFile);
    layout->addWidget(m_logFile, 0, 1);
    m_browse = Named(new QPushButton("...", this), LogModel::kBrowse);
    layout->addWidget(m_browse, 0, 2);
    layout->addWidget(new QLabel("Log Level:", this), 1, 0);
    m_level = Named(new QComboBox(this), LogModel::kLevel);
    for (const char* item : LogModel::LevelItems())
        m_level->addItem(item);
    layout->addWidget(m_level, 1, 1);
    m_reset = Named(new QCheckBox("Reset Log File Each Session", this), LogModel::kReset);
    layout->addWidget(m_reset, 2, 1);
    auto* dumpRow = new QHBoxLayout;
    dumpRow->addWidget(new QLabel("Dump Statistics every", this));
    m_dump = Named(new QLineEdit(this), LogModel::kDump);
    dumpRow->addWidget(m_dump);
    dumpRow->addWidget(new QLabel("(zero to disable)", this));
    dumpRow->addStretch();
    layout->addLayout(dumpRow, 3, 0, 1, 3);

    auto* limits = new QGroupBox("File Limitations", this);
    auto* limitsLayout = new QGridLayout(limits);
    limitsLayout->addWidget(new QLabel("Constraints:", limits), 0, 0);
    m_constraint = Named(new QComboBox(limits), LogModel::kConstraint);
    for (const char* item : LogModel::ConstraintItems())
        m_constraint->addItem(item);
    limitsLayout->addWidget(m_constraint, 0, 1);
    m_label1 = Named(new QLabel("Label 1", limits), LogModel::kLabel1);
    m_value = Named(new QLineEdit(limits), LogModel::kValue);
    m_label2 = Named(new QLabel("Label 2", limits), LogModel::kLabel2);
    m_hint = Named(new QLabel("Hint:", limits), LogModel::kHint);
    limitsLayout->addWidget(m_label1, 1, 0);
    limitsLayout->addWidget(m_value, 1, 1);
    limitsLayout->addWidget(m_label2, 1, 2);
    limitsLayout->addWidget(m_hint, 2, 0, 1, 3);
    layout->addWidget(limits, 4, 0, 1, 3);
    layout->setRowStretch(5, 1);

    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowseLogFile(); });
    connect(m_constraint, &QComboBox::currentIndexChanged, this, [this] { ShowConstraint(); });
}

void CSettingsLogPage::Load() {
    const LogPageFields fields = LogModel::Load(Configuration);
    m_logFile->setText(QString::fromStdString(fields.logFile));
    m_level->setCurrentIndex(fields.level);
    m_reset->setChecked(fields.reset);
    m_dump->setText(QString::fromStdString(fields.dump));
    m_constraint->setCurrentIndex(fields.constraint);
    ShowConstraint();
}

void CSettingsLogPage::ShowConstraint() {
    const LogConstraintView view =
        LogModel::ShowConstraint(m_constraint->currentIndex(), Configuration);
    for (QWidget* control : std::initializer_list<QWidget*>{m_label1, m_value, m_label2, m_hint})
        control->setVisible(view.visible);
    if (!view.visible)
        return;
    m_label1->setText(QString::fromStdString(view.label1));
    m_label2->setText(QString::fromStdString(view.label2));
    m_hint->setText(QString::fromStdString(view.hint));
    m_value->setText(QString::fromStdString(view.value));
}

LogPageFields CSettingsLogPage::Fields() const {
    return {m_logFile->text().toStdString(),
            m_level->currentIndex(),
            m_reset->isChecked(),
            m_dump->text().toStdString(),
            m_constraint->currentIndex(),
            m_value->text().toStdString()};
}

std::optional<SettingsRefusal> CSettingsLogPage::Check() const {
    return LogModel::Check(Fields());
}

bool CSettingsLogPage::Confirm() {
    const std::string next = m_logFile->text().toStdString();
    if (next == Configuration.GetLogFile() || LogModel::MayBecomeTheLog(next))
        return true;
    // The log starts empty in its new file: a file of the operator's that is no log is
    // emptied only when the operator says so.
    if (UserPrompt::MessageBox(LogModel::ReplaceFileQuestion(next), "Change Log File",
                               PromptButtons::YesNo, PromptIcon::Warning) == PromptAnswer::Yes)
        return true;
    m_logFile->setFocus();
    return false;
}

void CSettingsLogPage::Store() {
    m_changes = LogModel::Store(Fields(), Configuration);
}

void CSettingsLogPage::Apply(CVantoraDoc* document) {
    if (m_changes.rollOverChanged)
        LogModel::ApplyToRunningLog(Configuration);
    else
        LogModel::ApplyLevelToRunningLog(Configuration);
    if (m_changes.logFileChanged &&
        UserPrompt::MessageBox(
            LogModel::ChangeLogFileQuestion(m_changes.oldLogFile, m_changes.newLogFile),
            "Change Log File", PromptButtons::YesNo, PromptIcon::Question) == PromptAnswer::Yes)
        LogModel::ReopenLog(m_changes.newLogFile, Configuration);
    if (m_changes.dumpChanged && document != nullptr)
        document->RestartStatisticsTimer();
    m_changes = {};
}

void CSettingsLogPage::OnBrowseLogFile() {
    QFileDialog dialog(this, "Log File");
    dialog.setObjectName("LogFileDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({"Vantora Log Files (*.log)", "All Files (*)"});
    dialog.setDefaultSuffix("log");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_logFile->setText(dialog.selectedFiles().front());
}
