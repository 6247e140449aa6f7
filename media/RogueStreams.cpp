#include "media/RogueStreams.h"

#include "calls/DataConnection.h"
#include "capture/APO.h"
#include "capture/LayerReports.h"
#include "core/Configuration.h"
#include "core/InstanceCounters.h"
#include "core/LimitRefusals.h"
#include "core/Log.h"
#include "core/TrafficLog.h"
#include "core/ViewMessages.h"
#include "media/FinishedStream.h"
#include "media/RTPAnalyzer.h"
#include "media/RTPFraming.h"
#include "media/RTP_Media_Channel.h"
#include "media/RTP_Media_Channel_List.h"
#include "platform/MessageBus.h"

#include <chrono>
#include <optional>
#include <vector>

namespace {

constexpr std::chrono::milliseconds kCheckInterval{10000};
constexpr int64_t kCheckIntervalUs = 10'000'000;
constexpr int kLowestPort = 1024;

unsigned StreamId(const void* object) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(object));
}

void CountNotAnalysed(int64_t payloadSize) {
    RtpAnalyzerCounters& counters = RtpCounters();
    counters.notAnalysedPackets.fetch_add(1, std::memory_order_relaxed);
    counters.notAnalysedBytes.fetch_add(payloadSize, std::memory_order_relaxed);
}

// A new stream of the class and kind that the payload type asks for (a payload type is below
// 128, so the codec classes name the static audio and video types), or null when the options
// refuse it (the refusal is counted and logged here).
std::shared_ptr<CRTP_Media_Channel> MakeRogueStream(uint8_t payloadType, int64_t payloadSize,
                                                    const CClock_Time& time) {
    const bool audio = Configuration.AnalyzeRogueAudio();
    const bool video = Configuration.AnalyzeRogueVideo();
    std::shared_ptr<CRTP_Media_Channel> stream;
    const char* refusal = nullptr;
    if (IsAudioCodec(payloadType)) {
        if (audio) {
            stream = std::make_shared<CRTP_Audio_Media_Channel>();
            stream->kind = MEDIA_KIND_AUDIO;
        } else {
            refusal = "RTP_Analyzer: returning FALSE - Configuration.AnalyzeRogueAudio() == FALSE";
        }
    } else if (IsVideoCodec(payloadType)) {
        if (video) {
            stream = std::make_shared<CRTP_Video_Media_Channel>();
            stream->kind = MEDIA_KIND_VIDEO;
        } else {
            refusal = "RTP_Analyzer: returning FALSE - Configuration.AnalyzeRogueVideo() == FALSE";
        }
    } else if (IsDynamicCodec(payloadType)) {
        if (audio && video) {
            stream = std::make_shared<CRTP_Audio_Media_Channel>();
            stream->kind = MEDIA_KIND_ROGUE_DYNAMIC;
        } else {
            refusal = "RTP_Analyzer: returning FALSE - Configuration.AnalyzeRogueAudio() == FALSE "
                      "or Configuration.AnalyzeRogueVideo() == FALSE and Payload type between 96 "
                      "& 127";
        }
    } else {
        RtpCounters().roguePayloadsRefused.fetch_add(1, std::memory_order_relaxed);
        CountNotAnalysed(payloadSize);
        LogTrafficError(TrafficLine::RogueRefused, time,
                        "RTP_Analyzer: returning FALSE - Rogue payload %d", payloadType);
        return nullptr;
    }
    if (!stream) {
        CountNotAnalysed(payloadSize);
        LogTrafficError(TrafficLine::RogueRefused, time, "%s", refusal);
    }
    return stream;
}

// A listed stream that may take the datagram, or null (refused, logged where the refusal says
// something).
std::shared_ptr<CRTP_Media_Channel> UseListedStream(std::shared_ptr<CRTP_Media_Channel> stream,
                                                    const CClock_Time& time) {
    if (stream->ownerCall != nullptr)
        return nullptr;
    if (stream->Get_Stop() != 0) {
        LogTrafficError(
            TrafficLine::RogueRefused, time,
            "RTP_Analyzer: returning FALSE - Current_RTP_Media_Channel->Get_Stop() == TRUE");
        return nullptr;
    }
    switch (stream->kind) {
    case MEDIA_KIND_AUDIO:
    case MEDIA_KIND_ROGUE_DYNAMIC:
    case MEDIA_KIND_VIDEO:
        return stream;
    default:
        stream->Set_Stop(1);
        LogTrafficError(TrafficLine::RogueRefused, time,
                        "RTP_Analyzer: returning FALSE - Rogue stream, Set_Stop to TRUE");
        return nullptr;
    }
}

