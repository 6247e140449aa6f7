#pragma once

#include <string>

// The trap settings as the SNMP page and the peer publishers carry them. "public" stays the
// default community (peers expect it), but there is no default destination: a trap goes only
// where the operator sent it, never to the broadcast address.
struct CSNMPSettings {
    int sendAlertTraps = 0;
    int sendAlarmTraps = 0;
    std::string community = "public";
    std::string destination;
    int port = 162;
};

// Why traps cannot go to `destination` ("" when they can): no destination, or one that would
// reach every host of a network. The settings page shows it; the trap thread logs it per trap.
std::string SNMPDestinationProblem(const std::string& destination);
