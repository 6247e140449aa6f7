#include "capture/TPKTLayer.h"

#include "capture/APO.h"
#include "capture/Detectors.h"
#include "capture/LayerCodes.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "capture/PacketText.h"
#include "core/Configuration.h"
#include "platform/ByteReader.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace {

short IgnoreMessage(CPacket*, CAPO*) {
    return 0;
}
std::atomic<TpktAnalyzerEntry> g_h225Analyzer{&IgnoreMessage};
std::atomic<TpktAnalyzerEntry> g_h245Analyzer{&IgnoreMessage};

int HeaderLength(const std::string& bytes) {
    return static_cast<uint8_t>(bytes[2]) << 8 | static_cast<uint8_t>(bytes[3]);
}

bool ReportsOn(const CAPO& flow, int field) {
    return flow.GetParameters()->Reports(field);
}

void Report(const CAPO& flow, const CPacket& packet, const char* text, bool warning) {
    if (warning)
        ReportConnectionWarning(LAYER_TPKT, flow.GetSourceAddress(), flow.GetSourcePort(),
                                flow.GetDestAddress(), flow.GetDestPort(), packet.GetCaptureTime(),
                                text);
    else
        ReportConnectionEvent(LAYER_TPKT, flow.GetSourceAddress(), flow.GetSourcePort(),
                              flow.GetDestAddress(), flow.GetDestPort(), packet.GetCaptureTime(),
                              text);
}

// Whether a segment can open a message: the start of a TPKT header whose length is that of a
// message (4 to 2048 bytes). A segment shorter than a header may still open one; the rest of
// the header comes with the next segment.
bool OpensMessage(const uint8_t* bytes, int length) {
    if (length < 1 || bytes[0] != 3)
        return false;
    if (length < 2)
        return true;
    if (bytes[1] != 0)
        return false;
    if (length < kTpktHeaderLength)
        return true;
    const int claimed = bytes[2] << 8 | bytes[3];
    return claimed >= kTpktHeaderLength && claimed <= kTpktMaxMessage;
}

} // namespace

bool SetTPKTAnalyzer(uint8_t flowType, TpktAnalyzerEntry entry) {
    TpktAnalyzerEntry chosen = entry != nullptr ? entry : &IgnoreMessage;
    if (flowType == FLOW_H225)
        g_h225Analyzer.store(chosen);
    else if (flowType == FLOW_H245)
        g_h245Analyzer.store(chosen);
    else
        return false;
    return true;
}

int NextTPKTMessage(CTPKT_Datagram& buffer, uint8_t* message, const CPacket& packet,
                    const CAPO& flow) {
    std::string& received = buffer.received;
    if (received.empty())
        return 0;
    // A header split across segments: its length is known once all four bytes are here.
    if (buffer.expectedLength == 0) {
        if (received.size() < kTpktHeaderLength)
            return 0;
        buffer.expectedLength = static_cast<uint32_t>(HeaderLength(received));
    }
    const int expected = static_cast<int>(buffer.expectedLength);
    if (expected < kTpktHeaderLength || expected > kTpktMaxMessage || received[0] != 3 ||
        received[1] != 0) {
        if (ReportsOn(flow, CPacketParameters::kTCPReports)) {
            const auto b = [&](size_t i) {
                return i < received.size()
                           ? static_cast<unsigned>(static_cast<uint8_t>(received[i]))
                           : 0u;
            };
            Report(flow, packet,
                   StrFormat("%s\nHeader = %02x%02x%02x%02x\n%s", kTpktCorruptHeaderText, b(0),
                             b(1), b(2), b(3), "This Packet Will Be Ignored.")
                       .c_str(),
                   false);
        }
        received.clear();
        buffer.expectedLength = 0;
        return 0;
    }
    if (static_cast<int>(received.size()) < expected)
        return 0;
    std::memcpy(message, received.data(), static_cast<size_t>(expected));
    received.erase(0, static_cast<size_t>(expected));
    // What remains opens the next message; its header may still be incomplete.
    buffer.expectedLength =
        received.size() >= kTpktHeaderLength ? static_cast<uint32_t>(HeaderLength(received)) : 0;
    return expected;
}

