#pragma once

#include "core/InstanceCounters.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

// The per-flow state that the TCP, TPKT and SIP-over-TCP layers hang on a flow. The layers that
// fill them own their rules; these are the shapes and their counters.

// One stored TCP segment waiting for in-order delivery.
class CTCP_Datagram : private InstanceCounted<InstanceCounter::TcpDatagramsCreated,
                                              InstanceCounter::TcpDatagramsDeleted> {
public:
    uint8_t flags = 0; // the flags of later duplicates are OR-ed in
    uint32_t sequenceNumber = 0;
    std::vector<uint8_t> payload;
};

// The reassembly state of one direction of a TCP connection.
class CTCP_Datagram_List : private InstanceCounted<InstanceCounter::TcpDatagramListsCreated,
                                                   InstanceCounter::TcpDatagramListsDeleted> {
public:
    int32_t segmentsSeen = 0;
    int32_t controlSegments = 0;
    int32_t dataSegments = 0;
    int32_t duplicateSegments = 0;
    int32_t synSeen = 0;
    int32_t finSeen = 0;
    int32_t storedSegments = 0;
    int32_t storedBytes = 0;
    uint32_t initialSequence = 0;
    uint32_t nextSequence = 0;
    uint32_t finSequence = 0;
    uint32_t highestAcknowledgement = 0;
    std::list<std::unique_ptr<CTCP_Datagram>> segments; // in sequence order

    // Forgets the stream (a second SYN with another initial sequence number): the fields from
    // SYN seen on, and every stored segment.
    void Reset() {
        synSeen = finSeen = storedSegments = storedBytes = 0;
        initialSequence = nextSequence = finSequence = highestAcknowledgement = 0;
        segments.clear();
    }
};

// The partial TPKT message of one flow.
class CTPKT_Datagram : private InstanceCounted<InstanceCounter::TpktDatagramsCreated,
                                               InstanceCounter::TpktDatagramsDeleted> {
public:
    uint32_t expectedLength = 0;
    std::string received; // binary-safe
};
