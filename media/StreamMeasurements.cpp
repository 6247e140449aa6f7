#include "media/StreamMeasurements.h"

#include "calls/QualityRollup.h"
#include "calls/VoIPCall.h"
#include "core/Configuration.h"
#include "core/Statistics.h"
#include "media/AlarmThresholds.h"
#include "media/CodecNames.h"
#include "media/RTP_Media_Channel.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

// A stream's series are set up, given their thresholds, reset and fed by the IP thread alone, so
// their samples go in without the series' lock (AddSampleAlone).
namespace {

constexpr double kJitterGain = 0.0625;
// A timestamp step this large (ms) away from the arrival step is a jump of the sender's clock.
constexpr double kTimestampJumpMs = 2000.0;
constexpr double kVideoUnitsPerMs = 90.0;
constexpr double kVideoNominalInterval = 66.0;
constexpr int kVideoJitterWarmUp = 31;

int Check(AlarmRow row) {
    return g_AlarmThresholds.IsEnabled(row) ? 1 : 0;
}

// The check of `row`, read only for a sample that a check could concern.
auto CheckOf(AlarmRow row) {
    return [row] { return Check(row); };
}

void SetHigh(CMetric& series, AlarmRow row, double scale = 1.0) {
    const auto [alert, alarm] = g_AlarmThresholds.GetThresholds(row);
    series.SetHighThresholds(alert * scale, alarm * scale);
}

void SetIntervalThresholds(CMetric& series, AlarmRow row, double interval) {
    const auto [alert, alarm] = g_AlarmThresholds.GetThresholds(row);
    series.SetHighThresholds(interval * (1 + alert / 100), interval * (1 + alarm / 100));
    series.SetLowThresholds(interval * (1 - alert / 100), interval * (1 - alarm / 100));
}

// Whom every series of the stream speaks for, as it stands now.
CMetric::Naming NameSeries(const CRTP_Media_Channel& stream, const StreamOwner& owner) {
    return CMetric::Name(owner.call, stream.sourceAddress, stream.sourcePort, stream.destAddress,
                         stream.destPort, owner.Party());
}

void SetUpSeries(CMetric& series, const std::string& text, int32_t warmUp,
                 const CMetric::Naming& naming, const StreamOwner& owner, int component,
                 int metric) {
    series.Setup(naming, text, warmUp, component, metric, owner.source);
}

void CreateVoiceQuality(CRTP_Media_Channel& stream, const RtpPacketFacts& packet, int codec) {
    const int adapter = Configuration.IsReplayMode() ? 0 : packet.adapter;
    stream.voiceQuality.CreateStream(stream.sourceAddress, stream.sourcePort, stream.destAddress,
                                     stream.destPort, stream.ssrc, adapter, codec, stream.rogue);
}

void SetUpQualitySeries(CRTP_Audio_Media_Channel& audio, const StreamOwner& owner,
                        const CMetric::Naming& naming, const RtpPacketFacts& packet,
                        const std::string& rText, const std::string& mosText) {
    audio.jitterBufferMode = Configuration.GetJitterBufferMode();
    CreateVoiceQuality(audio, packet, audio.codec);
    CMetric& r = audio.voiceQuality.ListeningRFactor();
    CMetric& mos = audio.voiceQuality.ListeningMOS();
    SetUpSeries(r, rText, 0, naming, owner, CMetric::COMPONENT_AUDIO,
                CMetric::METRIC_LISTENING_R_FACTOR);
    SetUpSeries(mos, mosText, 0, naming, owner, CMetric::COMPONENT_AUDIO,
                CMetric::METRIC_LISTENING_MOS);
    const auto [rAlert, rAlarm] = g_AlarmThresholds.GetThresholds(AlarmRow::RFactor);
    r.SetLowThresholds(audio.perfectListeningR * (1 - rAlert / 100),
                       audio.perfectListeningR * (1 - rAlarm / 100));
    const auto [mosAlert, mosAlarm] = g_AlarmThresholds.GetThresholds(AlarmRow::MOS);
    mos.SetLowThresholds(audio.perfectListeningMos * (1 - mosAlert / 100),
                         audio.perfectListeningMos * (1 - mosAlarm / 100));
}

// The wrap count grows only when the sequence steps forward across 0: a late or repeated
// packet from before the wrap must not add 65536 expected packets.
void TrackSequence(CRTP_Media_Channel& stream, uint16_t sequence) {
    const auto step = static_cast<uint16_t>(sequence - stream.currentSequence);
    if (step == 0 || step >= 0x8000)
        return; // a duplicate or an old packet: the highest sequence stays
    if (sequence < stream.currentSequence)
        ++stream.sequenceCycles;
    stream.currentSequence = sequence;
}

// The loss, burst and bandwidth measurements take `kAudio` for a stream of the audio kind, as
// nearly every stream is, so that its kind is not asked again; a stream of another kind is
// measured as its kind says.
template <bool kAudio>
void MeasureLoss(CRTP_Media_Channel& stream, const RtpPacketFacts& packet) {
    TrackSequence(stream, packet.sequence);
    const int64_t extended = int64_t{stream.sequenceCycles} * 65536 + stream.currentSequence;
    if (extended <= stream.firstSequence || stream.packets == 0)
        return;
    const int64_t expected = extended - stream.firstSequence + 1;
    const int64_t lost = expected - static_cast<int64_t>(stream.packets);
    // The program's total follows each stream's count; a restarted stream starts its own
    // count from 0 and keeps what the piece before it lost in the total.
    if (lost != stream.lostPackets) {
        g_RtpLostPackets.fetch_add(lost - stream.lostPackets, std::memory_order_relaxed);
        stream.lostPackets = lost;
    }
    if (!kAudio && stream.kind != MEDIA_KIND_VIDEO)
        return;
    const auto check = CheckOf(kAudio ? AlarmRow::AudioPacketLoss : AlarmRow::VideoPacketLoss);
    // Most streams lose nothing: their quotient is 0 (there are at least two packets here).
    if (stream.lostPackets == 0) {
        stream.lostPacketPercent.AddZeroAlone(packet.time, check);
        return;
    }
    const double percent = static_cast<double>(std::llabs(stream.lostPackets)) /
                           static_cast<double>(stream.packets) * 100.0;
    stream.lostPacketPercent.AddSampleAlone(percent, packet.time, check);
}

template <bool kAudio>
void MeasureBursts(CRTP_Media_Channel& stream, const RtpPacketFacts& packet) {
    const bool inSequence = packet.sequence == static_cast<uint16_t>(stream.previousSequence + 1);
    stream.previousSequence = packet.sequence;
    if (inSequence) {
        stream.runLength += stream.runLength != UINT32_MAX ? 1 : 0;
        stream.burstCount = 0;
    } else {
        stream.burstCount = stream.runLength < 16 ? stream.burstCount + 1 : 1;
        stream.runLength = 0;
    }
    const auto check = CheckOf(kAudio ? AlarmRow::AudioBurstLoss : AlarmRow::VideoBurstLoss);
    if (stream.burstCount == 0)
        stream.burstPacketLoss.AddZeroAlone(packet.time, check);
    else
        stream.burstPacketLoss.AddSampleAlone(static_cast<double>(stream.burstCount), packet.time,
                                              check);
}

template <bool kAudio>
void MeasureBandwidth(CRTP_Media_Channel& stream, const RtpPacketFacts& packet) {
    double ms =
        static_cast<double>(stream.lastPacketTime.GetTime() - stream.startTime.GetTime()) / 1000.0;
    if (kAudio) {
        ms += stream.perfectInterval;
    } else if (stream.kind == MEDIA_KIND_VIDEO) {
        if (stream.frames <= 1)
            return;
        ms += stream.perfectInterval;
    }
    if (ms <= 0)
        return;
    stream.bandwidth.AddSampleAlone(static_cast<double>(stream.mediaBytes) * 8 / ms, packet.time,
                                    0);
}

// Moves the stream's arrival times and timestamps on. `d` is the arrival step and `t` the
// timestamp step of the packet, both in ms and signed: a packet that arrives after a later one
// has a negative timestamp step, and its transit difference d - t is the larger for it, as in
// RFC 3550's estimate taken in arrival order.
void StepTimes(CRTP_Media_Channel& stream, const RtpPacketFacts& packet, double unitsPerMs,
               double& d, double& t) {
    stream.previousPacketTime = stream.currentPacketTime;
    stream.currentPacketTime = packet.time.GetTime();
    stream.previousTimestamp = stream.currentTimestamp;
    stream.currentTimestamp = packet.timestamp;
    d = static_cast<double>(stream.currentPacketTime - stream.previousPacketTime) / 1000.0;
    // The timestamp step is read as a signed 32-bit number so that the clock's wrap is a step.
    const auto step = static_cast<int32_t>(stream.currentTimestamp - stream.previousTimestamp);
    t = static_cast<double>(step) / (unitsPerMs > 0 ? unitsPerMs : 8.0);
}

// The packet interval: how far apart the two packets arrived, whichever came first.
double IntervalOf(double d) {
    return std::fabs(d);
}

// A timestamp that stepped seconds away from where the arrival put it is no network's jitter
// but a jump of the sender's clock (a restart that kept its SSRC, a clock set back or ahead).
// A long silence whose timestamps did not step is jitter, as tshark counts it.
bool IsTimestampJump(double d, double t) {
    return std::fabs(t) >= kTimestampJumpMs && std::fabs(d - t) >= kTimestampJumpMs;
}

// In line, as the other samples of a datagram are: its own call would cost about as much as
// its arithmetic. At a jump of the sender's clock the estimate takes the packet as its new
// reference, keeping its value, instead of growing by a sixteenth of the jump and taking a
// hundred packets to forget it.
template <class Check>
[[gnu::always_inline]] inline void AddJitter(CRTP_Media_Channel& stream, double d, double t,
                                             const CClock_Time& time, Check check) {
    const double last = stream.jitter.GetLast();
    const double j = std::fabs(d - t);
    const double next = IsTimestampJump(d, t) ? last : last + (j - last) * kJitterGain;
    stream.jitter.AddSampleAlone(next, time, check);
}

// Brought up to date on the IP thread, so the quality series' sample count follows the traffic
// and not whoever looks at the stream. Kept out of line: its figures would otherwise take room
// on the stack of every datagram's measurement.
[[gnu::noinline]] void RefreshQuality(CRTP_Audio_Media_Channel& audio) {
    VQmonStreamMetrics metrics{};
    audio.voiceQuality.GetQOSInfo(metrics);
    VQmonPacketMetrics block{};
    const bool has = audio.voiceQuality.GetVoiceQualityBlock(block);
    audio.earlyPackets = has ? block.earlyPackets : 0;
    audio.latePackets = has ? block.latePackets : 0;
}

void MeasureAudioTiming(CRTP_Audio_Media_Channel& audio, const RtpPacketFacts& packet) {
    double d = 0;
    double t = 0;
    StepTimes(audio, packet, packet.framing.unitsPerMs, d, t);
    if (packet.payloadTypeChanged || packet.ssrcChanged || packet.dtmf ||
        packet.framing.comfortNoise || audio.previousWasDTMF != 0 ||
        audio.previousWasComfortNoise != 0)
        return;
    const uint64_t every = audio.packetsPerSecond > 0 ? 30 * uint64_t(audio.packetsPerSecond) : 101;
    if (audio.packets % every == 0)
        RefreshQuality(audio);
    audio.packetInterval.AddSampleAlone(IntervalOf(d), packet.time,
                                        CheckOf(AlarmRow::AudioInterval));
    AddJitter(audio, d, t, packet.time, CheckOf(AlarmRow::AudioJitter));
}

// A packet with the marker bit ends a frame; at the second frame the frame step gives the
// nominal interval, and the interval and jitter series are set up from it.
void CountVideoFrame(CRTP_Video_Media_Channel& video, const StreamOwner& owner,
                     const RtpPacketFacts& packet) {
    if (!packet.marker)
        return;
    ++video.frames;
    video.previousFrameTimestamp = video.lastFrameTimestamp;
    video.lastFrameTimestamp = packet.timestamp;
    if (video.frames != 2)
        return;
    const auto step =
        static_cast<uint32_t>(video.lastFrameTimestamp - video.previousFrameTimestamp);
    video.perfectInterval = static_cast<double>(step) / kVideoUnitsPerMs;
    static const std::string kIntervalText = "Video Packet Interval";
    static const std::string kJitterText = "Video Jitter";
    const CMetric::Naming naming = NameSeries(video, owner);
    SetUpSeries(video.packetInterval, kIntervalText, 0, naming, owner, CMetric::COMPONENT_VIDEO,
                CMetric::METRIC_INTERVAL);
    SetIntervalThresholds(video.packetInterval, AlarmRow::VideoInterval, video.perfectInterval);
    SetUpSeries(video.jitter, kJitterText, kVideoJitterWarmUp, naming, owner,
                CMetric::COMPONENT_VIDEO, CMetric::METRIC_JITTER);
    SetHigh(video.jitter, AlarmRow::VideoJitter, video.perfectInterval / 100);
}

void MeasureVideoTiming(CRTP_Video_Media_Channel& video, const RtpPacketFacts& packet) {
    if (!packet.marker || packet.timestamp == video.currentTimestamp)
        return;
    double d = 0;
    double t = 0;
    StepTimes(video, packet, kVideoUnitsPerMs, d, t);
    if (packet.payloadTypeChanged || packet.ssrcChanged)
        return;
    if (t != 0) {
        const auto ratio = static_cast<int64_t>(std::fabs(d) / std::fabs(t) * 100);
        if (ratio <= 100 - Configuration.GetEarlyPacketFactor())
            ++video.earlyPackets;
        else if (ratio >= 100 + Configuration.GetLatePacketFactor())
            ++video.latePackets;
    }
    video.packetInterval.AddSampleAlone(IntervalOf(d), packet.time,
                                        CheckOf(AlarmRow::VideoInterval));
    AddJitter(video, d, t, packet.time, CheckOf(AlarmRow::VideoJitter));
}

} // namespace

