#pragma once

#include "platform/voicequality/VQmon.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDTMFEvent;
class CMetric;
class CRTCP_Media_Channel;
class CRTP_Media_Channel;

// What the detail panels show of one stream, copied out of it once per refresh: the texts
// under the stream's text lock, the counters and series as they stand, the voice-quality
// figures under the voice-quality lock. The panels format this copy and never read a stream
// that the IP thread is writing.

// One metric series as the panels show it.
struct MetricFigures {
    int64_t count = 0;
    double last = 0;
    double mean = 0;
    double min = 0;
    double max = 0;
};
MetricFigures ReadMetric(const CMetric& metric);

struct RtpStreamSnapshot {
    // False for a stream the call never used (no channel made): nothing of it is shown.
    bool exists = false;
    // The address the stream is known by (the signalled one, or the source of its packets
    // when none was signalled) and the latest source of its packets.
    std::string address;
    int port = 0;
    std::string sourceAddress;
    int sourcePort = 0;
    std::string mediaType;
    int payloadType = 255;
    uint32_t ssrc = 0;
    int tos = 0;
    int64_t packets = 0;
    int64_t lostPackets = 0;
    int64_t earlyPackets = 0;
    int64_t latePackets = 0;
    int64_t payloadBytes = 0;
    int64_t pictures = 0;
    int64_t startTime = 0;       // microseconds
    int64_t firstPacketTime = 0; // microseconds
    int64_t lastPacketTime = 0;  // microseconds
    double audioPerPacketMs = 0;
    int64_t framesPerPacket = 0;
    MetricFigures jitter;
    MetricFigures interval;
    MetricFigures bandwidth;
    MetricFigures burstLoss;
    MetricFigures lossRate;
    double optimalListeningR = 0;
    double optimalListeningMos = 0;
    int jitterBufferMode = 4;
    // Audio: the DTMF digit text, the events from the index asked for on, and how many the
    // stream holds in all.
    std::string dtmfDigits;
    std::vector<std::shared_ptr<const CDTMFEvent>> dtmfEvents;
    int64_t dtmfEventCount = 0;
    // Audio with the voice-quality library: the packets it took, its figures (hasQos false
    // when none could be had) and its packet block.
    int64_t qosPackets = 0;
    bool hasQos = false;
    VQmonStreamMetrics qos{};
    bool hasPacketBlock = false;
    VQmonPacketMetrics packetBlock{};
};

// `dtmfFrom`: the first DTMF event to copy (the events shown already are not copied again).
// `voiceQuality`: whether to ask the voice-quality object, which brings its figures up to date
// and adds one sample to its series, as a refresh of the panels does.
RtpStreamSnapshot TakeStreamSnapshot(const CRTP_Media_Channel* stream, bool voiceQuality,
                                     size_t dtmfFrom = 0);

struct RtcpStreamSnapshot {
    bool exists = false;
    int64_t packets = 0;
    std::string senderAddress;
    int senderPort = 0;
    std::string receiverAddress;
    int receiverPort = 0;
    int64_t senderReports = 0;
    int64_t receiverReports = 0;
    int64_t sdesPackets = 0;
    int64_t byePackets = 0;
    int64_t appPackets = 0;
    int64_t xrPackets = 0;
    uint32_t senderPacketCount = 0;
    uint32_t senderOctetCount = 0;
    uint32_t lastSR = 0;
    uint32_t delaySinceLastSR = 0;
    uint32_t cumulativeLost = 0;
    uint32_t extendedHighestSequence = 0;
    double reportedJitter = 0;
    double fractionLost = 0;
    uint32_t roundTrip = 0;
    std::vector<std::string> sdes; // CNAME to PRIV
    bool hasXr = false;
    VQmonXRVoIPMetrics xr{};
};

RtcpStreamSnapshot TakeRtcpSnapshot(CRTCP_Media_Channel* stream);
