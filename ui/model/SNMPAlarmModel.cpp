#include "ui/model/SNMPAlarmModel.h"

#include "core/Configuration.h"
#include "core/TextHelpers.h"
#include "platform/StrFormat.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>

namespace {

using SNMPModel = CSNMPAlarmModel;

constexpr const char* kCommunityText = "The Community Name Must Be Entered If Sending SNMP Traps.";
constexpr const char* kStationText =
    "The Network Management Station Address Must Be A Vaild IP Address or FQDN.";
constexpr const char* kPortText =
    "The Network Management Station Port Must Be A Vaild Port Number.";
constexpr const char* kBroadcastText =
    "The Network Management Station Address Must Not Be A Broadcast Address: SNMP Traps Are Sent "
    "To One Network Management Station.";
constexpr const char* kMulticastText =
    "The Network Management Station Address Must Not Be A Multicast Address: SNMP Traps Are Sent "
    "To One Network Management Station.";
constexpr const char* kAnyText =
    "The Network Management Station Address 0.0.0.0 Is No Station's Address.";

// The address of a dotted station text, in host order.
bool StationAddress(const std::string& station, uint32_t& host) {
    in_addr address{};
    if (inet_pton(AF_INET, station.c_str(), &address) != 1)
        return false;
    host = ntohl(address.s_addr);
    return true;
}

// An address of one receiver, or a name: the dotted form the Part's IsValidIPAddress takes, or
// any address inet_pton reads (127.0.0.1 among them: a receiver on this host is one receiver).
bool IsStationText(const std::string& station) {
    uint32_t host = 0;
    return IsValidIPAddress(station.c_str()) || StationAddress(station, host) ||
           IsValidHostName(station);
}

// The port box: one to five characters, all digits, a UDP port. 0 is no port a trap can go to.
bool ReadPort(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5 || !IsAllDigits(text))
        return false;
    port = std::atoi(text.c_str());
    return port >= 1 && port <= 65535;
}

SettingsRefusal Refuse(int field, const char* text) {
    return SettingsRefusal{field, SNMPModel::kCaption, text};
}

} // namespace

CSNMPSettings CSNMPAlarmModel::FromOptions(const CConfiguration& options) {
    CSNMPSettings settings;
    settings.sendAlertTraps = options.GetSNMPSendAlertTraps() ? 1 : 0;
    settings.sendAlarmTraps = options.GetSNMPSendAlarmTraps() ? 1 : 0;
    settings.community = options.GetSNMPSendCommunity();
    settings.destination = options.GetSNMPSendAddress();
    settings.port = options.GetSNMPSendPort();
    return settings;
}

void CSNMPAlarmModel::ToOptions(const CSNMPSettings& settings, CConfiguration& options) {
    options.SetSNMPSendAlertTraps(settings.sendAlertTraps != 0);
    options.SetSNMPSendAlarmTraps(settings.sendAlarmTraps != 0);
    options.SetSNMPSendCommunity(settings.community);
    options.SetSNMPSendAddress(settings.destination);
    options.SetSNMPSendPort(settings.port);
}

SNMPPageFields CSNMPAlarmModel::Load(const CSNMPSettings& settings, bool snmpInitialized) {
    SNMPPageFields fields;
    fields.alertTraps = settings.sendAlertTraps != 0;
    fields.alarmTraps = settings.sendAlarmTraps != 0;
    fields.station = settings.destination;
    fields.port = StrFormat("%d", settings.port);
    fields.community = settings.community;
    fields.initializeDriver = !snmpInitialized;
    return fields;
}

std::string CSNMPAlarmModel::StationProblem(const std::string& station) {
    uint32_t host = 0;
    if (!StationAddress(station, host))
        return std::string();
    if (host == INADDR_ANY)
        return kAnyText;
    if (IN_MULTICAST(host))
        return kMulticastText;
    // 255.255.255.255, or the broadcast address of a network of this host.
    if (!SNMPDestinationProblem(station).empty())
        return kBroadcastText;
    return std::string();
}

std::optional<SettingsRefusal> CSNMPAlarmModel::Check(const SNMPPageFields& fields,
                                                      const std::string& loadedStation) {
    if (!fields.alertTraps && !fields.alarmTraps) {
        // Stored as they stand, so that traps can be prepared before they are switched on;
        // only an address that reaches several hosts is not taken in.
        if (fields.station == loadedStation)
            return std::nullopt;
        if (const std::string problem = StationProblem(fields.station); !problem.empty())
            return SettingsRefusal{kStationEdit, kCaption, problem};
        return std::nullopt;
    }
    if (fields.community.empty())
        return Refuse(kCommunityEdit, kCommunityText);
    if (fields.station.empty() || (fields.station != "255.255.255.255" &&
                                   fields.station != "0.0.0.0" && !IsStationText(fields.station)))
        return Refuse(kStationEdit, kStationText);
    if (const std::string problem = StationProblem(fields.station); !problem.empty())
        return SettingsRefusal{kStationEdit, kCaption, problem};
    int port = 0;
    if (!ReadPort(fields.port, port))
        return Refuse(kPortEdit, kPortText);
    return std::nullopt;
}

void CSNMPAlarmModel::Store(const SNMPPageFields& fields, CSNMPSettings& settings) {
    settings.sendAlertTraps = fields.alertTraps ? 1 : 0;
    settings.sendAlarmTraps = fields.alarmTraps ? 1 : 0;
    settings.community = fields.community;
    settings.destination = fields.station;
    settings.port = std::atoi(fields.port.c_str());
}
