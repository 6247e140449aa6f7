#include "capture/TCPLayer.h"

#include "capture/APO.h"
#include "capture/Detectors.h"
#include "capture/LayerCodes.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "capture/PacketText.h"
#include "capture/TPKTLayer.h"
#include "capture/UDPLayer.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "platform/ByteReader.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace {

constexpr uint8_t kURG = 0x20;
constexpr uint8_t kACK = 0x10;
constexpr uint8_t kPSH = 0x08;
constexpr uint8_t kRST = 0x04;
constexpr uint8_t kSYN = 0x02;
constexpr uint8_t kFIN = 0x01;
constexpr int kMinHeader = 20;
constexpr int kMaxHeader = 60;

short IgnoreSkinny(CPacket*, CAPO*) {
    return 0;
}

// SIP over TCP keeps its flow whatever the analyzer answers: the flow holds the unfinished text.
short IgnoreSipStream(CPacket*, CAPO*) {
    return 1;
}

struct AnalyzerSlot {
    uint8_t flowType;
    LayerEntry unset;
    std::atomic<LayerEntry> entry;
};

std::array<AnalyzerSlot, 2> g_analyzers{{
    {FLOW_SIP, &IgnoreSipStream, &IgnoreSipStream},
    {FLOW_SKINNY, &IgnoreSkinny, &IgnoreSkinny},
}};

// Every delivery finds its flow type's slot: a switch, not a walk over the slots.
AnalyzerSlot* FindSlot(uint8_t flowType) {
    switch (flowType) {
    case FLOW_SIP:
        return &g_analyzers[0];
    case FLOW_SKINNY:
        return &g_analyzers[1];
    default:
        return nullptr;
    }
}

// Sequence numbers live on a circle of 2^32: compare by the signed distance.
int32_t SequenceDistance(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b);
}
bool After(uint32_t a, uint32_t b) {
    return SequenceDistance(a, b) > 0;
}
bool Before(uint32_t a, uint32_t b) {
    return SequenceDistance(a, b) < 0;
}

struct Segment {
    uint16_t sourcePort = 0;
    uint16_t destPort = 0;
    uint32_t sequence = 0;
    uint32_t acknowledgement = 0;
    int headerLength = 0;
    uint8_t reserved = 0;
    uint8_t flags = 0;
    int payloadLength = 0;
    const uint8_t* payload = nullptr;
};

class Reporter {
public:
    Reporter(const CAPO& flow, const CPacket& packet)
        : m_flow(flow), m_packet(packet),
          m_on(flow.GetParameters()->Reports(CPacketParameters::kTCPReports)) {}
    bool On() const { return m_on; }
    void Event(const char* text) const {
        if (m_on)
            ReportConnectionEvent(LAYER_TCP, m_flow.GetSourceAddress(), m_flow.GetSourcePort(),
                                  m_flow.GetDestAddress(), m_flow.GetDestPort(),
                                  m_packet.GetCaptureTime(), text);
    }
    void Warning(const char* text) const {
        if (m_on)
            ReportConnectionWarning(LAYER_TCP, m_flow.GetSourceAddress(), m_flow.GetSourcePort(),
                                    m_flow.GetDestAddress(), m_flow.GetDestPort(),
                                    m_packet.GetCaptureTime(), text);
    }

private:
    const CAPO& m_flow;
    const CPacket& m_packet;
    bool m_on;
};

// Port classification of an untyped flow. True when the segment was counted by a protocol of
// its port (or as Other below the low port limit) and goes no further.
bool ClassifiedByPort(CAPO& flow, const Segment& s) {
    struct PortTest {
        int (*detect)(CAPO*, const unsigned char*, int);
        bool counted;
        NetRow row;
    };
    static constexpr PortTest kTests[] = {
        {&DetectPOP3, true, NetRow::POP3},  {&DetectSNMP, true, NetRow::SNMP},
        {&DetectHTTP, true, NetRow::HTTP},  {&DetectHTTPS, true, NetRow::HTTPS},
        {&DetectFTP, true, NetRow::FTP},    {&DetectSMTP, true, NetRow::SMTP},
        {&DetectNTP, false, NetRow::Other}, {&DetectTelnet, true, NetRow::Telnet},
        {&DetectMGCP, true, NetRow::MGCP},  {&DetectMEGACO, true, NetRow::MEGACO},
    };
    for (const PortTest& test : kTests) {
        if (test.detect(&flow, s.payload, s.payloadLength) == 1) {
            if (test.counted)
                CountNet(test.row, s.payloadLength);
            return true;
        }
    }
    const int limit = Configuration.GetLowPortLimit();
    if (flow.GetSourcePort() < limit || flow.GetDestPort() < limit) {
        if (s.payloadLength > 0)
            CountNet(NetRow::Other, s.payloadLength);
        return true;
    }
    return false;
}

