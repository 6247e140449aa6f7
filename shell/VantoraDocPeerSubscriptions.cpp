// The document's part of subscriptions and notifications: a SUBSCRIBE that a member sends is
// recorded with what its body asks for (thresholds and trap settings for alerts and alarms, a
// call-status mode and depth for call summaries) and ended by Expires 0; the local peer's status
// follows the analysis; the heartbeat check sends each heartbeat subscriber its site summary;
// finished calls and raised alerts and alarms are published to their subscribers.
#include "shell/VantoraDoc.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "media/AlarmThresholds.h"
#include "media/AlertAlarm.h"
#include "peer/EventPackages.h"
#include "peer/InboundPeerMessage.h"
#include "peer/PeerNotifySink.h"
#include "peer/PeerTexts.h"
#include "platform/MessageBus.h"
#include "shell/PeerRequests.h"
#include "sip/SipMessage.h"
#include "sip/SipTypes.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <string_view>

namespace {

// What the SUBSCRIBE handling refused in this run; the stop logs it.
struct SubscriptionRefusals {
    std::atomic<int64_t> notMember{0};
    std::atomic<int64_t> notOffered{0};
    std::atomic<int64_t> trapTargets{0};
};

SubscriptionRefusals& RefusedSubscriptions() {
    static SubscriptionRefusals counts;
    return counts;
}

// The packages a subscription to alerts and alarms records besides its own.
void EndEventSubscriptions(CPeerObject& local, const CPeerObject::Handle& member,
                           const std::string& body) {
    local.ApplyEventsDocument(body, member, g_AlarmThresholds, false);
    local.Unsubscribe(kAlertAlarmPackage, member);
}

} // namespace

void CVantoraDoc::OnSubscribeReceived(const CReceivedPeerMessage& received) {
    const CPeerObject::Handle& local = m_localPeer.GetPeer();
    if (!local || !received.message)
        return;
    const std::string package = PeerHeaderValue(*received.message, LINE_EVENT);
    const std::string expires = PeerHeaderValue(*received.message, LINE_EXPIRES);
    const std::string from = received.message->GetSourceUser();
    const CPeerObject::Handle member = SendingMember(*local, received);
    // Only a member may subscribe, and with it set thresholds and trap targets here: any other
    // sender is refused, logged once per address and counted.
    if (!member) {
        ++RefusedSubscriptions().notMember;
        static std::set<std::string> told;
        if (told.insert(received.remoteAddress).second)
            LogWarning("Peer fabric: a SUBSCRIBE from %s at %s:%d is refused: the sender is no "
                       "member of this probe.",
                       from.c_str(), received.remoteAddress.c_str(), received.remotePort);
        return;
    }
    member->SetHeartbeatAlive(1);
    // Heard of again after the heartbeat check took its link for dead: it is linked again, and
    // its status is the one its body reports (a status or heartbeat subscription carries its
    // status document), else Online.
    if (member->GetStatus() == PEER_STATUS_DISCONNECTED) {
        member->SetConnected(1);
        if (!member->ApplyStatusMessage(received.message.get()) ||
            member->GetStatus() == PEER_STATUS_DISCONNECTED)
            member->SetStatus(PEER_STATUS_ONLINE);
        LogInfo("Peer fabric: %s (%s) is heard of again, %s.", member->GetId().c_str(),
                member->GetDisplayName().c_str(), member->GetStatusText().c_str());
    }
    if (!CPeerObject::IsOfferedPackage(package)) {
        ++RefusedSubscriptions().notOffered;
        LogWarning("Peer fabric: %s (%s) at %s:%d subscribed to '%s', a package this probe does "
                   "not offer; the subscription is refused.",
                   member->GetId().c_str(), member->GetDisplayName().c_str(),
                   received.remoteAddress.c_str(), received.remotePort, package.c_str());
        return;
    }
    const std::string body(received.message->GetPayload());
    // A watch subscription places the subscriber's watches here, so that calls they match are
    // watched at this probe; its end withdraws them. Only that member's own entries change.
    if (package == kWatchSummaryPackage)
        member->ApplyWatchesDocument(body, expires != "0");
    if (expires == "0") {
        if (package == kAlertAlarmPackage)
            EndEventSubscriptions(*local, member, body);
        else
            local->Unsubscribe(package, member);
        LogInfo("Peer fabric: %s (%s) ended its subscription to %s.", member->GetId().c_str(),
                member->GetDisplayName().c_str(), package.c_str());
        UpdateNotificationWants();
        return;
    }
    const bool renewed = local->AddSubscriber(package, member) == 0;
    if (package == kAlertAlarmPackage) {
        std::string refused;
        local->ApplyEventsDocument(body, member, g_AlarmThresholds, true, &refused);
        if (!refused.empty()) {
            ++RefusedSubscriptions().trapTargets;
            LogWarning("Peer fabric: the trap target %s that %s sent is refused; its trap "
                       "settings stay as they were.",
                       refused.c_str(), member->GetId().c_str());
        }
    } else if (CPeerObject::IsCallSummaryPackage(package)) {
        member->ApplyCallStatusDocument(body);
    }
    // A subscriber renews its subscription before it expires (the heartbeat's every minute):
    // only the first one is worth a line of its own.
    if (renewed)
        LogDebug("Peer fabric: %s (%s) renewed its subscription to %s (expires %s).",
                 member->GetId().c_str(), member->GetDisplayName().c_str(), package.c_str(),
                 expires.empty() ? "not given" : expires.c_str());
    else
        LogInfo("Peer fabric: %s (%s) subscribed to %s (expires %s).", member->GetId().c_str(),
                member->GetDisplayName().c_str(), package.c_str(),
                expires.empty() ? "not given" : expires.c_str());
    UpdateNotificationWants();
}

