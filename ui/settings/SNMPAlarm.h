#pragma once

#include "media/SNMPSettings.h"
#include "ui/model/SNMPAlarmModel.h"
#include "ui/settings/SettingsPage.h"

class QCheckBox;
class QLineEdit;

// "SNMP": whether alerts and alarms leave as traps, and the station, port and community they
// go to, over a trap settings record of its own (CSNMPAlarmModel).
class CSNMPAlarm : public CSettingsPage {
public:
    CSNMPAlarm(const CSNMPSettings& settings, bool snmpInitialized, QWidget* parent = nullptr);

    std::optional<SettingsRefusal> Check() const override;
    void Store() override;

    // The record as the page holds it (after Store: what the operator set).
    const CSNMPSettings& Settings() const { return m_settings; }
    SNMPPageFields Fields() const;

    // Shows a refusal of the page: the message, then the focus on the box refused.
    void ShowRefusal(const SettingsRefusal& refusal);

protected:
    void Load() override;

private:
    CSNMPSettings m_settings;
    bool m_snmpInitialized;
    // The station as the page showed it.
    std::string m_loadedStation;
    QCheckBox* m_alertTraps = nullptr;
    QCheckBox* m_alarmTraps = nullptr;
    QLineEdit* m_station = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_community = nullptr;
    QCheckBox* m_initialize = nullptr;
};
