// The timers that end a call when its traffic stalls (set-up, idle and teardown), and those
// that raise the one-way audio and video alerts and alarms.

#include "calls/CallMedia.h"
#include "calls/DataConnection.h"
#include "calls/DataConnectionList.h"
#include "calls/VoIPCall.h"
#include "capture/LayerReports.h"
#include "core/Configuration.h"
#include "core/InstanceCounters.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "platform/StrFormat.h"

#include <cerrno>
#include <cstdint>

namespace {

constexpr std::chrono::milliseconds kCallbackLockWait{250};

unsigned CallTag(const CVoIPCall* call) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(call));
}

// A callback may run after the call ended or after the view dropped it: then it must not touch
// the call at all.
bool StillAlive(const std::shared_ptr<CVoIPCall>& call) {
    if (!call || call->IsComplete())
        return false;
    return IsQuietReporting() || ActiveConnectionList().Contains(call.get());
}

void CountTimeout(const CVoIPCall& call) {
    if (call.GetProtocol() == PROTOCOL_SIP)
        g_TotalSipTimeouts.fetch_add(1, std::memory_order_relaxed);
    else if (call.GetProtocol() == PROTOCOL_H323)
        g_TotalH323Timeouts.fetch_add(1, std::memory_order_relaxed);
}

// Runs `end` under the call's timer lock. In quiet mode the lock is let go first: the quiet
// path ends the call without the view, whose work would otherwise wait on the same lock.
template <typename End>
void EndUnderTimerLock(CVoIPCall& call, const char* lockFailure, End end) {
    std::unique_lock lock(call.GetTimerLock(), kCallbackLockWait);
    if (!lock.owns_lock()) {
        LogError(lockFailure, CallTag(&call));
        return;
    }
    // The lock may have been waited for while the analyzer ended the call.
    if (call.IsComplete())
        return;
    if (IsQuietReporting())
        lock.unlock();
    end();
}

// The idle-timeout end of a call: only SIP and H.323 calls are ended by idleness.
void EndIdleCall(CVoIPCall& call, const char* sipText, const char* h323Text) {
    if (call.GetProtocol() == PROTOCOL_SIP) {
        g_TotalSipTimeouts.fetch_add(1, std::memory_order_relaxed);
        LogDebug(sipText, CallTag(&call));
    } else if (call.GetProtocol() == PROTOCOL_H323) {
        g_TotalH323Timeouts.fetch_add(1, std::memory_order_relaxed);
        LogDebug(h323Text, CallTag(&call));
    } else {
        return;
    }
    call.CallFailed(18, "Call Idle Timeout", CClock_Time());
}

std::chrono::milliseconds SecondsToMs(int seconds) {
    return std::chrono::milliseconds(int64_t{seconds} * 1000);
}

// A threshold's whole seconds as a due time; a value that no timer can wait for (negative, not
// a number, beyond a day) waits a day rather than overflowing.
std::chrono::milliseconds ThresholdToMs(double seconds) {
    constexpr double kLongest = 86400.0;
    if (!(seconds >= 0.0))
        return std::chrono::milliseconds(0);
    if (seconds > kLongest)
        seconds = kLongest;
    return std::chrono::milliseconds(static_cast<int64_t>(seconds) * 1000);
}

enum class OneWayLevel { Alert, Alarm };

// One medium flowed in one direction only for as long as a threshold: the series of that medium
// gets a sample just past the threshold, named after the silent party. Traffic in both
// directions, or in none, feeds nothing.
void FeedOneWay(CVoIPCall& call, OneWayMedium medium, OneWayLevel level) {
    CCallMedia* media = call.GetMedia();
    if (media == nullptr)
        return;
    const OneWayTraffic traffic = media->GetOneWayTraffic(medium);
    const char* format = medium == OneWayMedium::Audio
                             ? "Bi-Directional Audio was not detected (from %s to %s)."
                             : "Bi-Directional Video was not detected (from %s to %s).";
    const double value =
        (level == OneWayLevel::Alert ? traffic.alertThreshold : traffic.alarmThreshold) + 1.0;
    const std::string& source = call.GetSourceAddress();
    const std::string& dest = call.GetDestAddress();
    if (traffic.sourcePackets != 0 && traffic.destPackets == 0) {
        media->AddOneWaySample(medium, StrFormat(format, dest.c_str(), source.c_str()),
                               call.GetDestName(), value, traffic.sourceLastPacket, traffic.check);
    } else if (traffic.sourcePackets == 0 && traffic.destPackets != 0) {
        media->AddOneWaySample(medium, StrFormat(format, source.c_str(), dest.c_str()),
                               call.GetSourceName(), value, traffic.destLastPacket, traffic.check);
    }
}

} // namespace

