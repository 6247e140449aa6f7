#include "platform/HostNetworks.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

uint32_t HostOrderOf(const sockaddr* address) {
    return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

} // namespace

bool IsBroadcastOfNetwork(uint32_t address, uint32_t host, uint32_t mask) {
    return mask < 0xFFFFFFFEu && address == (host | ~mask);
}

bool IsBroadcastOfThisHost(uint32_t address) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (const ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if ((entry->ifa_flags & IFF_BROADCAST) != 0 && entry->ifa_broadaddr != nullptr &&
            entry->ifa_broadaddr->sa_family == AF_INET)
            found = HostOrderOf(entry->ifa_broadaddr) == address;
        if (!found && entry->ifa_netmask != nullptr)
            found = IsBroadcastOfNetwork(address, HostOrderOf(entry->ifa_addr),
                                         HostOrderOf(entry->ifa_netmask));
    }
    freeifaddrs(list);
    return found;
}