void StartInactivityCheck(const std::shared_ptr<CRTP_Media_Channel>& stream, int64_t time) {
    stream->inactivitySnapshot = 1;
    stream->rogueCheckDue = time + kCheckIntervalUs;
    if (Configuration.IsReplayMode())
        return;
    TimerQueue* queue = CDataConnection::GetTimerQueue();
    if (queue == nullptr)
        return;
    std::weak_ptr<CRTP_Media_Channel> weak = stream;
    stream->SetRogueTimer(queue->CreateTimer(kCheckInterval, kCheckInterval,
                                             [weak] { RogueStreamTimerEvent(weak); }));
}

// One inactivity check of a listed stream, under the list's lock.
void CheckActivity(const std::shared_ptr<CRTP_Media_Channel>& stream) {
    if (stream->packets != stream->inactivitySnapshot) {
        stream->inactivitySnapshot = stream->packets;
        return;
    }
    stream->Set_Stop(1);
    stream->voiceQuality.CloseQOS();
    LogTrafficDebug(TrafficLine::RogueChange, CClock_Time(),
                    "RTP Analyzer Callback : Delete An Inactive Rogue Media Stream From %s:%d To "
                    "%s:%d (%08X)",
                    stream->mediaAddress.c_str(), stream->mediaPort, stream->destAddress.c_str(),
                    stream->destPort, StreamId(stream.get()));
    RemoveRogueStream(stream);
}

// A listed stream of the same four addresses that measured another SSRC: a source of its own,
// whose packets must not continue the other's counts and sequence space.
bool IsAnotherSource(const CRTP_Media_Channel& stream, uint32_t ssrc) {
    return stream.packets != 0 && stream.ssrc != ssrc;
}

// Another SSRC of the addresses that has been silent for as long as an SSRC may be while the
// others speak: it has ended (a relay that switched SSRC for good).
bool HasEnded(const CRTP_Media_Channel& stream, const CClock_Time& time) {
    return time.GetTime() - stream.lastPacketTime.GetTime() >= kSsrcSilenceUs;
}

// An ended source's stream ends as it stands (its figures stay with whoever holds it, the view
// or a replay's list) and leaves the list.
void CloseForNewSsrc(const std::shared_ptr<CRTP_Media_Channel>& stream, const CClock_Time& time) {
    stream->Set_Stop(1);
    stream->voiceQuality.CloseQOS();
    LogTrafficDebug(TrafficLine::RogueChange, time,
                    "RTP Analyzer : A Rogue Media Stream From %s:%d To %s:%d Changed Its SSRC - "
                    "Closing It (%08X)",
                    stream->mediaAddress.c_str(), stream->mediaPort, stream->destAddress.c_str(),
                    stream->destPort, StreamId(stream.get()));
    RemoveRogueStream(stream);
}

} // namespace

CRogueClaim::CRogueClaim(std::shared_ptr<CRTP_Media_Channel> stream, bool isNew,
                         const CClock_Time& time)
    : m_stream(std::move(stream)), m_new(isNew), m_locked(true), m_time(time) {}

CRogueClaim::CRogueClaim(CRogueClaim&& other) noexcept
    : m_stream(std::move(other.m_stream)), m_new(other.m_new), m_locked(other.m_locked),
      m_time(other.m_time), m_ssrc(other.m_ssrc) {
    other.m_new = false;
    other.m_locked = false;
}

CRogueClaim& CRogueClaim::operator=(CRogueClaim&& other) noexcept {
    if (this == &other)
        return *this;
    m_stream.reset();
    if (m_locked)
        RogueChannelList().Unlock();
    m_stream = std::move(other.m_stream);
    m_new = other.m_new;
    m_locked = other.m_locked;
    m_time = other.m_time;
    m_ssrc = other.m_ssrc;
    other.m_new = false;
    other.m_locked = false;
    return *this;
}

CRogueClaim::~CRogueClaim() {
    // A new stream that the analyzer refused goes away unlisted, with the lock still held so
    // that nobody sees it.
    m_stream.reset();
    if (m_locked)
        RogueChannelList().Unlock();
}