// Hands in-order bytes to the layer of the flow's type; 0 stops the delivery.
short Deliver(CAPO& flow, const CPacket& segment, const Reporter& reporter, const uint8_t* bytes,
              int length) {
    const auto handOn = [&](short (*layer)(CPacket*, CAPO*)) {
        CPacket packet(bytes, static_cast<size_t>(length));
        packet.SetCaptureTime(segment.GetCaptureTime());
        packet.SetAdapterIndex(segment.GetAdapterIndex());
        return layer(&packet, &flow);
    };
    switch (flow.GetType()) {
    case FLOW_SIP:
    case FLOW_SKINNY:
        return handOn(FindSlot(flow.GetType())->entry.load());
    case FLOW_H225:
    case FLOW_H245:
    case FLOW_UNTYPED:
        return handOn(&TPKTLayer);
    case FLOW_POP3:
    case FLOW_HTTP:
    case FLOW_HTTPS:
    case FLOW_SMTP:
    case FLOW_SNMP:
    case FLOW_NTP:
        return 1;
    default:
        reporter.Warning("A TCP Packet Was Received Whose Type Could Not Be Determined.\nThis "
                         "Packet Will Be Ignored.");
        return 1;
    }
}

// Puts the segment into the store in sequence order; a segment with the sequence number of a
// stored one merges with it or is dropped as a duplicate.
void Store(CTCP_Datagram_List& store, const Segment& s, const Reporter& reporter) {
    auto make = [&] {
        auto segment = std::make_unique<CTCP_Datagram>();
        segment->flags = s.flags;
        segment->sequenceNumber = s.sequence;
        segment->payload.assign(s.payload, s.payload + s.payloadLength);
        return segment;
    };
    auto added = [&] {
        ++store.storedSegments;
        store.storedBytes += s.payloadLength;
    };
    auto duplicate = [&](const char* text, int storedLength) {
        reporter.Event(StrFormat("%s\nSequence Number : %08X\nPrevious Datagram Length : "
                                 "%d\nCurrent Datagram Length  : %d",
                                 text, s.sequence, storedLength, s.payloadLength)
                           .c_str());
    };
    for (auto it = store.segments.begin(); it != store.segments.end(); ++it) {
        CTCP_Datagram& stored = **it;
        if (After(stored.sequenceNumber, s.sequence)) {
            store.segments.insert(it, make());
            added();
            return;
        }
        if (stored.sequenceNumber != s.sequence)
            continue;
        const int storedLength = static_cast<int>(stored.payload.size());
        if (s.payloadLength == 0) {
            stored.flags |= s.flags;
        } else if (storedLength == 0) {
            stored.payload.assign(s.payload, s.payload + s.payloadLength);
            store.storedBytes += s.payloadLength;
            stored.flags |= s.flags;
        } else {
            ++store.duplicateSegments;
            const int common = std::min(storedLength, s.payloadLength);
            const bool sameStart = std::memcmp(stored.payload.data(), s.payload, common) == 0;
            if (s.payloadLength < storedLength) {
                if (!sameStart)
                    duplicate("A TCP Datagram Was Received With The Same Sequence Number Of A "
                              "Previous Datagram, But With A Shorter Length.\nThe New Data Is NOT "
                              "Identical To The Previous Data.",
                              storedLength);
            } else if (s.payloadLength == storedLength) {
                if (!sameStart)
                    duplicate("A TCP Datagram Was Received With The Same Sequence Number Of A "
                              "Previous Datagram, And With An Equal Length. \nThe New Data Is NOT "
                              "Identical.",
                              storedLength);
            } else if (sameStart) {
                stored.payload.assign(s.payload, s.payload + s.payloadLength);
                store.storedBytes += s.payloadLength - storedLength;
                stored.flags |= s.flags;
            } else {
                duplicate("A TCP Datagram Was Received With The Same Sequence Number Of A "
                          "Previous Datagram, But With A Longer Length. \nThe New Data Is NOT "
                          "Identical To The Previous Data.",
                          storedLength);
            }
        }
        return;
    }
    store.segments.push_back(make());
    added();
}

