#pragma once

class CAPO;
class CPacket;

// The H.225.0 call-signalling layer: the TPKT layer hands it every complete message of a flow
// typed 11, the packet's data starting at the Q.931 protocol discriminator. Checks the Q.931
// header and elements, decodes the user-user information, finds or creates the call, lets the
// message contents fill it, records the packet and completes the call after Release Complete.
// Faults are counted (H323Statistics) and reported; nothing beyond the payload is read. 1 to
// go on with the next message of the segment, 0 to stop. IP thread only.
short H225Analyzer(CPacket* packet, CAPO* flow);

// The message code (7001..7033, 7099 "Unknown") and short name of a Q.931 message type, and
// whether the type is accepted; a forbidden type's name for its report goes to `forbiddenName`.
struct Q931MessageKind {
    int code;
    const char* shortName;
    const char* forbiddenName; // null for an accepted type
};
Q931MessageKind H225MessageKind(int messageType);
