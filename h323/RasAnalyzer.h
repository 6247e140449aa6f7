#pragma once

class CAPO;
class CPacket;

// The H.225.0 RAS layer: the UDP layer hands it every datagram of a flow typed RAS (the data is
// exactly one RasMessage). Registrations (gatekeeper discovery, registration, unregistration,
// information) live in the registration table, admissions and disengages in the H.323 call list;
// the analyzer finds or creates the object, keeps the RAS record of the direction, copies
// identifiers, aliases and addresses into it and drives its registration and call events. 1
// when the datagram was recorded in an object, else 0. Quiet mode analyses no RAS. IP thread
// only.
short RASAnalyzer(CPacket* packet, CAPO* flow);

// The message code (6001..6030) and short name of a RasMessage alternative that the analyzer
// follows; false (6099, "Unknown") for the others.
bool RasMessageCode(unsigned alternative, int& code, const char*& shortName);
