#pragma once

#include <atomic>
#include <cstdint>

class CAPO;
class CClock_Time;
class CPacket;
class CRTCP_Media_Channel;

// Process-wide counts of the RTCP analyzer. The SIP and H.323 media byte counts take the RTCP
// payloads of calls of those classes.
struct RtcpAnalyzerStatistics {
    std::atomic<int64_t> packets{0};
    std::atomic<int64_t> bytes{0};
    std::atomic<int64_t> words{0};
};
RtcpAnalyzerStatistics& RtcpStatistics();

// The call's media counters that the RTCP analyzer keeps (offsets past
// CVoIPCall::kFirstMediaCounter, after the nine of the RTP analyzer): RTCP packets and bytes
// from the call's source and from its destination.
enum RtcpCallCounter : int {
    RTCP_COUNT_SOURCE_PACKETS = 9,
    RTCP_COUNT_SOURCE_BYTES = 10,
    RTCP_COUNT_DEST_PACKETS = 11,
    RTCP_COUNT_DEST_BYTES = 12,
};

// The analyzer of RTCP flows (flow type 5), run by the UDP layer on the IP thread with the
// packet at the UDP payload. It finds the call that announced the destination as an RTCP
// address, picks the RTCP channel of that direction and walks the compound packet: counts, SSRCs,
// SDES items, report blocks with their series, round trips for the voice-quality stream of the
// same direction, and RTCP XR VoIP metrics. RTCP that no call announced feeds the RTCP stream
// beside the rogue stream it goes with (RTP port + 1 to RTP port + 1), when that one is listed.
// 1 when at least one RTCP packet of the compound was taken (also when a later one was faulty),
// 0 otherwise. Every read is bounded by the payload and by the lengths the packet claims.
short RTCPAnalyzer(CPacket* packet, CAPO* flow);

// One 24-byte report block (the caller guarantees the 24 bytes).
void ReadRTCPReportBlock(const uint8_t* block, CRTCP_Media_Channel& channel,
                         const CClock_Time& time);

// Installs the analyzer as the UDP layer's entry for RTCP flows.
void InstallRTCPAnalyzer();
