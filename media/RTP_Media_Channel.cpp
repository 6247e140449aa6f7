#include "media/RTP_Media_Channel.h"

#include "core/Statistics.h"
#include "media/AlarmThresholds.h"
#include "media/RTP_Duplicate_Channel_List.h"

#include <algorithm>
#include <cstdio>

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
