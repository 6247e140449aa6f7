#include "media/RTP_Media_Channel.h"

#include "core/Statistics.h"
#include "media/AlarmThresholds.h"
#include "media/RTP_Duplicate_Channel_List.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

void LowerStreamCount(std::atomic<int64_t>& counter) {
    int64_t value = counter.load(std::memory_order_relaxed);
    while (value > 0 && !counter.compare_exchange_weak(value, value - 1, std::memory_order_relaxed))
        ;
}

MediaStopSeries& GetMediaStopSeries() {
    static MediaStopSeries series;
    return series;
}

CRTP_Media_Channel::CRTP_Media_Channel() = default;

CRTP_Media_Channel::CRTP_Media_Channel(Class channelClass)
    : m_class(static_cast<uint8_t>(channelClass)) {}

CRTP_Media_Channel::~CRTP_Media_Channel() {
    if (m_rogueTimer != TimerQueue::kNoTimer) {
        if (TimerQueue* queue = GetTimerQueue())
            queue->CancelNoWait(m_rogueTimer);
        m_rogueTimer = TimerQueue::kNoTimer;
    }
    if (rogue != 0)
        BumpCounter(InstanceCounter::RogueChannelsDeleted);
    if (rogue != 0 && pending == 0) {
        switch (kind) {
        case MEDIA_KIND_AUDIO:
            LowerStreamCount(g_AudioChannelsRtp);
            break;
        case MEDIA_KIND_VIDEO:
            LowerStreamCount(g_VideoChannelsRtp);
            break;
        case MEDIA_KIND_ROGUE_DYNAMIC:
            LowerStreamCount(g_UnknownChannelsRtp);
            break;
        default:
            break;
        }
    }
    if (pending == 0 && g_AlarmThresholds.IsEnabled(AlarmRow::DuplicateDestination))
        DuplicateChannelList().Remove(*this);
}

void CRTP_Media_Channel::FetchAhead() const {
    // The lines of the source, counts, sequence and timing state that every datagram compares
    // and writes, then each series' line and the voice-quality object's.
    // Each address is a fixed offset from the stream: one instruction a line, where a loop over
    // a list of the addresses took five.
    const char* const front = reinterpret_cast<const char*>(&sourceAddress);
    __builtin_prefetch(front);
    __builtin_prefetch(front + 64);
    __builtin_prefetch(front + 128);
    __builtin_prefetch(&packetInterval);
    __builtin_prefetch(&jitter);
    __builtin_prefetch(&packetSize);
    __builtin_prefetch(&burstPacketLoss);
    __builtin_prefetch(&lostPacketPercent);
    __builtin_prefetch(&bandwidth);
    __builtin_prefetch(&voiceQuality);
    voiceQuality.FetchAhead();
}

void CRTP_Media_Channel::SwapPiece(CRTP_Media_Channel& other) {
    if (&other == this || other.GetClass() != GetClass())
        return;
    using std::swap;
    swap(packets, other.packets);
    swap(totalBytes, other.totalBytes);
    swap(mediaBytes, other.mediaBytes);
    swap(lostPackets, other.lostPackets);
    swap(firstPacketTime, other.firstPacketTime);
    swap(lastPacketTime, other.lastPacketTime);
    swap(startTime, other.startTime);
    swap(perfectInterval, other.perfectInterval);
    swap(currentPacketTime, other.currentPacketTime);
    swap(previousPacketTime, other.previousPacketTime);
    swap(burstCount, other.burstCount);
    swap(currentTimestamp, other.currentTimestamp);
    swap(previousTimestamp, other.previousTimestamp);
    swap(ssrc, other.ssrc);
    swap(kind, other.kind);
    swap(pending, other.pending);
    swap(packetsPerSecond, other.packetsPerSecond);
    swap(framesPerPacket, other.framesPerPacket);
    swap(perfectValuesCodec, other.perfectValuesCodec);
    swap(runLength, other.runLength);
    swap(sequenceCycles, other.sequenceCycles);
    swap(firstSequence, other.firstSequence);
    swap(currentSequence, other.currentSequence);
    swap(previousSequence, other.previousSequence);
    swap(payloadType, other.payloadType);
    swap(tos, other.tos);
    swap(paused, other.paused);
    swap(waitingForSpeech, other.waitingForSpeech);
    swap(previousWasDTMF, other.previousWasDTMF);
    swap(previousWasComfortNoise, other.previousWasComfortNoise);
    swap(g729Seen, other.g729Seen);
    swap(bestValuesSettled, other.bestValuesSettled);
    for (auto series : {&CRTP_Media_Channel::packetInterval, &CRTP_Media_Channel::jitter,
                        &CRTP_Media_Channel::packetSize, &CRTP_Media_Channel::burstPacketLoss,
                        &CRTP_Media_Channel::lostPacketPercent, &CRTP_Media_Channel::bandwidth})
        (this->*series).SwapSeries(other.*series);
    voiceQuality.SwapStream(other.voiceQuality);
    swap(jitterBufferMode, other.jitterBufferMode);
    swap(codec, other.codec);
    swap(payloadTypeChangeReported, other.payloadTypeChangeReported);
    swap(frames, other.frames);
    swap(earlyPackets, other.earlyPackets);
    swap(latePackets, other.latePackets);
    swap(score, other.score);
    swap(perfectListeningR, other.perfectListeningR);
    swap(perfectListeningMos, other.perfectListeningMos);
    swap(perfectConversationalR, other.perfectConversationalR);
    swap(perfectConversationalMos, other.perfectConversationalMos);
    {
        std::lock_guard texts(m_textLock);
        swap(codecDescription, other.codecDescription);
    }
    switch (GetClass()) {
    case Class::Audio:
        swap(static_cast<CRTP_Audio_Media_Channel&>(*this).payloadSize,
             static_cast<CRTP_Audio_Media_Channel&>(other).payloadSize);
        break;
    case Class::Video: {
        auto& video = static_cast<CRTP_Video_Media_Channel&>(*this);
        auto& otherVideo = static_cast<CRTP_Video_Media_Channel&>(other);
        swap(video.frameState, otherVideo.frameState);
        swap(video.lastFrameTimestamp, otherVideo.lastFrameTimestamp);
        swap(video.previousFrameTimestamp, otherVideo.previousFrameTimestamp);
        break;
    }
    case Class::Plain:
    case Class::Data:
        break;
    }
}