// Hands on what the store holds in order from the next sequence number. False when an analyzer
// or a FIN ended the delivery with result 0.
bool DeliverInOrder(CAPO& flow, CTCP_Datagram_List& store, const CPacket& packet,
                    const Segment& current, const Reporter& reporter) {
    while (!store.segments.empty()) {
        std::unique_ptr<CTCP_Datagram> head = std::move(store.segments.front());
        const uint32_t next = store.nextSequence;
        const int headLength = static_cast<int>(head->payload.size());
        const uint32_t headEnd = head->sequenceNumber + static_cast<uint32_t>(headLength);
        if (After(head->sequenceNumber, next)) {
            store.segments.front() = std::move(head);
            return true; // a gap: wait for the missing bytes
        }
        store.segments.pop_front();
        --store.storedSegments;
        store.storedBytes -= headLength;
        const bool closes = (head->flags & (kSYN | kFIN | kRST)) != 0;
        if (Before(head->sequenceNumber, next)) {
            if (!After(headEnd, next))
                continue; // all of it delivered before
            if (flow.IsUntyped()) {
                DetectSIP(&flow, head->payload.data(), headLength);
                DetectSkinny(&flow, current.payload, current.payloadLength);
            }
            const uint32_t offset = next - head->sequenceNumber;
            const int fresh = static_cast<int>(headEnd - next);
            const short result =
                Deliver(flow, packet, reporter, head->payload.data() + offset, fresh);
            store.nextSequence = next + static_cast<uint32_t>(fresh) + (closes ? 1 : 0);
            if (result == 0 || (head->flags & kFIN) != 0)
                return false;
            continue;
        }
        short result = 1;
        if (headLength > 0) {
            if (flow.IsUntyped()) {
                DetectSIP(&flow, head->payload.data(), headLength);
                DetectSkinny(&flow, current.payload, current.payloadLength);
            }
            result = Deliver(flow, packet, reporter, head->payload.data(), headLength);
        }
        store.nextSequence = next + static_cast<uint32_t>(headLength) + (closes ? 1 : 0);
        if (result == 0)
            return false;
        if ((head->flags & kFIN) != 0)
            return true;
    }
    return true;
}

} // namespace

bool SetTCPAnalyzer(uint8_t flowType, LayerEntry entry) {
    AnalyzerSlot* slot = FindSlot(flowType);
    if (slot == nullptr)
        return false;
    slot->entry.store(entry != nullptr ? entry : slot->unset);
    return true;
}

LayerEntry GetTCPAnalyzer(uint8_t flowType) {
    const AnalyzerSlot* slot = FindSlot(flowType);
    return slot != nullptr ? slot->entry.load() : nullptr;
}

void ResetTCPAnalyzers() {
    for (AnalyzerSlot& slot : g_analyzers)
        slot.entry.store(slot.unset);
}

