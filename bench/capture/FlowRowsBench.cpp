// Memory per flow of long-lived TCP connections whose rows no call takes: H.225.0 with empty
// keep-alives, SIP over TCP with CR LF keep-alives, and segments opening TPKT messages that claim
// 65,535 bytes. Each run drives one connection through the IP layer and prints what its flow
// holds at the end (rows, their bytes and the stream buffers), next to what it was handed.
#include "capture/APO.h"
#include "capture/APOList.h"
#include "capture/IPLayer.h"
#include "capture/Packet.h"
#include "capture/PacketRows.h"
#include "capture/TCPLayer.h"
#include "capture/TPKTLayer.h"
#include "capture/UDPLayer.h"
#include "core/Clock_Time.h"
#include "sip/SipStreamLayer.h"
#include "tests/capture/FrameBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using testkit::Bytes;

short KeepWithoutCall(CPacket*, CAPO*) {
    return 1;
}

// A shared description costs its rows nothing; a row's own one its string and text.
size_t TextBytes(const RowDescription& text) {
    if (text.empty() || text.IsShared())
        return 0;
    return sizeof(std::string) + (text.str().capacity() > 15 ? text.str().capacity() + 1 : 0);
}

// What the flow's rows and stream state take, heap blocks included (rough, without allocator
// overhead; bytes that rows of one datagram share count once per row).
size_t FlowBytes(CAPO& flow) {
    size_t total = sizeof(CAPO);
    CPacketRows& rows = flow.GetPacketRows();
    total += rows.GetRecordCount() * CPacketRows::RecordBytes();
    rows.ForEach([&total](const CPacketRow& row) {
        total += row.bytes.size() + TextBytes(row.description);
    });
    if (flow.tcpSegments) {
        total += sizeof(CTCP_Datagram_List);
        for (const auto& segment : flow.tcpSegments->segments)
            total += sizeof(CTCP_Datagram) + segment->payload.capacity();
    }
    if (flow.tpktBuffer)
        total += sizeof(CTPKT_Datagram) + flow.tpktBuffer->received.capacity();
    total += SipStreamBufferedLength(flow);
    return total;
}

// Opens a connection to `serverPort` (typed `type` unless untyped) and sends `segments` copies
// of `payload` in sequence; reports what the flow holds afterwards.
void RunConnection(benchmark::State& state, uint16_t serverPort, uint8_t type,
                   const Bytes& payload) {
    SetTPKTAnalyzer(FLOW_H225, &KeepWithoutCall);
    SetUDPAnalyzer(FLOW_SIP, &KeepWithoutCall);
    InstallSipStreamLayer();
    const int segments = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CAPOList flows;
        CClock_Time time;
        uint32_t sequence = 1000;
        auto send = [&](uint8_t flags, const Bytes& bytes) {
            const Bytes frame = testkit::EthernetFrame(testkit::Ipv4Datagram(
                6, {10, 0, 0, 1}, {10, 0, 0, 2},
                testkit::TcpSegment(40000, serverPort, sequence, flags, bytes, 1)));
            sequence += static_cast<uint32_t>(bytes.size()) + ((flags & 0x02) != 0 ? 1 : 0);
            time.SetTime(time.GetTime() + 1000);
            AnalyzeIPFrame(frame.data(), static_cast<int>(frame.size()), time, 0, flows);
        };
        send(0x02, {});
        if (type != FLOW_UNTYPED)
            flows.Snapshot().front()->SetType(type);
        uint64_t handed = 0;
        for (int i = 0; i < segments; ++i) {
            send(0x18, payload);
            handed += 14 + 20 + 20 + payload.size();
        }
        const auto flow = flows.Snapshot().front();
        state.counters["rows_held"] = static_cast<double>(flow->GetPacketRows().GetCount());
        state.counters["rows_dropped"] = static_cast<double>(flow->GetDroppedRowCount());
        state.counters["flow_bytes"] = static_cast<double>(FlowBytes(*flow));
        state.counters["frame_bytes_handed"] = static_cast<double>(handed);
        state.counters["tpkt_buffer"] =
            flow->tpktBuffer ? static_cast<double>(flow->tpktBuffer->received.size()) : 0.0;
        state.counters["sip_buffer"] = static_cast<double>(SipStreamBufferedLength(*flow));
    }
    SetTPKTAnalyzer(FLOW_H225, nullptr);
    SetTCPAnalyzer(FLOW_SIP, nullptr);
    ResetUDPAnalyzers();
}

void BM_H225EmptyKeepAlives(benchmark::State& state) {
    RunConnection(state, 1720, FLOW_H225, Bytes{3, 0, 0, 4});
}
BENCHMARK(BM_H225EmptyKeepAlives)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SipCrLfKeepAlives(benchmark::State& state) {
    RunConnection(state, 5060, FLOW_SIP, Bytes{'\r', '\n', '\r', '\n'});
}
BENCHMARK(BM_SipCrLfKeepAlives)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TpktHeadersClaiming65535(benchmark::State& state) {
    Bytes segment(1460, 0x5A);
    segment[0] = 3;
    segment[1] = 0;
    segment[2] = 0xFF;
    segment[3] = 0xFF;
    RunConnection(state, 1720, FLOW_UNTYPED, segment);
}
BENCHMARK(BM_TpktHeadersClaiming65535)->Arg(80000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
