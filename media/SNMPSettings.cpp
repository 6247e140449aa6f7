#include "media/SNMPSettings.h"

#include "core/Configuration.h"
#include "media/SNMPTrapSender.h"
#include "platform/HostNetworks.h"

#include <arpa/inet.h>
#include <netinet/in.h>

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
    if (IsBroadcastOfThisHost(host))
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