int CDataConnection::ArmTimer(TimerSlot slot, std::chrono::milliseconds due,
                              std::chrono::milliseconds period,
                              const std::shared_ptr<CVoIPCall>& call,
                              void (*event)(const std::shared_ptr<CVoIPCall>&),
                              const char* failureText) {
    BumpCounter(InstanceCounter::DataConnectionTimersCreated);
    TimerQueue* queue = GetTimerQueue();
    TimerQueue::TimerId timer = TimerQueue::kNoTimer;
    if (queue != nullptr && call) {
        // A replaced handle would otherwise keep firing with nobody left to delete it.
        if (m_timers[slot] != TimerQueue::kNoTimer) {
            queue->CancelNoWait(m_timers[slot]);
            BumpCounter(InstanceCounter::DataConnectionTimersDeleted);
        }
        std::weak_ptr<CVoIPCall> weak = call;
        timer = queue->CreateTimer(due, period, [weak, event] {
            if (auto held = weak.lock())
                event(held);
        });
    }
    m_timers[slot] = timer;
    if (timer == TimerQueue::kNoTimer)
        LogError(failureText, queue == nullptr ? -1 : EINVAL);
    return 1;
}

int CDataConnection::CreateStartupTimer(const std::shared_ptr<CVoIPCall>& call) {
    return ArmTimer(TIMER_STARTUP, SecondsToMs(Configuration.GetCallStartupTimeout()),
                    std::chrono::milliseconds(0), call, &StartupTimeoutEvent,
                    "CDataConnection: Error creating Call startup timer event(Error code = %d).");
}

int CDataConnection::CreateIdleTimerBoth(const std::shared_ptr<CVoIPCall>& call) {
    const int seconds = Configuration.GetCallIdleTimeoutBoth();
    if (seconds == 0)
        return 1;
    idleSnapshot = m_traffic.ipDatagrams;
    return ArmTimer(TIMER_IDLE_BOTH, SecondsToMs(seconds), SecondsToMs(seconds), call,
                    &IdleTimeoutEventBoth,
                    "CDataConnection: Error creating Call idle timer event(Error code = %d).");
}

int CDataConnection::CreateIdleTimerEither(const std::shared_ptr<CVoIPCall>& call) {
    const int seconds = Configuration.GetCallIdleTimeoutEither();
    if (seconds == 0)
        return 1;
    if (call) {
        call->Counter(CVoIPCall::COUNT_SOURCE_SNAPSHOT) =
            call->Counter(CVoIPCall::COUNT_SOURCE_PACKETS);
        call->Counter(CVoIPCall::COUNT_DEST_SNAPSHOT) =
            call->Counter(CVoIPCall::COUNT_DEST_PACKETS);
    }
    return ArmTimer(TIMER_IDLE_EITHER, SecondsToMs(seconds), SecondsToMs(seconds), call,
                    &IdleTimeoutEventEither,
                    "CDataConnection: Error creating Call idle timer event(Error code = %d).");
}

int CDataConnection::CreateShutdownTimer(const std::shared_ptr<CVoIPCall>& call) {
    return ArmTimer(TIMER_SHUTDOWN, SecondsToMs(Configuration.GetCallShutdownTimeout()),
                    std::chrono::milliseconds(0), call, &ShutdownTimeoutEvent,
                    "CDataConnection: Error creating Call Shutdown timer event(Error code = %d).");
}

int CDataConnection::CreateBidirectionalAudioTimers(const std::shared_ptr<CVoIPCall>& call) {
    const char* failure =
        "CVoIPCall: Error creating Call bidirectional audio timer event(Error code = %d).";
    if (!call || call->GetMedia() == nullptr)
        return 1;
    const OneWayTraffic settings = call->GetMedia()->GetOneWayTraffic(OneWayMedium::Audio);
    ArmTimer(TIMER_AUDIO_ALERT, ThresholdToMs(settings.alertThreshold),
             std::chrono::milliseconds(0), call, &BidirectionalAudioAlertEvent, failure);
    return ArmTimer(TIMER_AUDIO_ALARM, ThresholdToMs(settings.alarmThreshold),
                    std::chrono::milliseconds(0), call, &BidirectionalAudioAlarmEvent, failure);
}