void CVantoraDoc::UpdateNotificationWants() {
    const CPeerObject::Handle& local = m_localPeer.GetPeer();
    if (!local) {
        SetPeerCallSummariesWanted(false);
        SetPeerEventsWanted(false);
        return;
    }
    const CSubscriptionList& list = local->GetSubscriptionList();
    int depth = 1;
    bool calls = false;
    for (const char* package : {kCallSummaryPackage, kWatchSummaryPackage}) {
        for (const CPeerObject::Handle& subscriber : list.GetSubscribers(package)) {
            calls = true;
            depth = std::max(depth, subscriber->GetCallStatusDepth());
        }
    }
    m_peerNotifyThread.SetDepth(depth);
    SetPeerCallSummariesWanted(calls);
    bool events = false;
    for (const char* package : {kAlertAlarmPackage, kEventAlertPackage, kEventAlarmPackage})
        events = events || !list.GetSubscribers(package).empty();
    SetPeerEventsWanted(events);
}

void CVantoraDoc::OnPeerPublication(const PeerPublication& publication) {
    const CPeerObject::Handle& local = m_localPeer.GetPeer();
    if (!local)
        return;
    if (!publication.event) {
        PeerNotifyPayload payload;
        payload.text = &publication.text;
        local->Publish(publication.package, publication.selector, payload);
        return;
    }
    // An alert or alarm: to the subscribers of alerts and alarms, then to those of its own
    // kind that were not told yet.
    PeerNotifyPayload payload;
    payload.event = publication.event.get();
    std::vector<CPeerObject::Handle> told =
        local->GetSubscriptionList().GetSubscribers(kAlertAlarmPackage);
    if (!told.empty())
        local->Notify(told, kAlertAlarmPackage, publication.selector, payload);
    const char* own = publication.event->IsAlarm() ? kEventAlarmPackage : kEventAlertPackage;
    std::vector<CPeerObject::Handle> rest;
    for (const CPeerObject::Handle& subscriber : local->GetSubscriptionList().GetSubscribers(own))
        if (std::find(told.begin(), told.end(), subscriber) == told.end())
            rest.push_back(subscriber);
    if (!rest.empty())
        local->Notify(rest, own, publication.selector, payload);
}

void CVantoraDoc::CheckPeerNotifications() {
    const CPeerObject::Handle& local = m_localPeer.GetPeer();
    if (!local)
        return;
    // The status this probe reports while nothing else (a remote control, a link) set one of
    // its own: Online while idle, Active while analyzing, In Use while calls are up.
    const int status = local->GetStatus();
    if (status == PEER_STATUS_OFFLINE || status == PEER_STATUS_ONLINE ||
        status == PEER_STATUS_ACTIVE || status == PEER_STATUS_IN_USE) {
        const int now = !IsRunning()            ? PEER_STATUS_ONLINE
                        : local->GetCalls() > 0 ? PEER_STATUS_IN_USE
                                                : PEER_STATUS_ACTIVE;
        if (now != status)
            local->SetStatus(now);
    }
}

void CVantoraDoc::StartPeerNotifications() {
    const CPeerObject::Handle& local = m_localPeer.GetPeer();
    if (!local || m_peerNotifyThread.IsRunning())
        return;
    InstallPeerNotifySink();
    // The thread hands each finished document to the window's thread, which owns the peers.
    m_peerNotifyThread.Start(
        local->GetId(), local->GetDisplayName(), [](PeerPublication publication) {
            MessageBus::PostFrameMessage(PM_PEER_PUBLICATION,
                                         std::make_shared<PeerPublication>(std::move(publication)));
        });
}

void CVantoraDoc::StopPeerNotifications() {
    UninstallPeerNotifySink();
    SetPeerCallSummariesWanted(false);
    SetPeerEventsWanted(false);
    m_peerNotifyThread.Stop();
    const SubscriptionRefusals& refused = RefusedSubscriptions();
    const int64_t total =
        refused.notMember.load() + refused.notOffered.load() + refused.trapTargets.load();
    if (total != 0)
        LogWarning("Peer fabric: %lld subscriptions refused (%lld from no member, %lld to a "
                   "package not offered, %lld with a trap target that is no host).",
                   static_cast<long long>(total), static_cast<long long>(refused.notMember.load()),
                   static_cast<long long>(refused.notOffered.load()),
                   static_cast<long long>(refused.trapTargets.load()));
}
