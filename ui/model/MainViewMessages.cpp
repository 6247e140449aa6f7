#include "ui/model/MainViewMessages.h"

#include "calls/DataConnectionList.h"
#include "calls/Endpoint.h"
#include "calls/SipCall.h"
#include "core/Log.h"
#include "core/ViewMessages.h"
#include "media/AlertAlarm.h"
#include "media/RTP_Media_Channel.h"
#include "media/RTP_Media_Channel_List.h"
#include "ui/model/DisplayListIds.h"
#include "ui/model/DisplayLists.h"
#include "ui/model/ListIds.h"

namespace {

template <class T, class Operation>
std::optional<int> WithObject(const ViewMessage& message, Operation operation) {
    const std::shared_ptr<T> object = message.Object<T>();
    if (!object)
        return std::nullopt;
    return operation(object);
}

} // namespace

std::optional<int> CMainViewMessages::Handle(const ViewMessage& message) {
    CDisplayLists& lists = m_lists;
    // Alerts and alarms are let go whether or not a run is on.
    switch (message.id) {
    case UM_DELETE_ALERT:
        return WithObject<CAlertAlarm>(message, [&](auto& o) { return lists.DeleteAlert(o); });
    case UM_DELETE_ALARM:
        return WithObject<CAlertAlarm>(message, [&](auto& o) { return lists.DeleteAlarm(o); });
    case UM_CLEAR_REGISTRATION:
        return ClearRegistration(message);
    default:
        break;
    }
    if (m_stopped)
        return std::nullopt;
    switch (message.id) {
    case UM_ADD_CALL:
        return WithObject<CVoIPCall>(message, [&](auto& o) { return lists.AddCall(o); });
    case UM_UPDATE_CALL:
        return WithObject<CVoIPCall>(message, [&](auto& o) { return lists.UpdateCall(o); });
    case UM_CALL_SUCCESS:
        return WithObject<CVoIPCall>(message, [&](auto& o) { return lists.CallComplete(o); });
    case UM_CALL_ERROR:
        return CallError(message);
    case UM_DELETE_CALL:
        return WithObject<CVoIPCall>(message, [&](auto& o) {
            const int result = lists.DeleteCall(o);
            LogTrace("UM_DELETE_CALL: DeleteCall returned %s", result ? "TRUE" : "FALSE");
            return result;
        });
    case UM_ADD_REGISTRATION:
        return WithObject<CVoIPCall>(message, [&](auto& o) { return lists.AddRegistration(o); });
    case UM_UPDATE_REGISTRATION:
        return UpdateRegistration(message);
    case UM_REGISTRATION_COMPLETE:
        return WithObject<CVoIPCall>(message,
                                     [&](auto& o) { return lists.RegistrationComplete(o); });
    case UM_REGISTRATION_ERROR:
        return RegistrationError(message);
    case UM_DELETE_REGISTRATION:
        return WithObject<CVoIPCall>(message, [&](auto& o) { return lists.DeleteRegistration(o); });
    case UM_DELETE_WATCH:
        return WithObject<CVoIPCall>(message, [&](auto& o) { return lists.DeleteWatch(o); });
    case UM_DELETE_ERROR:
        return WithObject<CVoIPCall>(message, [&](auto& o) { return lists.DeleteError(o); });
    case UM_ADD_ALERT:
        return WithObject<CAlertAlarm>(message, [&](auto& o) { return lists.AddAlert(o); });
    case UM_ADD_ALARM:
        return WithObject<CAlertAlarm>(message, [&](auto& o) { return lists.AddAlarm(o); });
    case UM_ADD_ENDPOINT:
        return WithObject<CEndpoint>(message, [&](auto& o) { return lists.AddEndpoint(o); });
    case UM_DELETE_ENDPOINT:
        return WithObject<CEndpoint>(message, [&](auto& o) { return lists.DeleteEndpoint(o); });
    case UM_ADD_ROGUE_AUDIO:
        return WithObject<CRTP_Media_Channel>(message,
                                              [&](auto& o) { return lists.AddRogueAudio(o); });
    case UM_ADD_ROGUE_VIDEO:
        return WithObject<CRTP_Media_Channel>(message,
                                              [&](auto& o) { return lists.AddRogueVideo(o); });
    case UM_REMOVE_ROGUE_CHANNEL:
        RemoveRogueChannel(message);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<int> CMainViewMessages::CallError(const ViewMessage& message) {
    const std::shared_ptr<CVoIPCall> call = message.Object<CVoIPCall>();
    if (call && ActiveConnectionList().Contains(call.get())) {
        if (call->GetErrors().empty())
            return 0;
        return m_lists.CallError(call, static_cast<int>(message.wParam), call->GetLastError());
    }
    if (const auto* sip = dynamic_cast<const CSipCall*>(call.get()))
        LogWarning("UM_CALL_ERROR: SIP call.  Last Response: %s %d %s",
                   sip->GetLastResponseMethodName().c_str(), sip->GetLastResponseCode(),
                   sip->GetLastResponseReason().c_str());
    LogWarning("UM_CALL_ERROR: Can't Find Call %08x In ActiveList.", ObjectId(call.get()));
    return std::nullopt;
}

std::optional<int> CMainViewMessages::RegistrationError(const ViewMessage& message) {
    const std::shared_ptr<CVoIPCall> registration = message.Object<CVoIPCall>();
    if (registration && RegistrationConnectionList().Contains(registration.get())) {
        if (registration->GetErrors().empty())
            return 0;
        return m_lists.RegistrationError(registration, static_cast<int>(message.wParam),
                                         registration->GetLastError());
    }
    LogWarning("UM_REGISTRATION_ERROR: Can't Find Call %08x In ActiveList.",
               ObjectId(registration.get()));
    return std::nullopt;
}

std::optional<int> CMainViewMessages::UpdateRegistration(const ViewMessage& message) {
    const std::shared_ptr<CVoIPCall> registration = message.Object<CVoIPCall>();
    if (!registration)
        return std::nullopt;
    m_lists.UpdateRegistration(registration);
    if (m_lists.IsSelected(kRegistrationList, registration.get()) && m_registrationShown)
        m_registrationShown(false);
    return 1;
}

std::optional<int> CMainViewMessages::ClearRegistration(const ViewMessage& message) {
    const std::shared_ptr<CVoIPCall> registration = message.Object<CVoIPCall>();
    if (!registration)
        return std::nullopt;
    if (!m_lists.IsListed(kRegistrationList, registration.get()))
        LogWarning("MainView:WindowProc:Clear Registration - Unable To Find Registration %08X In "
                   "Display",
                   ObjectId(registration.get()));
    else if (m_lists.IsSelected(kRegistrationList, registration.get()) && m_registrationShown)
        m_registrationShown(true);
    return std::nullopt;
}

std::optional<int> CMainViewMessages::RemoveRogueChannel(const ViewMessage& message) {
    const std::shared_ptr<CRTP_Media_Channel> channel = message.Object<CRTP_Media_Channel>();
    if (!channel)
        return std::nullopt;
    CRTP_Media_Channel_List& rogues = RogueChannelList();
    if (!rogues.Lock())
        return std::nullopt;
    // The analyzer may have taken the stream off the list already before it posted; the row
    // goes either way, or it would stay on the screen for good.
    const bool listed = rogues.Contains(*channel) != 0;
    if (listed) {
        if (const TimerQueue::TimerId timer = channel->GetRogueTimer();
            timer != TimerQueue::kNoTimer) {
            if (TimerQueue* queue = CDataConnection::GetTimerQueue())
                queue->CancelNoWait(timer);
            channel->SetRogueTimer(TimerQueue::kNoTimer);
        }
        rogues.Remove(*channel, channel->mediaAddress, channel->mediaPort, channel->destAddress,
                      channel->destPort);
    }
    int removed = 0;
    switch (channel->GetClass()) {
    case CRTP_Media_Channel::Class::Audio:
        removed = m_lists.RemoveRogueAudio(channel);
        if (!removed && listed)
            LogDebug("UM_REMOVE_ROGUE_CHANNEL: Did Not Remove Audio Channel From Screen");
        break;
    case CRTP_Media_Channel::Class::Video:
        removed = m_lists.RemoveRogueVideo(channel);
        if (!removed && listed)
            LogDebug("UM_REMOVE_ROGUE_CHANNEL: Did Not Remove Video Channel From Screen");
        break;
    default:
        if (listed)
            LogDebug("UM_REMOVE_ROGUE_CHANNEL: Unknown Channel");
        break;
    }
    if (!listed && !removed)
        LogWarning("UM_REMOVE_ROGUE_CHANNEL : Can't Find Rogue Media Stream (%08X) In Rogue List - "
                   "Abandoning",
                   ObjectId(channel.get()));
    rogues.Unlock();
    return std::nullopt;
}
