#pragma once

#include "sip/Aggregate.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the peer links refused or lost, process-wide. Each count is named by what it counts.
struct PeerSocketStatistics {
    std::atomic<int64_t> packetsSent{0};     // "Peer Packets Sent"
    std::atomic<int64_t> packetsReceived{0}; // "Peer Packets Received"
    std::atomic<int64_t> writeErrors{0};     // "Peer Write Errors"
    std::atomic<int64_t> messagesReceived{0};
    std::atomic<int64_t> oversized{0}; // over the message limit, or a Content-Length past it
    std::atomic<int64_t> nulBytes{0};  // text holding a NUL byte
    std::atomic<int64_t> garbage{0};   // header blocks that name no known method
    std::atomic<int64_t> unknownSenders{
        0};                                // datagrams and links from peers the probe does not know
    std::atomic<int64_t> heldWrites{0};    // messages held while their peer's link was down
    std::atomic<int64_t> droppedWrites{0}; // held messages past the cap, or sends given up
    std::atomic<int64_t> closedLinks{0};   // links closed because their stream could not go on
};
PeerSocketStatistics& PeerSocketCounters();

// Cuts one peer link's byte stream into whole SIP-shaped messages: headers up to the empty line,
// then as many bytes as their Content-Length announces. A body split across reads waits for the
// rest; what follows the last whole message is kept for the next read.
//
// A peer message is at most kPeerMessageLength (64 KiB) long. A longer one, a Content-Length past
// that, or a NUL byte leave no trustworthy message boundary: the stream is refused as a whole
// and the link is to be closed. A header block that names no known method ends at its empty line
// like any other, so it alone is dropped and the stream goes on. Every refusal is counted.
// Nothing is held beyond the limit. Used by the thread that owns the link.
class CPeerSocketStream {
public:
    static constexpr std::size_t kMaxMessageLength = CAggregate::kPeerMessageLength;

    enum class Verdict {
        Continue, // the stream is good so far
        Close,    // it cannot be resynchronised: close the link
    };

    CPeerSocketStream();

    // Appends the next read; the whole messages it completes are appended to `messages`.
    Verdict Append(std::string_view piece, std::vector<std::string>& messages);
    std::size_t GetBufferedLength() const { return m_aggregate.GetBufferedLength(); }
    void Clear() { m_aggregate.Clear(); }

    // One datagram: one message. False (and counted) for one that must be refused.
    static bool CheckDatagram(std::string_view datagram);

private:
    CAggregate m_aggregate;
};