short TCPLayer(CPacket* packet, CAPO* flow) {
    if (!PassesLayerGuards(LAYER_TCP, packet, flow, 6))
        return 0;

    const int length = packet->GetLength();
    const ByteReader reader = packet->Reader();
    Segment s;
    s.sourcePort = reader.PeekU16(0);
    s.destPort = reader.PeekU16(2);
    s.sequence = reader.PeekU32(4);
    s.acknowledgement = reader.PeekU32(8);
    s.headerLength = (reader.PeekU8(12) >> 4) * 4;
    s.reserved = reader.PeekU8(12) & 0x0F;
    s.flags = reader.PeekU8(13) & 0x3F;
    s.payloadLength = length - s.headerLength;

    CountNet(NetRow::TCP, length);
    ++flow->traffic.tcpSegments;
    flow->traffic.tcpBytes += static_cast<uint64_t>(length);

    const Reporter reporter(*flow, *packet);
    // A segment too short for its fixed header has no valid header length either.
    const char* fault = nullptr;
    if (length < kMinHeader || s.headerLength < kMinHeader || s.headerLength > kMaxHeader)
        fault =
            "A Corrupted Datagram Was Received From The IP Layer, The Header Length Is Invalid.";
    else if (s.payloadLength < 0 || s.payloadLength > 65536)
        fault = "A Corrupted Datagram Was Received From The IP Layer, The Data Length Is Invalid.";
    if (fault != nullptr) {
        reporter.Event(fault);
        if (s.payloadLength != 0)
            CountNet(NetRow::Other, std::max(s.payloadLength, 0));
        return 1;
    }
    s.payload = packet->GetData() + s.headerLength;

    if (flow->IsUntyped() && ClassifiedByPort(*flow, s))
        return 0;

    const uint8_t controlFlags = s.flags & static_cast<uint8_t>(~(kURG | kPSH));
    if (s.payloadLength == 0 && !flow->tcpSegments &&
        (controlFlags == kRST || controlFlags == (kACK | kRST) || controlFlags == kACK))
        return 0;

    bool startOfStream = false;
    if (!flow->tcpSegments) {
        flow->tcpSegments = std::make_unique<CTCP_Datagram_List>();
        startOfStream = s.payloadLength > 0;
    }
    CTCP_Datagram_List& store = *flow->tcpSegments;
    ++store.segmentsSeen;
    if (s.payloadLength == 0)
        ++store.controlSegments;
    else
        ++store.dataSegments;

    const int rowType = s.payloadLength == 0 ? LAYER_TCP_CONTROL : LAYER_TCP_DATA;
    const std::string rowText =
        StrFormat("%s %s", GetLayerString(LAYER_TCP), GetLayerString(rowType));
    flow->AddPacket(packet->GetData(), length, rowType, rowText.c_str(), flow->GetSourceAddress(),
                    s.sourcePort, flow->GetDestAddress(), s.destPort, packet->GetCaptureTime(),
                    packet->GetAdapterIndex());

    if (s.reserved != 0)
        reporter.Warning("The Reserved Bits Of The Datagram Were Not Zero.");
    if (s.sequence == 0)
        reporter.Warning("A TCP Datagram Had A Sequence Number Of Zero. This Could Be Valid, But "
                         "The Odds Are Against It. Continuing.");

    if ((s.flags & kSYN) != 0 || startOfStream) {
        if (store.synSeen != 0 && store.initialSequence != s.sequence) {
            reporter.Warning(
                StrFormat("%s\nOriginal Synchronize Sequence Number = %08X\nNew Synchronize "
                          "Sequence Number      = %08X\nControl Packets Received = %d\nData "
                          "Packets Received    = %d",
                          "Two Datagrams Containing The Synchronize Bit Were Received For This "
                          "Socket. The Sequence Numbers Were Not The Same.",
                          store.initialSequence, s.sequence, store.controlSegments,
                          store.dataSegments)
                    .c_str());
            store.Reset();
        }
        // A repeated SYN with the same number must not rewind a stream already under way.
        if (store.synSeen == 0) {
            store.synSeen = 1;
            store.initialSequence = s.sequence;
            store.nextSequence = s.sequence;
        }
    }
    if ((s.flags & kFIN) != 0) {
        if (store.finSeen != 0 && store.finSequence != s.sequence)
            reporter.Warning(StrFormat("%s\nOriginal Finish Sequence Number : %08X\nNew Finish "
                                       "Sequence Number      : %08X",
                                       "Two Datagrams Containing The Finish Bit Were Received For "
                                       "This Socket. The Sequence Numbers Were Not The Same.",
                                       store.finSequence, s.sequence)
                                 .c_str());
        store.finSeen = 1;
        store.finSequence = s.sequence;
    }
    if ((s.flags & kACK) != 0 && After(s.acknowledgement, store.highestAcknowledgement))
        store.highestAcknowledgement = s.acknowledgement;

    const char* limit = nullptr;
    if (store.storedBytes > kTcpStoreMaxBytes)
        limit = "The TCP Alalyzer Has Stored The Maximum Bytes Allowed For This Connection. "
                "Deleting Connection.";
    else if (store.storedSegments > kTcpStoreMaxSegments)
        limit = "The TCP Analyzer Has Stored The Maximum Packets Allowed For This Connection. "
                "Deleting Connection.";
    if (limit != nullptr) {
        if (reporter.On())
            LogDebug("%s - %s:%d::%s:%d", limit, flow->GetSourceAddress().c_str(),
                     flow->GetSourcePort(), flow->GetDestAddress().c_str(), flow->GetDestPort());
        flow->tcpSegments.reset();
        CountNet(NetRow::Other, s.payloadLength);
        return 0;
    }

    Store(store, s, reporter);
    if (store.storedSegments != static_cast<int32_t>(store.segments.size()))
        LogWarning("TCP Analyzer : Queued TCP Datagrams Count Is Incorrect After Add");

    if (store.synSeen != 0 && !DeliverInOrder(*flow, store, *packet, s, reporter))
        return 0;
    if (store.storedSegments != static_cast<int32_t>(store.segments.size()))
        LogWarning("TCP Analyzer : Queued TCP Datagrams Count Is Incorrect After Remove");
    return store.finSeen != 0 && store.segments.size() == 1 ? 0 : 1;
}