void CRogueClaim::Accept() {
    if (!m_stream || !m_new)
        return;
    m_new = false;
    CRTP_Media_Channel& stream = *m_stream;
    const int added =
        m_ssrc ? RogueChannelList().AddForSsrc(m_stream, stream.mediaAddress, stream.mediaPort,
                                               stream.destAddress, stream.destPort, *m_ssrc)
               : RogueChannelList().Add(m_stream, stream.mediaAddress, stream.mediaPort,
                                        stream.destAddress, stream.destPort);
    if (added == 0)
        return;
    StartInactivityCheck(m_stream, m_time.GetTime());
    LogTrafficDebug(TrafficLine::RogueChange, m_time,
                    "RTP Analyzer : Added A Rogue Media Stream From %s:%d To %s:%d (%08X)",
                    stream.mediaAddress.c_str(), stream.mediaPort, stream.destAddress.c_str(),
                    stream.destPort, StreamId(m_stream.get()));
}

CRogueClaim ClaimRogueStream(const CAPO& flow, RogueFlowMark& mark, uint8_t payloadType,
                             int64_t payloadSize, uint32_t ssrc, const CClock_Time& time) {
    if (IsQuietReporting())
        return {};
    if (!Configuration.AnalyzeRogueAudio() && !Configuration.AnalyzeRogueVideo())
        return {};
    CRTP_Media_Channel_List& list = RogueChannelList();
    list.Lock();
    std::shared_ptr<CRTP_Media_Channel> listed = mark.stream.lock();
    if (!listed || listed->rogueListed == 0)
        listed = list.Find(flow.GetSourceAddress(), flow.GetSourcePort(), flow.GetDestAddress(),
                           flow.GetDestPort());
    // Each SSRC of the addresses is a stream of its own, listed while it speaks: SSRCs that take
    // turns (a mixer's sources, telephone events beside the voice) each go on as one stream.
    bool forSsrc = false;
    if (listed && IsAnotherSource(*listed, ssrc)) {
        listed = list.FindForSsrc(flow.GetSourceAddress(), flow.GetSourcePort(),
                                  flow.GetDestAddress(), flow.GetDestPort(), ssrc);
        if (!listed) {
            for (const std::shared_ptr<CRTP_Media_Channel>& other :
                 list.FindEvery(flow.GetSourceAddress(), flow.GetSourcePort(),
                                flow.GetDestAddress(), flow.GetDestPort()))
                if (IsAnotherSource(*other, ssrc) && HasEnded(*other, time))
                    CloseForNewSsrc(other, time);
            // A new SSRC is listed under the addresses' key when that is free again.
            forSsrc = list.Find(flow.GetSourceAddress(), flow.GetSourcePort(),
                                flow.GetDestAddress(), flow.GetDestPort()) != nullptr;
        }
    }
    if (listed) {
        std::shared_ptr<CRTP_Media_Channel> stream = UseListedStream(std::move(listed), time);
        if (!stream) {
            list.Unlock();
            return {};
        }
        mark.rogue = true;
        mark.stream = stream;
        return CRogueClaim(std::move(stream), false, time);
    }

    if (list.GetCount() >= static_cast<size_t>(Configuration.GetMaxRogueStreams())) {
        list.Unlock();
        CountLimitRefusal(RefusingLimit::RogueStreams, Configuration.GetMaxRogueStreams(),
                          flow.GetSourceAddress(), flow.GetSourcePort(), flow.GetDestAddress(),
                          flow.GetDestPort());
        return {};
    }
    if (flow.GetSourcePort() < kLowestPort || flow.GetDestPort() < kLowestPort) {
        CountNotAnalysed(payloadSize);
        list.Unlock();
        LogTrafficError(TrafficLine::RogueRefused, time,
                        "RTP_Analyzer: returning FALSE - RogueChannels Low Port src=%d, dst=%d",
                        flow.GetSourcePort(), flow.GetDestPort());
        return {};
    }
    std::shared_ptr<CRTP_Media_Channel> stream = MakeRogueStream(payloadType, payloadSize, time);
    if (!stream) {
        list.Unlock();
        return {};
    }
    BumpCounter(InstanceCounter::RogueChannelsCreated);
    stream->rogue = 1;
    stream->mediaAddress = flow.GetSourceAddress();
    stream->mediaPort = static_cast<uint16_t>(flow.GetSourcePort());
    stream->destAddress = flow.GetDestAddress();
    stream->destPort = static_cast<uint16_t>(flow.GetDestPort());
    mark.rogue = true;
    mark.stream = stream;
    CRogueClaim claim(std::move(stream), true, time);
    claim.m_ssrc = forSsrc ? std::optional<uint32_t>(ssrc) : std::nullopt;
    return claim;
}

