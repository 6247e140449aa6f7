#include "capture/UDPLayer.h"

#include "capture/APO.h"
#include "capture/Detectors.h"
#include "capture/LayerCodes.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "capture/PacketText.h"
#include "platform/ByteReader.h"
#include "platform/StrFormat.h"

#include <array>
#include <atomic>
#include <span>

namespace {

constexpr int kHeaderLength = 8;

constexpr const char* kShortLengthText =
    "The IP Datagram Total Length Value Is Less Than The Header Length Value.\nThis Datagram May "
    "Be Corrupt.\nNo Information Will Be Extracted From This Datagram.";

short IgnorePayload(CPacket*, CAPO*) {
    return 0;
}

struct UDPAnalyzerSlot {
    uint8_t flowType;
    std::atomic<LayerEntry> entry;
};

std::array<UDPAnalyzerSlot, 4> g_udpAnalyzers{{
    {FLOW_RAS, &IgnorePayload},
    {FLOW_RTP, &IgnorePayload},
    {FLOW_RTCP, &IgnorePayload},
    {FLOW_SIP, &IgnorePayload},
}};

// Every datagram finds its flow type's slot: a switch, not a walk over the slots.
UDPAnalyzerSlot* FindUDPSlot(uint8_t flowType) {
    switch (flowType) {
    case FLOW_RAS:
        return &g_udpAnalyzers[0];
    case FLOW_RTP:
        return &g_udpAnalyzers[1];
    case FLOW_RTCP:
        return &g_udpAnalyzers[2];
    case FLOW_SIP:
        return &g_udpAnalyzers[3];
    default:
        return nullptr;
    }
}

void ReportFault(const CAPO& flow, const CPacket& packet, const char* text) {
    if (!flow.GetParameters()->Reports(CPacketParameters::kUDPReports))
        return;
    ReportConnectionEvent(LAYER_UDP, flow.GetSourceAddress(), flow.GetSourcePort(),
                          flow.GetDestAddress(), flow.GetDestPort(), packet.GetCaptureTime(), text);
}

// The classification of an untyped flow. True when an analyzer's detector typed the flow;
// otherwise the datagram has been counted where it belongs.
bool Classify(CAPO& flow, const uint8_t* payload, int length) {
    using Detector = int (*)(CAPO*, const unsigned char*, int);
    for (Detector detector : {&DetectRTP, &DetectSIP, &DetectRAS, &DetectRTCP}) {
        if (detector(&flow, payload, length) != 0)
            return true;
    }
    struct Counted {
        Detector detector;
        NetRow row;
        bool counted;
    };
    static constexpr Counted kCounted[] = {
        {&DetectSNMP, NetRow::SNMP, true},     {&DetectNTP, NetRow::Other, false},
        {&DetectRTSP, NetRow::RTSP, true},     {&DetectMGCP, NetRow::MGCP, true},
        {&DetectMEGACO, NetRow::MEGACO, true},
    };
    for (const Counted& test : kCounted) {
        if (test.detector(&flow, payload, length) != 0) {
            if (test.counted)
                CountNet(test.row, length);
            return false;
        }
    }
    CountNet(NetRow::Other, length);
    return false;
}

} // namespace

bool SetUDPAnalyzer(uint8_t flowType, LayerEntry entry) {
    UDPAnalyzerSlot* slot = FindUDPSlot(flowType);
    if (slot == nullptr)
        return false;
    slot->entry.store(entry != nullptr ? entry : &IgnorePayload);
    return true;
}

LayerEntry GetUDPAnalyzer(uint8_t flowType) {
    const UDPAnalyzerSlot* slot = FindUDPSlot(flowType);
    return slot != nullptr ? slot->entry.load() : nullptr;
}

void ResetUDPAnalyzers() {
    for (UDPAnalyzerSlot& slot : g_udpAnalyzers)
        slot.entry.store(&IgnorePayload);
}

