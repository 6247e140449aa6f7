#pragma once

#include <atomic>
#include <cstdint>

class CAPO;
class CPacket;

// The layer code of RTP fault reports and the packet-row type codes of RTP.
inline constexpr int kRtpLayerCode = 9000;
inline constexpr int kRtpRowVideo = 9001;
inline constexpr int kRtpRowAudio = 9002;
inline constexpr int kRtpRowData = 9005;
inline constexpr int kRtpRowDTMF = 9009;

// The call's media counters (CVoIPCall::Counter from kFirstMediaCounter on) that the RTP
// analyzer keeps. The eight an audio datagram adds to come first: they fill one cache line.
enum RtpCallCounter : int {
    RTP_CALL_PACKETS,
    RTP_CALL_BYTES,
    RTP_CALL_PAYLOAD_BYTES,
    RTP_CALL_AUDIO_PAYLOAD_BYTES,
    RTP_CALL_SOURCE_PACKETS,
    RTP_CALL_SOURCE_BYTES,
    RTP_CALL_DEST_PACKETS,
    RTP_CALL_DEST_BYTES,
    RTP_CALL_VIDEO_PAYLOAD_BYTES,
};

// Process-wide RTP figures, bumped by the IP thread and read by the statistics dump.
struct RtpAnalyzerCounters {
    std::atomic<int64_t> packets{0};
    std::atomic<int64_t> bytes{0};
    std::atomic<int64_t> payloadBytes{0};
    std::atomic<int64_t> headerBytes{0};
    std::atomic<int64_t> audioPackets{0};
    std::atomic<int64_t> audioPayloadBytes{0};
    std::atomic<int64_t> videoPackets{0};
    std::atomic<int64_t> videoPayloadBytes{0};
    std::atomic<int64_t> dynamicPackets{0};
    std::atomic<int64_t> dynamicBytes{0};
    std::atomic<int64_t> dataPackets{0};
    std::atomic<int64_t> dataBytes{0};
    std::atomic<int64_t> notAnalysedPackets{0};
    std::atomic<int64_t> notAnalysedBytes{0};
    // "RTP Dead Packets Discarded": a flow past its tenth packet that no call claimed.
    std::atomic<int64_t> deadPackets{0};
    // Datagrams that found no call: they would start or feed a rogue stream.
    std::atomic<int64_t> packetsWithoutCall{0};
    // Datagrams refused as rogue streams for their payload type.
    std::atomic<int64_t> roguePayloadsRefused{0};
    // Media bytes of SIP and of H.323 calls: the RTCP analyzer adds its datagrams here too.
    std::atomic<int64_t> sipMediaBytes{0};
    std::atomic<int64_t> h323MediaBytes{0};
    std::atomic<int64_t> audioStreams{0};
    std::atomic<int64_t> videoStreams{0};
    std::atomic<int64_t> dataStreams{0};
    std::atomic<int64_t> activeDataStreams{0};
    std::atomic<int64_t> dynamicStreams{0};
    std::atomic<int64_t> otherStreams{0};
    std::atomic<int64_t> callsWithAudio{0};
    std::atomic<int64_t> callsWithVideo{0};
    std::atomic<int64_t> codecPackets[256] = {};
    std::atomic<int64_t> codecBytes[256] = {};

    void Reset();
};
RtpAnalyzerCounters& RtpCounters();

// The RTP layer of the IP thread: the packet's data starts at the RTP header and the flow is
// the datagram's 5-tuple, typed RTP. 1 when the datagram was taken for a stream, 0 when it
// was refused.
short RTP_Analyzer(CPacket* packet, CAPO* flow);

// Start-up: the UDP layer hands RTP flows to the analyzer.
void InstallRTPAnalyzer();
