#include "ui/settings/SettingsAdvanced.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "ui/settings/SettingsControlId.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

CSettingsAdvanced::CSettingsAdvanced(QWidget* parent) : CSettingsPage("Advanced", parent) {
    setObjectName("SettingsAdvanced");
    auto* layout = new QVBoxLayout(this);

    auto* h323 = new QGroupBox("H.323 Specific", this);
    auto* h323Layout = new QVBoxLayout(h323);
    m_endSession =
        WithControlId(new QCheckBox("Require H.245 End Session", h323), Model::kEndSession);
    h323Layout->addWidget(m_endSession);
    layout->addWidget(h323);

    auto* session = new QGroupBox("Command Line Interface Parameters", this);
    auto* sessionLayout = new QGridLayout(session);
    sessionLayout->addWidget(new QLabel("Session Mode", session), 0, 0);
    m_mode = WithControlId(new QComboBox(session), Model::kSessionMode);
    for (const char* item : Model::ModeItems())
        m_mode->addItem(item);
    sessionLayout->addWidget(m_mode, 0, 1);
    sessionLayout->addWidget(new QLabel("Session Duration", session), 1, 0);
    m_duration = WithControlId(new QLineEdit(session), Model::kSessionDuration);
    m_duration->setMaxLength(16);
    sessionLayout->addWidget(m_duration, 1, 1);
    sessionLayout->setColumnStretch(2, 1);
    layout->addWidget(session);

    auto* files = new QGroupBox("File And Disk Space Constraints", this);
    auto* filesLayout = new QGridLayout(files);
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
    const auto limits = Model::Limits();
    for (size_t i = 0; i < limits.size(); ++i) {
        // The box takes more than the check allows, so that a value too long is refused with
        // its message instead of being cut as it is typed.
        m_limits[i] = WithControlId(new QLineEdit(files), limits[i].control);
        m_limits[i]->setValidator(digits);
        m_limits[i]->setMaxLength(18);
        m_limits[i]->setAlignment(Qt::AlignRight);
        filesLayout->addWidget(new QLabel(limits[i].label, files), static_cast<int>(i), 0);
        filesLayout->addWidget(m_limits[i], static_cast<int>(i), 1);
    }
    layout->addWidget(files);
    layout->addStretch();
}

void CSettingsAdvanced::Load() {
    const Model::Fields fields = Model::Load(Configuration);
    m_duration->setText(QString::fromStdString(fields.duration));
    m_endSession->setChecked(fields.endSession);
    m_mode->setCurrentIndex(fields.mode);
    m_limits[0]->setText(QString::fromStdString(fields.maxFiles));
    m_limits[1]->setText(QString::fromStdString(fields.minDiskSpace));
}

CSettingsAdvancedModel::Fields CSettingsAdvanced::Fields() const {
    Model::Fields fields;
    fields.duration = m_duration->text().toStdString();
    fields.endSession = m_endSession->isChecked();
    fields.mode = m_mode->currentIndex();
    fields.maxFiles = m_limits[0]->text().toStdString();
    fields.minDiskSpace = m_limits[1]->text().toStdString();
    return fields;
}

std::optional<SettingsRefusal> CSettingsAdvanced::Check() const {
    return Model::Check(Fields());
}

void CSettingsAdvanced::Store() {
    Model::Store(Fields(), Configuration);
}

void CSettingsAdvanced::Apply(CVantoraDoc* document) {
    (void)document;
    // The files already made this session count against the new limit.
    ::SetMaxFileCount(Configuration.GetMaxFileCount());
}