short UDPLayer(CPacket* packet, CAPO* flow) {
    // The guards' call is made only to report the one that fails.
    if ((packet == nullptr || flow == nullptr || flow->GetProtocol() != 17 ||
         flow->GetParameters() == nullptr) &&
        !PassesLayerGuards(LAYER_UDP, packet, flow, 17))
        return 0;

    const int captured = packet->GetLength();
    CountNet(NetRow::UDP, captured);
    ++flow->traffic.udpDatagrams;
    flow->traffic.udpBytes += static_cast<uint64_t>(captured);

    // The header's fields are read once its eight bytes are known to be there (the checksum is
    // not verified).
    const bool wholeHeader = captured >= kHeaderLength;
    uint16_t sourcePort = 0;
    uint16_t destPort = 0;
    int claimed = 0;
    if (wholeHeader) {
        const std::span<const uint8_t, kHeaderLength> header =
            packet->Bytes().first<kHeaderLength>();
        sourcePort = BigEndian16(header, 0);
        destPort = BigEndian16(header, 2);
        claimed = BigEndian16(header, 4);
    }
    if (!wholeHeader || claimed > captured) {
        // The datagram claims bytes it does not carry. A capture that cut it short is not a
        // fault of the sender; anything else is, and neither is read past its end.
        if (packet->IsTruncated()) {
            CountNet(NetRow::Truncated, captured);
        } else {
            ReportFault(*flow, *packet, kUdpLengthBeyondDataText);
            CountNet(NetRow::Other, 0);
        }
        return 0;
    }
    const int payloadLength = claimed - kHeaderLength;
    if (payloadLength < 0) {
        ReportFault(*flow, *packet, kShortLengthText);
        CountNet(NetRow::Other, 0);
        return 0;
    }
    if (payloadLength == 0)
        return 0;
    // Bytes after the claimed length are padding, not payload.
    packet->Limit(claimed);

    // The row borrows the packet's buffer while this layer runs: rows still waiting when the
    // analyzer returns take their share here.
    const PendingRowsLoan loan(*flow);
    const std::span<const uint8_t> row = packet->RowSpanOf(claimed);
    flow->AddDatagramRow(packet->Buffer(), row.data(), row.size(), LAYER_UDP_DATA, "UDP",
                         sourcePort, destPort, packet->GetCaptureTime(), packet->GetAdapterIndex());

    const uint8_t* payload = packet->GetData() + kHeaderLength;
    if (flow->IsUntyped() && !Classify(*flow, payload, payloadLength))
        return 0;

    UDPAnalyzerSlot* slot = FindUDPSlot(flow->GetType());
    if (slot == nullptr) {
        CountNet(NetRow::Other, payloadLength);
        return 0;
    }
    packet->Advance(kHeaderLength);
    return slot->entry.load()(packet, flow);
}

void FormatUDPDatagram(const uint8_t* bytes, int length, std::string& out,
                       const PacketDetailArgs* detail) {
    BeginPacketText(detail, out);
    const ByteReader reader(bytes, length > 0 ? static_cast<size_t>(length) : 0);
    const uint16_t sourcePort = reader.PeekU16(0);
    const uint16_t destPort = reader.PeekU16(2);
    const uint16_t udpLength = reader.PeekU16(4);
    out += "value User Datagram Protocol::= Data :\n";
    out += "{\n";
    StrAppendFormat(out, "    Source Port            %04X (%d),\n", sourcePort, sourcePort);
    StrAppendFormat(out, "    Destination Port       %04X (%d),\n", destPort, destPort);
    StrAppendFormat(out, "    Length                 %04X (%d),\n", udpLength, udpLength);
    StrAppendFormat(out, "    Checksum               %04X,\n", reader.PeekU16(6));
    // The data line shows the first payload bytes; its shape follows the datagram's length.
    auto b = [&](size_t i) { return static_cast<unsigned>(reader.PeekU8(kHeaderLength + i)); };
    switch (length) {
    case 8:
        break;
    case 9:
        StrAppendFormat(out, "    Data                   %02X\n", b(0));
        break;
    case 10:
        StrAppendFormat(out, "    Data                   %02X%02X\n", b(0), b(1));
        break;
    case 11:
        StrAppendFormat(out, "    Data                   %02X%02X%02X\n", b(0), b(1), b(2));
        break;
    case 12:
        StrAppendFormat(out, "    Data                   %02X%02X%02X%02X...\n", b(0), b(1), b(2),
                        b(3));
        break;
    case 13:
        StrAppendFormat(out, "    Data                   %02X%02X%02X%02X%02X\n", b(0), b(1), b(2),
                        b(3), b(4));
        break;
    case 14:
        StrAppendFormat(out, "    Data                   %02X%02X%02X%02X%02X%02X\n", b(0), b(1),
                        b(2), b(3), b(4), b(5));
        break;
    default:
        StrAppendFormat(out, "    Data                   %02X%02X%02X%02X%02X%02X...\n", b(0), b(1),
                        b(2), b(3), b(4), b(5));
        break;
    }
    out += "}\n";
}