std::string StreamOwner::Party() const {
    if (call == nullptr)
        return std::string();
    return sourceSide ? call->GetSourceName() : call->GetDestName();
}

int64_t VoiceQualityFrames(int codec, int64_t frames) {
    const bool halves =
        codec == 0 || codec == 8 || codec == 130 || codec == 132 || (codec >= 139 && codec <= 143);
    return halves ? frames * 2 : frames;
}

bool WaitsForSpeech(int codec) {
    return codec == CODEC_DTMF || codec == CODEC_COMFORT_NOISE;
}

void SetUpAudioStream(CRTP_Audio_Media_Channel& audio, const StreamOwner& owner,
                      const RtpPacketFacts& packet) {
    const int codec = packet.framing.codec;
    audio.perfectInterval = packet.framing.IntervalMs();
    static const std::string kBandwidthText = "Audio Bandwidth";
    static const std::string kLossText = "Audio Lost Packet Percent";
    static const std::string kBurstText = "Audio Burst Packet Loss";
    static const std::string kJitterText = "Audio Jitter";
    static const std::string kIntervalText = "Audio Packet Interval";
    const CMetric::Naming naming = NameSeries(audio, owner);
    SetUpSeries(audio.bandwidth, kBandwidthText, 0, naming, owner, CMetric::COMPONENT_AUDIO,
                CMetric::METRIC_BANDWIDTH);
    SetUpSeries(audio.lostPacketPercent, kLossText, 0, naming, owner, CMetric::COMPONENT_AUDIO,
                CMetric::METRIC_PACKET_LOSS);
    SetHigh(audio.lostPacketPercent, AlarmRow::AudioPacketLoss);
    SetUpSeries(audio.burstPacketLoss, kBurstText, 0, naming, owner, CMetric::COMPONENT_AUDIO,
                CMetric::METRIC_BURST_LOSS);
    SetHigh(audio.burstPacketLoss, AlarmRow::AudioBurstLoss);
    SetUpSeries(audio.jitter, kJitterText, audio.packetsPerSecond, naming, owner,
                CMetric::COMPONENT_AUDIO, CMetric::METRIC_JITTER);
    SetUpSeries(audio.packetInterval, kIntervalText, 0, naming, owner, CMetric::COMPONENT_AUDIO,
                CMetric::METRIC_INTERVAL);
    if (WaitsForSpeech(codec)) {
        audio.waitingForSpeech = 1;
        return;
    }
    SetHigh(audio.jitter, AlarmRow::AudioJitter, audio.perfectInterval / 100);
    SetIntervalThresholds(audio.packetInterval, AlarmRow::AudioInterval, audio.perfectInterval);
    if (IsVoiceQualityAvailable()) {
        std::string name;
        GetCodecName(codec, name);
        SetUpQualitySeries(audio, owner, naming, packet,
                           "Audio Listening R Factor, (" + name + "), ",
                           "Audio Listening MOS Score, (" + name + "), ");
    }
}

