// SIP over one TCP connection, cut into segments where the input says, through the whole frame
// path as the IP thread runs it: each segment goes as an Ethernet frame, so the TCP layer
// reassembles the stream, the SIP stream layer finds the messages' ends in it (Content-Length,
// bodies split anywhere, several messages in a segment) and the SIP analyzer follows the call.
// No crash, no read outside a segment, nothing left over from one input to the next.
//
// An input is
//   1 byte     the number of cuts (low 5 bits); 0x80: the connection opens with a handshake;
//              0x40: each segment goes twice (a retransmission); 0x20: each second segment goes
//              ahead of the one before (out of order)
//   2 bytes    per cut, big-endian: the low 15 bits the segment's length, the top bit its
//              direction (set: from the server back to the client)
//   ...        the stream's bytes, taken in order by the segments; what the cuts leave goes
//              from the client in one last segment
// so a seed is a real exchange (tests/data/fuzz/sip_tcp/ holds those of the project's captures,
// scripts/fuzz-sip-tcp-seeds cuts them) and libFuzzer moves its cuts as well as its bytes.
#include "tests/shell/FuzzAnalysis.h"

#include "capture/APOList.h"
#include "capture/IPLayer.h"
#include "core/Clock_Time.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr uint8_t kOpens = 0x80;
constexpr uint8_t kRetransmits = 0x40;
constexpr uint8_t kReorders = 0x20;
constexpr uint8_t kMostCuts = 0x1F;
constexpr uint16_t kFromServer = 0x8000;

constexpr uint8_t kFIN = 0x01;
constexpr uint8_t kSYN = 0x02;
constexpr uint8_t kPSH = 0x08;
constexpr uint8_t kACK = 0x10;

constexpr size_t kHeaders = 14 + 20 + 20;
// What an IPv4 datagram of one segment may carry.
constexpr size_t kMostPayload = 65535 - 40;

// One side of the connection: its address, port and next sequence number.
struct Side {
    uint8_t address;
    uint16_t port;
    uint32_t sequence;
};

void PutU16(std::vector<uint8_t>& frame, size_t at, uint16_t value) {
    frame[at] = static_cast<uint8_t>(value >> 8);
    frame[at + 1] = static_cast<uint8_t>(value);
}

void PutU32(std::vector<uint8_t>& frame, size_t at, uint32_t value) {
    PutU16(frame, at, static_cast<uint16_t>(value >> 16));
    PutU16(frame, at + 2, static_cast<uint16_t>(value));
}

// An Ethernet frame of one TCP segment from `from` to `to` (checksums are not checked).
std::vector<uint8_t> Segment(const Side& from, const Side& to, uint8_t flags,
                             const uint8_t* payload, size_t size) {
    std::vector<uint8_t> frame(kHeaders + size);
    frame[5] = from.address;
    frame[11] = to.address;
    PutU16(frame, 12, 0x0800);
    frame[14] = 0x45;
    PutU16(frame, 16, static_cast<uint16_t>(40 + size));
    frame[22] = 64;
    frame[23] = 6;
    const uint8_t source[4] = {192, 0, 2, from.address};
    const uint8_t destination[4] = {192, 0, 2, to.address};
    std::copy(source, source + 4, frame.begin() + 26);
    std::copy(destination, destination + 4, frame.begin() + 30);
    PutU16(frame, 34, from.port);
    PutU16(frame, 36, to.port);
    PutU32(frame, 38, from.sequence);
    PutU32(frame, 42, to.sequence);
    frame[46] = 5 << 4;
    frame[47] = flags;
    PutU16(frame, 48, 65535);
    std::copy(payload, payload + size, frame.begin() + kHeaders);
    return frame;
}

class Connection {
public:
    void Send(const std::vector<uint8_t>& frame) {
        m_now += 1000;
        m_time.SetTime(m_now);
        // The IP thread reads a frame's 5-tuple one frame ahead, before any check of its own.
        PrefetchIPFrameFlow(frame.data(), static_cast<int>(frame.size()), APOList());
        AnalyzeIPFrame(frame.data(), static_cast<int>(frame.size()), m_time, 0, APOList());
    }

    Side client{10, 40000, 1000};
    Side server{20, 5060, 9000000};

private:
    CClock_Time m_time;
    int64_t m_now = fuzzanalysis::kFirstFrameTime;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzzanalysis::SetUpAnalysis(), true);
    (void)ready;
    fuzzanalysis::StartRun();
    if (size == 0)
        return 0;

    const uint8_t flags = data[0];
    size_t offset = 1;
    // Each segment's direction and length, cut from the stream's bytes in order.
    std::vector<std::pair<bool, size_t>> cuts;
    for (int cut = 0; cut < (flags & kMostCuts) && size - offset >= 2; ++cut) {
        const uint16_t word = static_cast<uint16_t>((data[offset] << 8) | data[offset + 1]);
        offset += 2;
        cuts.emplace_back((word & kFromServer) != 0, word & ~kFromServer);
    }
    const uint8_t* stream = data + offset;
    size_t left = size - offset;

    Connection connection;
    Side& client = connection.client;
    Side& server = connection.server;
    if ((flags & kOpens) != 0) {
        connection.Send(Segment(client, server, kSYN, nullptr, 0));
        ++client.sequence;
        connection.Send(Segment(server, client, kSYN | kACK, nullptr, 0));
        ++server.sequence;
        connection.Send(Segment(client, server, kACK, nullptr, 0));
    }

    std::vector<std::vector<uint8_t>> segments;
    const auto cutSegment = [&](bool fromServer, size_t length) {
        length = std::min({length, left, kMostPayload});
        Side& from = fromServer ? server : client;
        Side& to = fromServer ? client : server;
        segments.push_back(Segment(from, to, kPSH | kACK, stream, length));
        from.sequence += static_cast<uint32_t>(length);
        stream += length;
        left -= length;
    };
    for (const auto& [fromServer, length] : cuts)
        cutSegment(fromServer, length);
    while (left > 0)
        cutSegment(false, left);
    if ((flags & kReorders) != 0)
        for (size_t i = 1; i < segments.size(); i += 2)
            std::swap(segments[i - 1], segments[i]);
    for (const auto& segment : segments) {
        connection.Send(segment);
        if ((flags & kRetransmits) != 0)
            connection.Send(segment);
    }
    if ((flags & kOpens) != 0) {
        connection.Send(Segment(client, server, kFIN | kACK, nullptr, 0));
        connection.Send(Segment(server, client, kFIN | kACK, nullptr, 0));
    }
    return 0;
}
