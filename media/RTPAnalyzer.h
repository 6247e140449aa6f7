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

    // The counters a datagram adds to (the sums of packets and bytes, all, by kind and by
    // codec, the dead packets, the packets without a call and the media bytes of SIP and H.323
    // calls) are added to by the IP thread alone, so a load and a store do (Add), without the
    // locked add that would wait for every store before it; readers still read atomics. A
    // reset on another thread may fall between a load and its store and be undone, so the IP
    // thread zeroes them once more (ApplyReset) before the next datagram adds to them: the
    // reset then counts from there.
    void ApplyReset() {
        const uint64_t resets = m_resets.load(std::memory_order_relaxed);
        if (resets != m_resetsApplied.load(std::memory_order_relaxed)) {
            m_resetsApplied.store(resets, std::memory_order_relaxed);
            ZeroAdded();
        }
    }
    static void Add(std::atomic<int64_t>& counter, int64_t by) {
        counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
    }
    // Any thread.
    void Reset();

private:
    void ZeroAdded();

    std::atomic<uint64_t> m_resets{0};
    std::atomic<uint64_t> m_resetsApplied{0}; // the counting thread's
};
RtpAnalyzerCounters& RtpCounters();

// The RTP layer of the IP thread: the packet's data starts at the RTP header and the flow is
// the datagram's 5-tuple, typed RTP. 1 when the datagram was taken for a stream, 0 when it
// was refused.
short RTP_Analyzer(CPacket* packet, CAPO* flow);

// Start-up: the UDP layer hands RTP flows to the analyzer.
void InstallRTPAnalyzer();
