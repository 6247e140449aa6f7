#pragma once

#include <cstdint>
#include <string>

// What the main window learns of a link: it came up, or it ended. Posted by value (no socket
// pointer leaves the network thread); the socket is named by its id.
struct PeerLinkEvent {
    uint64_t socketId = 0;
    bool tcp = true;
    bool accepted = false;
    // A peer of the probe's own asked for the link (a connect made for a member or a WAN peer).
    bool owned = false;
    std::string localAddress;
    int localPort = 0;
    std::string remoteAddress;
    int remotePort = 0;
    int error = 0;
};