void FinishAudioSetUp(CRTP_Audio_Media_Channel& audio, const StreamOwner& owner,
                      const RtpPacketFacts& packet) {
    audio.waitingForSpeech = 0;
    SetIntervalThresholds(audio.packetInterval, AlarmRow::AudioInterval, audio.perfectInterval);
    // The jitter thresholds follow the new interval too, so a stream that began with a tone
    // is watched like any other.
    SetHigh(audio.jitter, AlarmRow::AudioJitter, audio.perfectInterval / 100);
    if (IsVoiceQualityAvailable()) {
        std::string name;
        GetCodecName(audio.codec, name);
        SetUpQualitySeries(audio, owner, NameSeries(audio, owner), packet,
                           "Audio L R Factor, Codec = " + name + ", ",
                           "Audio L MOS Score, Codec = " + name + ", ");
    }
}

void SetUpVideoStream(CRTP_Video_Media_Channel& video, const StreamOwner& owner,
                      const RtpPacketFacts& packet) {
    static const std::string kBandwidthText = "Video Bandwidth";
    static const std::string kLossText = "Video Lost Packet Percent";
    static const std::string kBurstText = "Video Burst Packet Loss";
    const CMetric::Naming naming = NameSeries(video, owner);
    SetUpSeries(video.bandwidth, kBandwidthText, 0, naming, owner, CMetric::COMPONENT_VIDEO,
                CMetric::METRIC_BANDWIDTH);
    SetUpSeries(video.lostPacketPercent, kLossText, 0, naming, owner, CMetric::COMPONENT_VIDEO,
                CMetric::METRIC_PACKET_LOSS);
    SetHigh(video.lostPacketPercent, AlarmRow::VideoPacketLoss);
    SetUpSeries(video.burstPacketLoss, kBurstText, 0, naming, owner, CMetric::COMPONENT_VIDEO,
                CMetric::METRIC_BURST_LOSS);
    SetHigh(video.burstPacketLoss, AlarmRow::VideoBurstLoss);
    video.perfectInterval = kVideoNominalInterval;
    if (IsVoiceQualityAvailable())
        CreateVoiceQuality(video, packet, CODEC_G711A);
}

