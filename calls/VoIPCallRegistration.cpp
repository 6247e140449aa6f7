// The registration events of a call object that stands for a registration.

#include "calls/VoIPCall.h"
#include "core/Log.h"
#include "core/ViewMessages.h"

void CVoIPCall::Register(CClock_Time time) {
    SetStartTimeSeconds(TimeOrNow(time));
    m_registered = 1;
    m_isRegistration = 1;
    m_registrationTime = time.GetSeconds();
    SetState(STATE_REGISTERING);
    Post(UM_ADD_REGISTRATION);
}

void CVoIPCall::UpdateRegistration(CClock_Time time) {
    if (!IsReplay() && !IsQuiet()) {
        std::unique_lock lock(GetTimerLock(), kTimerLockTimeout);
        if (lock.owns_lock()) {
            TimerQueue* queue = GetTimerQueue();
            if (GetDisplayTimer() != TimerQueue::kNoTimer && queue != nullptr)
                queue->Cancel(GetDisplayTimer());
            SetDisplayTimer(TimerQueue::kNoTimer);
            if (m_registrationTTL != 0) {
                DetachSoleFlows();
                ArmRegistrationTimer();
            } else {
                LogWarning("VoIPCall::UpdateRegistration: Function called when Registration TTL "
                           "was zero. No Registration Timeout Set!");
            }
        }
    }
    SetState(STATE_REGISTERED);
    m_registered = 1;
    m_registrationTime = time.GetSeconds();
    Post(UM_UPDATE_REGISTRATION);
}

void CVoIPCall::ArmRegistrationTimer() {
    TimerQueue* queue = GetTimerQueue();
    std::weak_ptr<CDataConnection> weak = weak_from_this();
    TimerQueue::TimerId timer = TimerQueue::kNoTimer;
    if (queue != nullptr && !weak.expired()) {
        timer = queue->CreateTimer(std::chrono::milliseconds(int64_t{m_registrationTTL} * 1000),
                                   std::chrono::milliseconds(0), [weak] {
                                       // A registration already freed has nothing to expire.
                                       if (auto held = weak.lock())
                                           static_cast<CVoIPCall&>(*held).RegistrationTimeout();
                                   });
    }
    if (timer == TimerQueue::kNoTimer) {
        LogError("VoIPCall::UpdateRegistration: Error creating Registration TTL timer "
                 "event(Error code = %d).",
                 queue == nullptr ? -1 : 0);
        return;
    }
    SetDisplayTimer(timer);
}

void CVoIPCall::RegistrationTimeout() {
    std::unique_lock lock(GetTimerLock(), std::chrono::milliseconds(250));
    if (!lock.owns_lock()) {
        LogWarning("RegistrationTimeoutEvent: Couldn't aquire lock for connection timer.");
        return;
    }
    // An expiry that raced with the registration's own end has nothing left to expire.
    if (!m_registered || IsComplete())
        return;
    SetState(STATE_ERROR);
    RegistrationError(9, "Registration Expired", CClock_Time());
}

void CVoIPCall::DeleteRegistrationTimer() {
    TimerQueue* queue = GetTimerQueue();
    if (GetDisplayTimer() != TimerQueue::kNoTimer && queue != nullptr)
        queue->CancelNoWait(GetDisplayTimer());
    SetDisplayTimer(TimerQueue::kNoTimer);
}

void CVoIPCall::Unregister(CClock_Time time) {
    SetEndTimeFrom(time);
    SetState(STATE_UNREGISTERED);
    if (m_registrationTTL != 0)
        DeleteRegistrationTimer();
    m_registered = 0;
    m_registrationTTL = 0;
    UpdateQualityMetrics(1);
    Post(UM_REGISTRATION_COMPLETE);
}

void CVoIPCall::RegistrationError(int code, const std::string& text, CClock_Time time) {
    SetEndTimeFrom(time);
    SetErrorFlag(1);
    SetState(STATE_ERROR);
    AddError(text);
    SetErrorCode(code);
    if (m_registrationTTL != 0)
        DeleteRegistrationTimer();
    m_registered = 0;
    m_registrationTTL = 0;
    UpdateQualityMetrics(1);
    Post(UM_REGISTRATION_ERROR, code);
}
