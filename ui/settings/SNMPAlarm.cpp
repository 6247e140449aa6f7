#include "ui/settings/SNMPAlarm.h"

#include "platform/UserPrompt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

using SNMPModel = CSNMPAlarmModel;

QLineEdit* MakeEdit(QWidget* page, int id) {
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QString::number(id));
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

} // namespace

CSNMPAlarm::CSNMPAlarm(const CSNMPSettings& settings, bool snmpInitialized, QWidget* parent)
    : CSettingsPage("SNMP", parent), m_settings(settings), m_snmpInitialized(snmpInitialized) {
    setObjectName("SNMPAlarm");
    auto* layout = new QGridLayout(this);
    m_alertTraps = new QCheckBox("Send SNMP Traps For Alerts", this);
    m_alertTraps->setObjectName(QString::number(SNMPModel::kAlertTrapsBox));
    m_alarmTraps = new QCheckBox("Send SNMP Traps For Alarms", this);
    m_alarmTraps->setObjectName(QString::number(SNMPModel::kAlarmTrapsBox));
    layout->addWidget(m_alertTraps, 0, 0, 1, 3);
    layout->addWidget(m_alarmTraps, 1, 0, 1, 3);

    m_station = MakeEdit(this, SNMPModel::kStationEdit);
    m_station->setMaxLength(255);
    m_port = MakeEdit(this, SNMPModel::kPortEdit);
    m_port->setMaxLength(5);
    m_port->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_port));
    m_community = MakeEdit(this, SNMPModel::kCommunityEdit);
    m_community->setMaxLength(255);
    const struct {
        const char* label;
        QLineEdit* edit;
        const char* hint;
    } rows[] = {
        {"Network Management Station:", m_station, "( IP Address or FQDN )"},
        {"Port:", m_port, "(Default is 162)"},
        {"Community:", m_community, "( Default is usually public )"},
    };
    int line = 2;
    for (const auto& row : rows) {
        layout->addWidget(new QLabel(row.label, this), line, 0);
        layout->addWidget(row.edit, line, 1);
        layout->addWidget(new QLabel(row.hint, this), line, 2);
        ++line;
    }
    // Kept from the driver set-up of old: hidden, and never read back.
    m_initialize = new QCheckBox("Initialize SNMP Driver ", this);
    m_initialize->setObjectName(QString::number(SNMPModel::kInitializeBox));
    auto* note = new QLabel("(Only nessessary One Time)", this);
    layout->addWidget(m_initialize, line, 0);
    layout->addWidget(note, line, 1);
    m_initialize->hide();
    note->hide();
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(line + 1, 1);
}

void CSNMPAlarm::Load() {
    const SNMPPageFields fields = SNMPModel::Load(m_settings, m_snmpInitialized);
    m_alertTraps->setChecked(fields.alertTraps);
    m_alarmTraps->setChecked(fields.alarmTraps);
    m_station->setText(QString::fromStdString(fields.station));
    m_port->setText(QString::fromStdString(fields.port));
    m_community->setText(QString::fromStdString(fields.community));
    m_initialize->setChecked(fields.initializeDriver);
    m_loadedStation = fields.station;
}

SNMPPageFields CSNMPAlarm::Fields() const {
    SNMPPageFields fields;
    fields.alertTraps = m_alertTraps->isChecked();
    fields.alarmTraps = m_alarmTraps->isChecked();
    fields.station = m_station->text().toStdString();
    fields.port = m_port->text().toStdString();
    fields.community = m_community->text().toStdString();
    fields.initializeDriver = m_initialize->isChecked();
    return fields;
}

std::optional<SettingsRefusal> CSNMPAlarm::Check() const {
    return SNMPModel::Check(Fields(), m_loadedStation);
}

void CSNMPAlarm::Store() {
    SNMPModel::Store(Fields(), m_settings);
}

void CSNMPAlarm::ShowRefusal(const SettingsRefusal& refusal) {
    UserPrompt::MessageBox(refusal.text, refusal.caption, PromptButtons::Ok, refusal.icon);
    if (QWidget* field = Control(refusal.field))
        field->setFocus();
}
