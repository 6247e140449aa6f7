#pragma once

#include <QDialog>

class CMediaAlerts;
class CSNMPAlarm;
class QTabWidget;

// "Alerts and Alarms": the pages Categories (the thresholds) and SNMP (the traps), in that
// order. The pages start from copies of the global thresholds record and of the trap options.
// OK checks every page that was shown and stays open on the first refusal with nothing stored;
// when both pass, the global record and the options take what the pages hold. Cancel changes
// nothing. The frame saves the alerts-and-alarms file and the options after OK.
class CAlertsAlarmsSheet : public QDialog {
public:
    explicit CAlertsAlarmsSheet(QWidget* parent);

    QTabWidget* Tabs() const { return m_tabs; }
    CMediaAlerts* Alerts() const { return m_alerts; }
    CSNMPAlarm* SNMP() const { return m_snmp; }

    void accept() override;

private:
    QTabWidget* m_tabs = nullptr;
    CMediaAlerts* m_alerts = nullptr;
    CSNMPAlarm* m_snmp = nullptr;
};
