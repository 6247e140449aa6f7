#pragma once

#include "peer/PeerObject.h"

#include <string>

class CSipMessage;
struct CReceivedPeerMessage;

// What the document's handlers of received peer requests share.

// The value of one header line of a request ("Name: value"), blanks around it removed; empty
// without one.
std::string PeerHeaderValue(const CSipMessage& message, int lineType);

// The member that sent a request: the one at the sender's address (a datagram leaves from the
// sender's command port, so it is at that port too; a link the sender made comes from a port of
// the system's choice). Null when the sender is no member.
CPeerObject::Handle SendingMember(const CPeerObject& local, const CReceivedPeerMessage& received);