void CRTP_Media_Channel::CopyAddressesFrom(const CRTP_Media_Channel& channel) {
    std::lock_guard texts(m_textLock);
    sourceAddress = channel.sourceAddress;
    sourcePort = channel.sourcePort;
    sourceKey = channel.sourceKey;
    destAddress = channel.destAddress;
    destPort = channel.destPort;
    mediaAddress = channel.mediaAddress;
    mediaPort = channel.mediaPort;
    sourceMAC = channel.sourceMAC;
    destMAC = channel.destMAC;
    ownerCall = channel.ownerCall;
}

CMetric& CRTP_Media_Channel::MakeDuplicateDestination() {
    if (!m_duplicateDestination)
        m_duplicateDestination = std::make_unique<CMetric>();
    return *m_duplicateDestination;
}

CClock_Time CRTP_Media_Channel::GetDuration() const {
    CClock_Time duration = lastPacketTime;
    duration.Subtract(startTime);
    return duration;
}

void CRTP_Media_Channel::Set_Stop(int flag) {
    // A call stream's loss goes to the process-wide total once, whichever stop comes first and
    // however often the stream is stopped; the series are fed only when the stream stops.
    const int was = m_stopped.exchange(flag, std::memory_order_relaxed);
    if (rogue == 0 && lostPackets > 0 && !m_lostCounted.exchange(true))
        g_LostPackets.fetch_add(lostPackets, std::memory_order_relaxed);
    if (was != 0 || flag == 0)
        return;
    MediaStopSeries& series = GetMediaStopSeries();
    if (flag != 0 && kind == MEDIA_KIND_AUDIO) {
        if (jitter.GetCount() > 3) {
            series.allJitter.AddSample(jitter.GetLast(), lastPacketTime, 0);
            series.audioJitter.AddSample(jitter.GetLast(), lastPacketTime, 0);
        }
        VQmonStreamMetrics metrics{};
        if (voiceQuality.GetQOSInfo(metrics) && voiceQuality.ListeningRFactor().GetCount() > 3) {
            const std::pair<CMetric*, std::pair<CMetric*, double>> quality[] = {
                {&series.listeningRPercent, {&voiceQuality.ListeningRFactor(), perfectListeningR}},
                {&series.listeningMosPercent, {&voiceQuality.ListeningMOS(), perfectListeningMos}},
                {&series.conversationalRPercent,
                 {&voiceQuality.ConversationalRFactor(), perfectConversationalR}},
                {&series.conversationalMosPercent,
                 {&voiceQuality.ConversationalMOS(), perfectConversationalMos}},
            };
            for (const auto& [target, source] : quality) {
                // A codec without best values gives no percentage rather than a division by 0.
                if (source.second <= 0)
                    continue;
                const double percent =
                    std::min(100.0, source.first->GetLast() / source.second * 100);
                target->AddSample(percent, lastPacketTime, 0);
            }
        }
    } else if (flag != 0 && kind == MEDIA_KIND_VIDEO) {
        if (jitter.GetCount() > 3) {
            series.allJitter.AddSample(jitter.GetLast(), lastPacketTime, 0);
            series.videoJitter.AddSample(jitter.GetLast(), lastPacketTime, 0);
        }
    }
}

CRTP_Audio_Media_Channel::CRTP_Audio_Media_Channel() : CRTP_Media_Channel(Class::Audio) {}

CRTP_Audio_Media_Channel::~CRTP_Audio_Media_Channel() {
    delete m_dtmf.load(std::memory_order_relaxed);
    CloseCaptureFile();
}

const std::string& CRTP_Audio_Media_Channel::GetDTMFDigits() const {
    static const std::string kNone;
    const DtmfRecord* dtmf = Dtmf();
    return dtmf != nullptr ? dtmf->digits : kNone;
}

size_t CRTP_Audio_Media_Channel::GetDTMFEventCount() const {
    const DtmfRecord* dtmf = Dtmf();
    return dtmf != nullptr ? dtmf->events.size() : 0;
}

const std::list<std::shared_ptr<CDTMFEvent>>& CRTP_Audio_Media_Channel::GetDTMFEvents() const {
    static const std::list<std::shared_ptr<CDTMFEvent>> kNone;
    const DtmfRecord* dtmf = Dtmf();
    return dtmf != nullptr ? dtmf->events : kNone;
}

int64_t CRTP_Audio_Media_Channel::GetLastDTMFTimestamp() const {
    const DtmfRecord* dtmf = Dtmf();
    return dtmf != nullptr ? dtmf->lastTimestamp : -1;
}

CRTP_Video_Media_Channel::CRTP_Video_Media_Channel() : CRTP_Media_Channel(Class::Video) {}

CRTP_Video_Media_Channel::~CRTP_Video_Media_Channel() {
    CloseCaptureFile();
}

CRTP_Data_Media_Channel::CRTP_Data_Media_Channel() : CRTP_Media_Channel(Class::Data) {}

CRTP_Data_Media_Channel::~CRTP_Data_Media_Channel() {
    CloseCaptureFile();
}
