#pragma once

#include "media/SNMPSettings.h"
#include "ui/model/SettingsRefusal.h"

#include <optional>
#include <string>

class CConfiguration;

// The "SNMP" page's boxes as texts and ticks.
struct SNMPPageFields {
    bool alertTraps = false;
    bool alarmTraps = false;
    std::string station;
    std::string port;
    std::string community;
    // The hidden "Initialize SNMP Driver " box: ticked while "SNMP Initialized" is off. The page
    // never reads it back.
    bool initializeDriver = false;

    bool operator==(const SNMPPageFields&) const = default;
};

// The "SNMP" page of the "Alerts and Alarms" sheet without its controls: the trap settings
// shown, the checks of the page's apply step in their order, and what a page that passes
// stores. A trap goes to one receiver: a broadcast, multicast or "any" address is refused as
// the station, whatever the Network Management Station field once allowed.
class CSNMPAlarmModel {
public:
    static constexpr int kAlertTrapsBox = 1184;
    static constexpr int kAlarmTrapsBox = 1185;
    static constexpr int kStationEdit = 1177;
    static constexpr int kCommunityEdit = 1178;
    static constexpr int kPortEdit = 1179;
    static constexpr int kInitializeBox = 1231;
    static constexpr const char* kCaption = "SNMP Trap Screen Validation Error";

    // The five trap options ("SNMP Send Alert Traps" ... "SNMP Send Port") as a record, and back.
    static CSNMPSettings FromOptions(const CConfiguration& options);
    static void ToOptions(const CSNMPSettings& settings, CConfiguration& options);

    static SNMPPageFields Load(const CSNMPSettings& settings, bool snmpInitialized);
    // With either trap box ticked: the community, the station, then the port. With both
    // cleared nothing is checked, except that a station typed in (other than `loadedStation`,
    // what the page showed) must not reach several hosts.
    static std::optional<SettingsRefusal> Check(const SNMPPageFields& fields,
                                                const std::string& loadedStation);
    // Only after Check passed.
    static void Store(const SNMPPageFields& fields, CSNMPSettings& settings);

    // Why traps cannot go to the station (an address that reaches several hosts, or none:
    // 255.255.255.255, the broadcast address of a network of this host, a multicast group,
    // 0.0.0.0); "" for one receiver's address or a host name.
    static std::string StationProblem(const std::string& station);
};