void FeedVoiceQuality(CRTP_Audio_Media_Channel& audio, const RtpPacketFacts& packet) {
    if (audio.paused != 0 || !IsVoiceQualityAvailable() || audio.Get_Stop() != 0)
        return;
    uint8_t flags = 0;
    if (packet.marker)
        flags |= 4;
    if (packet.dtmf)
        flags |= 16;
    if (packet.framing.amrSid)
        flags |= 8;
    const int64_t frames = VoiceQualityFrames(packet.framing.codec, packet.framing.frames);
    audio.voiceQuality.TakePacket(
        CAudioQOS::ArrivalOffset(packet.time.GetTime(), audio.firstPacketTime), packet.sequence,
        packet.timestamp, CAudioQOS::FrameCount(frames), packet.time.GetTime(), flags);
}

void MeasureRtpPacket(CRTP_Media_Channel& stream, const StreamOwner& owner,
                      const RtpPacketFacts& packet) {
    if (stream.paused != 0)
        return;
    const bool video =
        stream.kind == MEDIA_KIND_VIDEO && stream.GetClass() == CRTP_Media_Channel::Class::Video;
    if (video)
        CountVideoFrame(static_cast<CRTP_Video_Media_Channel&>(stream), owner, packet);
    if (stream.packets < 2)
        return;
    // Audio first: nearly every datagram is of an audio stream.
    if (stream.kind == MEDIA_KIND_AUDIO) {
        MeasureLoss<true>(stream, packet);
        MeasureBursts<true>(stream, packet);
        MeasureBandwidth<true>(stream, packet);
        if (stream.GetClass() == CRTP_Media_Channel::Class::Audio)
            MeasureAudioTiming(static_cast<CRTP_Audio_Media_Channel&>(stream), packet);
        return;
    }
    MeasureLoss<false>(stream, packet);
    MeasureBursts<false>(stream, packet);
    MeasureBandwidth<false>(stream, packet);
    switch (stream.kind) {
    case MEDIA_KIND_VIDEO:
        if (video)
            MeasureVideoTiming(static_cast<CRTP_Video_Media_Channel&>(stream), packet);
        return;
    case MEDIA_KIND_ROGUE_DYNAMIC:
    case MEDIA_KIND_OTHER: {
        double d = 0;
        double t = 0;
        StepTimes(stream, packet, packet.framing.unitsPerMs, d, t);
        stream.packetInterval.AddSampleAlone(IntervalOf(d), packet.time, 0);
        AddJitter(stream, d, t, packet.time, 0);
        return;
    }
    case MEDIA_KIND_DATA: {
        double d = 0;
        double t = 0;
        StepTimes(stream, packet, 1.0, d, t);
        stream.packetInterval.AddSampleAlone(IntervalOf(d), packet.time, 0);
        return;
    }
    default:
        return;
    }
}
