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

// Why traps cannot go to `destination` ("" when they can): no destination, 0.0.0.0, or one that
// would reach several hosts (255.255.255.255, the broadcast address of a network of this host,
// a multicast group). The settings page shows it; start-up logs it once
// (CheckSNMPTrapDestination), and the trap sender once per change of the address.
std::string SNMPDestinationProblem(const std::string& destination);

// For start-up: when "SNMP Send Alert Traps" or "SNMP Send Alarm Traps" is on, checks the trap
// destination of the probe's sender once (CSNMPTrapSender::CheckDestination), logging one error
// that names "SNMP Send Address". True when traps are off or can go where that setting says.
bool CheckSNMPTrapDestination();
