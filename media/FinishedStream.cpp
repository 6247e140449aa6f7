#include "media/FinishedStream.h"

#include "calls/MediaKeys.h"
#include "media/RTP_Media_Channel.h"

StreamQualityInputs ReadQualityInputs(CRTP_Media_Channel& stream, bool audio, bool peek) {
    StreamQualityInputs in;
    in.packets = stream.packets;
    in.meanInterval = stream.packetInterval.GetMean();
    in.lastJitter = stream.jitter.GetLast();
    in.meanJitter = stream.jitter.GetMean();
    in.perfectInterval = stream.perfectInterval;
    in.perfectListeningR = stream.perfectListeningR;
    in.perfectListeningMos = stream.perfectListeningMos;
    in.perfectConversationalR = stream.perfectConversationalR;
    in.perfectConversationalMos = stream.perfectConversationalMos;
    if (audio) {
        VQmonStreamMetrics metrics{};
        const bool figures = peek ? stream.voiceQuality.PeekQOSInfo(metrics)
                                  : stream.voiceQuality.GetQOSInfo(metrics);
        in.hasVoiceQuality = figures && stream.voiceQuality.IsRated();
        in.listeningR = metrics.listeningR;
        in.conversationalR = metrics.conversationalR;
        in.listeningMos = metrics.listeningMos;
        in.conversationalMos = metrics.conversationalMos;
    }
    return in;
}

bool CFinishedStream::IsAudio() const {
    return kind == MEDIA_KIND_AUDIO;
}

bool CFinishedStream::IsVideo() const {
    return kind == MEDIA_KIND_VIDEO;
}

CFinishedStream FinishStream(CRTP_Media_Channel& stream, int mediaType) {
    CFinishedStream record;
    record.mediaType = mediaType;
    record.kind = stream.kind;
    record.sourceAddress = stream.sourceAddress;
    record.sourcePort = stream.sourcePort;
    record.destAddress = stream.destAddress;
    record.destPort = stream.destPort;
    record.ssrc = stream.ssrc;
    record.payloadType = stream.payloadType;
    record.codec = stream.codec;
    record.codecDescription = stream.codecDescription;
    record.packets = stream.packets;
    record.lostPackets = stream.lostPackets;
    record.totalBytes = stream.totalBytes;
    record.mediaBytes = stream.mediaBytes;
    record.startTime = stream.startTime;
    record.lastPacketTime = stream.lastPacketTime;
    record.minInterval = stream.packetInterval.GetMin();
    record.maxInterval = stream.packetInterval.GetMax();
    record.minJitter = stream.jitter.GetMin();
    record.meanJitter = stream.jitter.GetMean();
    record.maxJitter = stream.jitter.GetMax();
    // Scored as the call's end scores a live channel, without a sample in the quality series.
    record.quality = ReadQualityInputs(stream, stream.kind == MEDIA_KIND_AUDIO, true);
    const bool sourceSide = mediaType < MEDIA_DEST_AUDIO;
    if (record.IsAudio())
        record.score =
            QualityScores::AudioStream(record.quality, sourceSide ? "Source" : "Destination");
    else if (record.IsVideo())
        record.score = QualityScores::VideoStream(record.quality);
    return record;
}
