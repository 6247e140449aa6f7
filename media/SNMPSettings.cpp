#include "media/SNMPSettings.h"

#include "core/Configuration.h"
#include "media/SNMPTrapSender.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

// Whether the address (host order) is the broadcast address of a network of one of this host's
// interfaces: a trap sent there would reach every host of that network.
bool IsLocalBroadcastAddress(uint32_t host) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (const ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
        if ((entry->ifa_flags & IFF_BROADCAST) == 0 || entry->ifa_broadaddr == nullptr ||
            entry->ifa_broadaddr->sa_family != AF_INET)
            continue;
        const auto* broadcast = reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr);
        found = ntohl(broadcast->sin_addr.s_addr) == host;
    }
    freeifaddrs(list);
    return found;
}

} // namespace

std::string SNMPDestinationProblem(const std::string& destination) {
    const size_t first = destination.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "No SNMP trap destination is configured: set \"SNMP Send Address\" to the "
               "address of the trap receiver";
    in_addr address{};
    if (inet_pton(AF_INET, destination.c_str() + first, &address) != 1)
        return std::string(); // a host name: the trap generator resolves it and says so if not
    const uint32_t host = ntohl(address.s_addr);
    if (host == 0)
        return "The SNMP trap destination 0.0.0.0 is not an address: set \"SNMP Send Address\" "
               "to the address of the trap receiver";
    if (host == 0xFFFFFFFFu)
        return "The SNMP trap destination 255.255.255.255 would broadcast every alarm: set "
               "\"SNMP Send Address\" to the address of the trap receiver";
    if (IN_MULTICAST(host))
        return "The SNMP trap destination " + destination.substr(first) +
               " is a multicast group: set \"SNMP Send Address\" to the address of the trap "
               "receiver";
    if (IsLocalBroadcastAddress(host))
        return "The SNMP trap destination " + destination.substr(first) +
               " is the broadcast address of a network of this host: set \"SNMP Send Address\" "
               "to the address of the trap receiver";
    return std::string();
}

bool CheckSNMPTrapDestination() {
    if (!Configuration.GetSNMPSendAlertTraps() && !Configuration.GetSNMPSendAlarmTraps())
        return true;
    return SNMPTrapSender().CheckDestination();
}