short TPKTLayer(CPacket* packet, CAPO* flow) {
    if (!PassesLayerGuards(LAYER_TPKT, packet, flow, 6))
        return 0;
    if (!flow->tpktBuffer)
        flow->tpktBuffer = std::make_unique<CTPKT_Datagram>();
    CTPKT_Datagram& buffer = *flow->tpktBuffer;

    const uint8_t* bytes = packet->GetData();
    const int length = packet->GetLength();
    if (buffer.received.empty()) {
        if (!OpensMessage(bytes, length)) {
            if ((flow->GetType() == FLOW_H225 || flow->GetType() == FLOW_H245) &&
                ReportsOn(*flow, CPacketParameters::kTCPReports))
                Report(*flow, *packet, kTpktCorruptHeaderText, false);
            return 0;
        }
        buffer.expectedLength =
            length >= kTpktHeaderLength ? static_cast<uint32_t>(bytes[2] << 8 | bytes[3]) : 0;
    }
    buffer.received.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));

    int rowType = LAYER_TPKT_DATA;
    if (length == kTpktHeaderLength && bytes[0] == 3)
        rowType = LAYER_TPKT_HEADER;
    else if (length == static_cast<int>(buffer.expectedLength))
        rowType = LAYER_TPKT_COMPLETE;
    CountNet(NetRow::TPKT, length);
    ++flow->traffic.tpktMessages;
    flow->traffic.tpktBytes += static_cast<uint64_t>(length);
    const std::string rowText =
        StrFormat("%s %s", GetLayerString(LAYER_TPKT), GetLayerString(rowType));
    flow->AddPacket(bytes, length, rowType, rowText.c_str(), flow->GetSourceAddress(),
                    flow->GetSourcePort(), flow->GetDestAddress(), flow->GetDestPort(),
                    packet->GetCaptureTime(), packet->GetAdapterIndex());

    std::array<uint8_t, kTpktMaxMessage> message;
    for (int m; (m = NextTPKTMessage(buffer, message.data(), *packet, *flow)) >= 1;) {
        if (m == kTpktHeaderLength && ReportsOn(*flow, CPacketParameters::kTPKTEmptyReports)) {
            Report(*flow, *packet, "A TPKT Header Was Sent With No Data.", true);
            continue;
        }
        const unsigned char* body = message.data() + kTpktHeaderLength;
        const int bodyLength = m - kTpktHeaderLength;
        if (flow->IsUntyped() && DetectH225(flow, body, bodyLength) == 0)
            DetectH245(flow, body, bodyLength);
        if (flow->GetType() == FLOW_H225 || flow->GetType() == FLOW_H245)
            flow->NoteWholeMessage();
        if (flow->GetType() != FLOW_H225 && flow->GetType() != FLOW_H245) {
            CountNet(NetRow::Other, m);
            return 0;
        }
        if (!Configuration.AnalyzeH323())
            return 0;
        CPacket whole(message.data(), static_cast<size_t>(m));
        whole.Advance(kTpktHeaderLength);
        whole.SetCaptureTime(packet->GetCaptureTime());
        whole.SetAdapterIndex(packet->GetAdapterIndex());
        const TpktAnalyzerEntry analyzer =
            flow->GetType() == FLOW_H225 ? g_h225Analyzer.load() : g_h245Analyzer.load();
        if (analyzer(&whole, flow) == 0)
            return 0;
    }
    return 1;
}

void FormatTPKT(const uint8_t* bytes, int length, int rowType, std::string& out,
                const PacketDetailArgs* detail) {
    if (rowType != LAYER_TPKT_HEADER && rowType != LAYER_TPKT_DATA &&
        rowType != LAYER_TPKT_COMPLETE)
        return;
    BeginPacketText(detail, out);
    const ByteReader reader(bytes, length > 0 ? static_cast<size_t>(length) : 0);
    const auto dataLine = [&](int from) {
        const int count = length - from;
        if (count <= 0)
            return;
        out += "    Data     ";
        for (int i = 0; i < std::min(count, 6); ++i)
            StrAppendFormat(out, "%02X", reader.PeekU8(static_cast<size_t>(from + i)));
        out += count > 6 ? "...\n" : "\n";
    };
    const auto header = [&] {
        out += "value TPKT ::= Header :\n";
        out += "{\n";
        StrAppendFormat(out, "    Version  %02X\n", reader.PeekU8(0));
        StrAppendFormat(out, "    Reserved %02X\n", reader.PeekU8(1));
        StrAppendFormat(out, "    Length   %04X (%d)\n", reader.PeekU16(2), reader.PeekU16(2));
    };
    if (rowType == LAYER_TPKT_DATA) {
        out += "value TPKT ::= Data :\n";
        out += "{\n";
        dataLine(0);
    } else {
        header();
        if (rowType == LAYER_TPKT_COMPLETE)
            dataLine(kTpktHeaderLength);
    }
    out += "}\n";
}