void FormatTCPDatagram(const uint8_t* bytes, int length, int rowType, std::string& out,
                       const PacketDetailArgs* detail) {
    BeginPacketText(detail, out);
    const ByteReader reader(bytes, length > 0 ? static_cast<size_t>(length) : 0);
    const int headerLength = reader.PeekU8(12) >> 2 & 0x3C;
    const uint8_t flags = reader.PeekU8(13);
    const auto bit = [&](uint8_t mask) { return (flags & mask) != 0 ? 1 : 0; };
    out += rowType == LAYER_TCP_DATA
               ? "value Transmission Control Protocol Datagram ::= Data :\n"
               : "value Transmission Control Protocol Datagram ::= Control :\n";
    out += "{\n";
    const uint16_t sourcePort = reader.PeekU16(0);
    const uint16_t destPort = reader.PeekU16(2);
    const uint32_t sequence = reader.PeekU32(4);
    const uint32_t acknowledgement = reader.PeekU32(8);
    StrAppendFormat(out, "    Source Port            %04X     (%5d),  \n", sourcePort, sourcePort);
    StrAppendFormat(out, "    Destination Port       %04X     (%5d),  \n", destPort, destPort);
    StrAppendFormat(out, "    Sequence Number        %08X (%12u),     \n", sequence, sequence);
    StrAppendFormat(out, "    Acknowledgement Number %08X (%12u),     \n", acknowledgement,
                    acknowledgement);
    StrAppendFormat(out, "    Data Offset            %0X       (%d),  \n", headerLength,
                    headerLength);
    StrAppendFormat(out, "    Control Bits           %0X        Urgent\n", bit(kURG));
    StrAppendFormat(out, "                            %0X       Acknowledge\n", bit(kACK));
    StrAppendFormat(out, "                             %0X      Push\n", bit(kPSH));
    StrAppendFormat(out, "                              %0X     Reset\n", bit(kRST));
    StrAppendFormat(out, "                               %0X    Synchronize\n", bit(kSYN));
    StrAppendFormat(out, "                                %0X   Finish\n", bit(kFIN));
    const uint16_t window = reader.PeekU16(14);
    StrAppendFormat(out, "    Window                 %04X     (%d),\n", window, window);
    StrAppendFormat(out, "    Checksum               %04X,\n", reader.PeekU16(16));
    StrAppendFormat(out, "    Urgent Pointer         %04X,\n", reader.PeekU16(18));
    if (headerLength > 20) {
        switch (reader.PeekU8(20)) {
        case 0:
            out += "    Options                End Of Option List,\n";
            break;
        case 1:
            out += "    Options                No Operation,\n";
            break;
        case 2:
            StrAppendFormat(out, "    Options                Maximum Segment Size : %d,\n",
                            reader.PeekU16(22));
            break;
        default:
            break;
        }
    }
    const int payloadLength = length - headerLength;
    if (rowType == LAYER_TCP_DATA && payloadLength > 0) {
        out += "    Data                   ";
        for (int i = 0; i < std::min(payloadLength, 6); ++i)
            StrAppendFormat(out, "%02X", reader.PeekU8(static_cast<size_t>(headerLength + i)));
        out += payloadLength > 6 ? "...\n" : "\n";
    }
    out += "}\n";
}