int CDataConnection::CreateBidirectionalVideoTimers(const std::shared_ptr<CVoIPCall>& call) {
    const char* failure =
        "CVoIPCall: Error creating Call bidirectional Video timer event(Error code = %d).";
    if (!call || call->GetMedia() == nullptr)
        return 1;
    const OneWayTraffic settings = call->GetMedia()->GetOneWayTraffic(OneWayMedium::Video);
    ArmTimer(TIMER_VIDEO_ALERT, ThresholdToMs(settings.alertThreshold),
             std::chrono::milliseconds(0), call, &BidirectionalVideoAlertEvent, failure);
    return ArmTimer(TIMER_VIDEO_ALARM, ThresholdToMs(settings.alarmThreshold),
                    std::chrono::milliseconds(0), call, &BidirectionalVideoAlarmEvent, failure);
}

void CDataConnection::DeleteTimers() {
    TimerQueue* queue = GetTimerQueue();
    if (queue == nullptr)
        return;
    for (auto& timer : m_timers) {
        if (timer == TimerQueue::kNoTimer)
            continue;
        queue->CancelNoWait(timer);
        timer = TimerQueue::kNoTimer;
        BumpCounter(InstanceCounter::DataConnectionTimersDeleted);
    }
}

void CDataConnection::StartupTimeoutEvent(const std::shared_ptr<CVoIPCall>& call) {
    if (!StillAlive(call))
        return;
    EndUnderTimerLock(
        *call, "StartupTimeoutEvent: Couldn't aquire lock for connection timer for Call %08x", [&] {
            CountTimeout(*call);
            call->CallFailed(17, "Call Startup Timeout", CClock_Time());
        });
}

void CDataConnection::ShutdownTimeoutEvent(const std::shared_ptr<CVoIPCall>& call) {
    if (!StillAlive(call))
        return;
    EndUnderTimerLock(
        *call, "ShutdownTimeoutEvent: Couldn't aquire lock for call timer for Call %08x", [&] {
            CountTimeout(*call);
            call->CallFailed(19, "Call Shutdown Timeout", CClock_Time());
        });
}

void CDataConnection::IdleTimeoutEventBoth(const std::shared_ptr<CVoIPCall>& call) {
    if (!StillAlive(call))
        return;
    EndUnderTimerLock(
        *call, "IdleTimeoutEventBoth: Couldn't aquire lock for call timer for Call %08x", [&] {
            const uint64_t packets = call->GetTraffic().ipDatagrams;
            if (packets != call->idleSnapshot) {
                call->idleSnapshot = packets;
                return;
            }
            EndIdleCall(*call, "IdleTimeoutEventBoth: Idle Timeout For SIP Call %08x",
                        "IdleTimeoutEventBoth: Idle Timeout For H.323 Call %08x");
        });
}

void CDataConnection::IdleTimeoutEventEither(const std::shared_ptr<CVoIPCall>& call) {
    if (!StillAlive(call))
        return;
    EndUnderTimerLock(
        *call, "IdleTimeoutEventEither: Couldn't aquire lock for call timer for Call %08x", [&] {
            const uint64_t source = call->Counter(CVoIPCall::COUNT_SOURCE_PACKETS);
            const uint64_t dest = call->Counter(CVoIPCall::COUNT_DEST_PACKETS);
            uint64_t& sourceSnapshot = call->Counter(CVoIPCall::COUNT_SOURCE_SNAPSHOT);
            uint64_t& destSnapshot = call->Counter(CVoIPCall::COUNT_DEST_SNAPSHOT);
            // A direction that never carried anything is not idle on that account: only one
            // that had traffic and stopped is.
            const bool idle =
                (source != 0 && source == sourceSnapshot) || (dest != 0 && dest == destSnapshot);
            if (!idle) {
                sourceSnapshot = source;
                destSnapshot = dest;
                return;
            }
            EndIdleCall(*call, "IdleTimeoutEventEither: Idle Timeout For SIP Call %08x",
                        "IdleTimeoutEventEither: Idle Timeout For H.323 Call %08x");
        });
}

void CDataConnection::BidirectionalAudioAlertEvent(const std::shared_ptr<CVoIPCall>& call) {
    if (StillAlive(call))
        FeedOneWay(*call, OneWayMedium::Audio, OneWayLevel::Alert);
}

void CDataConnection::BidirectionalAudioAlarmEvent(const std::shared_ptr<CVoIPCall>& call) {
    if (StillAlive(call))
        FeedOneWay(*call, OneWayMedium::Audio, OneWayLevel::Alarm);
}

void CDataConnection::BidirectionalVideoAlertEvent(const std::shared_ptr<CVoIPCall>& call) {
    if (StillAlive(call))
        FeedOneWay(*call, OneWayMedium::Video, OneWayLevel::Alert);
}

void CDataConnection::BidirectionalVideoAlarmEvent(const std::shared_ptr<CVoIPCall>& call) {
    if (StillAlive(call))
        FeedOneWay(*call, OneWayMedium::Video, OneWayLevel::Alarm);
}