int RetireRogueStreamOfCall(const CAPO& flow) {
    CRTP_Media_Channel_List& list = RogueChannelList();
    if (list.GetCount() == 0)
        return 0;
    list.Lock();
    // Every SSRC's stream of the addresses is the call's now.
    const std::vector<std::shared_ptr<CRTP_Media_Channel>> streams = list.FindEvery(
        flow.GetSourceAddress(), flow.GetSourcePort(), flow.GetDestAddress(), flow.GetDestPort());
    for (const std::shared_ptr<CRTP_Media_Channel>& stream : streams) {
        stream->Set_Stop(1);
        stream->voiceQuality.CloseQOS();
        LogInfo("RTP Analyzer : Detected A Rogue Media Stream From %s:%d To %s:%d That Is Now "
                "Part Of A Call - Deleting Rogue (%08X)",
                stream->mediaAddress.c_str(), stream->mediaPort, stream->destAddress.c_str(),
                stream->destPort, StreamId(stream.get()));
        RemoveRogueStream(stream);
    }
    list.Unlock();
    return streams.empty() ? 0 : 1;
}

void RogueStreamTimerEvent(const std::weak_ptr<CRTP_Media_Channel>& weak) {
    const std::shared_ptr<CRTP_Media_Channel> stream = weak.lock();
    if (!stream)
        return;
    CRTP_Media_Channel_List& list = RogueChannelList();
    list.Lock();
    if (list.Contains(*stream) == 0) {
        LogDebug("RTP Analyzer Callback : Can't Find Rogue Media Stream (%08X) In Rogue List - "
                 "Abandoning",
                 StreamId(stream.get()));
    } else if (stream->GetRogueTimer() != TimerQueue::kNoTimer && stream->Get_Stop() == 0) {
        CheckActivity(stream);
    }
    list.Unlock();
}

int64_t rogue_ageing::g_nextLook = 0;

void AgeRogueStreams(const CClock_Time& now) {
    // Only the IP thread calls this. The streams keep their own due times.
    if (!rogue_ageing::IsDue(now))
        return;
    const int64_t time = now.GetTime();
    rogue_ageing::g_nextLook = time + rogue_ageing::kStepUs;
    CRTP_Media_Channel_List& list = RogueChannelList();
    if (list.GetCount() == 0)
        return;
    // A replay has no timers: its streams are all in the file, and a stream that falls silent
    // and speaks again with the same SSRC is one stream. Only a full list makes room.
    if (Configuration.IsReplayMode() &&
        list.GetCount() < static_cast<size_t>(Configuration.GetMaxRogueStreams()))
        return;
    list.Lock();
    for (const std::shared_ptr<CRTP_Media_Channel>& stream : list.Snapshot()) {
        if (stream->GetRogueTimer() != TimerQueue::kNoTimer || stream->Get_Stop() != 0)
            continue;
        // A clock that went back (a new replay) starts the stream's count again.
        if (time < stream->rogueCheckDue - kCheckIntervalUs)
            stream->rogueCheckDue = time + kCheckIntervalUs;
        if (time < stream->rogueCheckDue)
            continue;
        stream->rogueCheckDue += kCheckIntervalUs;
        if (stream->rogueCheckDue <= time)
            stream->rogueCheckDue = time + kCheckIntervalUs;
        CheckActivity(stream);
    }
    list.Unlock();
}

void RemoveRogueStream(const std::shared_ptr<CRTP_Media_Channel>& stream) {
    if (!stream)
        return;
    CRTP_Media_Channel_List& list = RogueChannelList();
    list.Lock();
    if (const TimerQueue::TimerId timer = stream->GetRogueTimer(); timer != TimerQueue::kNoTimer) {
        if (TimerQueue* queue = CDataConnection::GetTimerQueue())
            queue->CancelNoWait(timer);
        stream->SetRogueTimer(TimerQueue::kNoTimer);
    }
    const int removed = list.Contains(*stream) != 0
                            ? list.Remove(*stream, stream->mediaAddress, stream->mediaPort,
                                          stream->destAddress, stream->destPort)
                            : 0;
    list.Unlock();
    if (removed != 0)
        MessageBus::PostViewMessage(UM_REMOVE_ROGUE_CHANNEL, stream);
}
