#include "media/StreamSnapshot.h"

#include "media/Metric.h"
#include "media/RTCP_Media_Channel.h"
#include "media/RTP_Media_Channel.h"

#include <mutex>

namespace {

int64_t Signed(uint64_t value) {
    return static_cast<int64_t>(value);
}

} // namespace

MetricFigures ReadMetric(const CMetric& metric) {
    MetricFigures figures;
    figures.count = metric.GetCount();
    figures.last = metric.GetLast();
    figures.mean = metric.GetMean();
    figures.min = metric.GetMin();
    figures.max = metric.GetMax();
    return figures;
}

RtpStreamSnapshot TakeStreamSnapshot(const CRTP_Media_Channel* stream, bool voiceQuality,
                                     size_t dtmfFrom) {
    RtpStreamSnapshot s;
    if (stream == nullptr)
        return s;
    s.exists = true;
    {
        std::lock_guard texts(stream->TextLock());
        const bool signalled = !stream->mediaAddress.empty();
        s.address = signalled ? stream->mediaAddress : stream->sourceAddress;
        s.port = signalled ? stream->mediaPort : stream->sourcePort;
        s.sourceAddress = stream->sourceAddress;
        s.mediaType = stream->codecDescription;
    }
    s.sourcePort = stream->sourcePort;
    s.payloadType = stream->payloadType;
    s.ssrc = stream->ssrc;
    s.tos = stream->tos;
    s.packets = Signed(stream->packets);
    s.lostPackets = stream->lostPackets;
    s.earlyPackets = Signed(stream->earlyPackets);
    s.latePackets = Signed(stream->latePackets);
    s.payloadBytes = Signed(stream->mediaBytes);
    s.pictures = Signed(stream->frames);
    s.startTime = stream->startTime.GetTime();
    s.firstPacketTime = stream->firstPacketTime;
    s.lastPacketTime = stream->lastPacketTime.GetTime();
    s.audioPerPacketMs = stream->perfectInterval;
    s.framesPerPacket = stream->framesPerPacket;
    s.jitter = ReadMetric(stream->jitter);
    s.interval = ReadMetric(stream->packetInterval);
    s.bandwidth = ReadMetric(stream->bandwidth);
    s.burstLoss = ReadMetric(stream->burstPacketLoss);
    s.lossRate = ReadMetric(stream->lostPacketPercent);
    s.optimalListeningR = stream->perfectListeningR;
    s.optimalListeningMos = stream->perfectListeningMos;
    s.jitterBufferMode = stream->jitterBufferMode;
    if (stream->GetClass() != CRTP_Media_Channel::Class::Audio)
        return s;
    const auto& audio = static_cast<const CRTP_Audio_Media_Channel&>(*stream);
    size_t count = 0;
    audio.CopyDTMF(dtmfFrom, s.dtmfDigits, s.dtmfEvents, count);
    s.dtmfEventCount = static_cast<int64_t>(count);
    if (voiceQuality) {
        // The panels' refresh is one of the readers whose questions feed the quality series.
        auto& quality = const_cast<CAudioQOS&>(stream->voiceQuality);
        s.qosPackets = quality.GetPacketCount();
        s.hasPacketBlock = quality.GetVoiceQualityBlock(s.packetBlock);
        s.hasQos = s.qosPackets > 0 && quality.GetQOSInfo(s.qos);
    }
    return s;
}

RtcpStreamSnapshot TakeRtcpSnapshot(CRTCP_Media_Channel* stream) {
    RtcpStreamSnapshot s;
    if (stream == nullptr)
        return s;
    s.exists = true;
    {
        std::lock_guard texts(stream->textLock);
        s.senderAddress = stream->sourceAddress;
        s.receiverAddress = stream->destAddress;
        for (int item = 0; item < CRTCP_Media_Channel::kSdesItemCount; ++item)
            s.sdes.push_back(stream->sdesItems[item]);
    }
    s.packets = Signed(stream->packets);
    s.senderPort = stream->sourcePort;
    s.receiverPort = stream->destPort;
    s.senderReports = stream->srPackets;
    s.receiverReports = stream->rrPackets;
    s.sdesPackets = stream->sdesPackets;
    s.byePackets = stream->byePackets;
    s.appPackets = stream->appPackets;
    s.xrPackets = stream->xrPackets;
    s.senderPacketCount = stream->senderPacketCount;
    s.senderOctetCount = stream->senderOctetCount;
    s.lastSR = stream->lastSR;
    s.delaySinceLastSR = stream->delaySinceLastSR;
    s.cumulativeLost = stream->cumulativeLost;
    s.extendedHighestSequence = stream->extendedHighestSequence;
    s.reportedJitter = stream->jitter.GetLast();
    s.fractionLost = stream->fractionLost.GetLast();
    s.roundTrip = static_cast<uint32_t>(stream->lastRoundTrip);
    // The decoder copies its last report under its own lock.
    s.hasXr = stream->xr.GetReport(s.xr);
    return s;
}
