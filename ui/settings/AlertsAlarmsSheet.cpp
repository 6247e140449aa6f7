#include "ui/settings/AlertsAlarmsSheet.h"

#include "calls/QualityRollup.h"
#include "core/Configuration.h"
#include "media/AlarmThresholds.h"
#include "ui/model/SNMPAlarmModel.h"
#include "ui/settings/MediaAlerts.h"
#include "ui/settings/SNMPAlarm.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CAlertsAlarmsSheet::CAlertsAlarmsSheet(QWidget* parent) : QDialog(parent) {
    setObjectName("AlertsAlarmsSheet");
    setWindowTitle("Alerts and Alarms");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    // The R factor and MOS rows are offered only when streams can measure them.
    m_alerts = new CMediaAlerts(g_AlarmThresholds, IsVoiceQualityAvailable());
    m_snmp = new CSNMPAlarm(CSNMPAlarmModel::FromOptions(Configuration),
                            Configuration.GetSNMPInitialized());
    m_tabs->addTab(m_alerts, m_alerts->Caption());
    m_tabs->addTab(m_snmp, m_snmp->Caption());
    layout->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CAlertsAlarmsSheet::accept() {
    // A page the operator never opened is neither checked nor stored.
    if (m_alerts->IsLoaded()) {
        if (const std::optional<SettingsRefusal> refusal = m_alerts->Check()) {
            m_tabs->setCurrentWidget(m_alerts);
            m_alerts->ShowRefusal(*refusal);
            return;
        }
    }
    if (m_snmp->IsLoaded()) {
        if (const std::optional<SettingsRefusal> refusal = m_snmp->Check()) {
            m_tabs->setCurrentWidget(m_snmp);
            m_snmp->ShowRefusal(*refusal);
            return;
        }
    }
    if (m_alerts->IsLoaded()) {
        m_alerts->Store();
        // Series set up from now on take the new values; those running keep theirs.
        g_AlarmThresholds.Copy(m_alerts->Thresholds());
    }
    if (m_snmp->IsLoaded()) {
        m_snmp->Store();
        // The trap sender reads the options with every trap: the next one goes to the new
        // station.
        CSNMPAlarmModel::ToOptions(m_snmp->Settings(), Configuration);
    }
    QDialog::accept();
}
