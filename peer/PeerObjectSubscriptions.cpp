// Event packages and subscriptions of a peer object: the package groups, the records of who
// subscribes to what, the SUBSCRIBE senders, the subscription documents they carry and the
// appliers that take a received one in.
#include "peer/PeerObject.h"

#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "peer/EventPackages.h"
#include "peer/PeerTexts.h"
#include "peer/PeerTrace.h"
#include "peerxml/PeerFabric.h"
#include "platform/StrFormat.h"

#include <array>
#include <utility>

namespace {

constexpr std::string_view kRemoteTestPrefix = kRemoteTestPackage;

// The metric events a subscriber may ask for, in the order of the documents, with the row of
// the thresholds each one sets.
constexpr std::array<CPeerObject::MetricEvent, kAlarmRowCount> kMetricEvents = {{
    {"audio.jitter", AlarmRow::AudioJitter},
    {"audio.interval", AlarmRow::AudioInterval},
    {"audio.packetloss", AlarmRow::AudioPacketLoss},
    {"audio.burstloss", AlarmRow::AudioBurstLoss},
    {"audio.lrfactor", AlarmRow::RFactor},
    {"audio.lmos", AlarmRow::MOS},
    {"audio.oneway", AlarmRow::OneWayAudio},
    {"video.jitter", AlarmRow::VideoJitter},
    {"video.interval", AlarmRow::VideoInterval},
    {"video.packetloss", AlarmRow::VideoPacketLoss},
    {"video.burstloss", AlarmRow::VideoBurstLoss},
    {"video.oneway", AlarmRow::OneWayVideo},
    {"media.duplicate.stream", AlarmRow::DuplicateDestination},
}};

// The subscription document lists them in another order: one-way audio before the R factor.
constexpr std::array<std::pair<const char*, AlarmRow>, 13> kDocumentEvents = {{
    {"audio.jitter", AlarmRow::AudioJitter},
    {"audio.interval", AlarmRow::AudioInterval},
    {"audio.packetloss", AlarmRow::AudioPacketLoss},
    {"audio.burstloss", AlarmRow::AudioBurstLoss},
    {"audio.oneway", AlarmRow::OneWayAudio},
    {"audio.lrfactor", AlarmRow::RFactor},
    {"audio.lmos", AlarmRow::MOS},
    {"video.jitter", AlarmRow::VideoJitter},
    {"video.interval", AlarmRow::VideoInterval},
    {"video.packetloss", AlarmRow::VideoPacketLoss},
    {"video.burstloss", AlarmRow::VideoBurstLoss},
    {"video.oneway", AlarmRow::OneWayVideo},
    {"media.duplicate.stream", AlarmRow::DuplicateDestination},
}};

// The metric names that are event packages of their own besides the rows'.
constexpr std::array<std::string_view, 1> kOtherEvents = {"application.failure"};

constexpr std::array kSubscriptionsOf = {
    kStatusPackage,     kCallSummaryPackage,   kWatchSummaryPackage, kErrorSummaryPackage,
    kAlertAlarmPackage, kRemoteUpdatesPackage, kHeartbeatPackage};
constexpr std::array kSubscriptionsAt = {
    kStatusPackage,     kCallSummaryPackage, kWatchSummaryPackage,  kErrorSummaryPackage,
    kAlertAlarmPackage, kRemoteTestPackage,  kRemoteUpdatesPackage, kHeartbeatPackage};

std::string CallStatusModeText(int mode) {
    switch (mode) {
    case 1:
        return "summary";
    case 2:
        return "summaryex";
    case 3:
        return "periodic";
    case 4:
        return "debug";
    default:
        return std::string();
    }
}

std::string CallStatusDepthText(int depth) {
    switch (depth) {
    case 1:
        return "summary";
    case 2:
        return "detail";
    case 3:
        return "debug";
    default:
        return std::string();
    }
}

} // namespace

// ---- Package groups

bool CPeerObject::IsCallSummaryPackage(std::string_view package) {
    return package == kCallSummaryPackage || package == kWatchSummaryPackage ||
           package == kErrorSummaryPackage;
}

std::span<const CPeerObject::MetricEvent> CPeerObject::MetricEvents() {
    return kMetricEvents;
}

bool CPeerObject::IsEventPackage(std::string_view package) {
    if (package == kEventAlertPackage || package == kEventAlarmPackage ||
        package == kAlertAlarmPackage)
        return true;
    for (const auto& [name, row] : kMetricEvents)
        if (package == name)
            return true;
    for (const std::string_view name : kOtherEvents)
        if (package == name)
            return true;
    return false;
}

bool CPeerObject::IsEventAlertPackage(std::string_view package) {
    return package == kEventAlertPackage;
}

bool CPeerObject::IsEventAlarmPackage(std::string_view package) {
    return package == kEventAlarmPackage;
}

bool CPeerObject::IsRemoteTestPackage(std::string_view package) {
    return package.substr(0, kRemoteTestPrefix.size()) == kRemoteTestPrefix;
}

bool CPeerObject::IsStatusPackage(std::string_view package) {
    return package == kStatusPackage || package == kHeartbeatPackage;
}

bool CPeerObject::IsRemoteUpdatesPackage(std::string_view package) {
    return package == kRemoteUpdatesPackage;
}

bool CPeerObject::IsOfferedPackage(std::string_view package) {
    return IsCallSummaryPackage(package) || IsEventPackage(package) || IsStatusPackage(package) ||
           IsRemoteTestPackage(package) || IsRemoteUpdatesPackage(package);
}

// ---- Records

int CPeerObject::AddSubscriber(const std::string& package, const Handle& peer) {
    return m_subscriptions.Add(package, peer);
}

int CPeerObject::Unsubscribe(const std::string& package, const Handle& peer) {
    return m_subscriptions.Remove(package, peer);
}

int CPeerObject::SubscribeAt(const std::string& package, const Handle& peer) {
    return peer ? peer->AddSubscriber(package, shared_from_this()) : 0;
}

int CPeerObject::UnsubscribeAt(const std::string& package, const Handle& peer) {
    return peer ? peer->Unsubscribe(package, shared_from_this()) : 0;
}

bool CPeerObject::GetSubscriptionsOf(CStringList& out, const Handle& peer) const {
    if (!peer)
        return false;
    out.RemoveAll();
    for (const char* package : kSubscriptionsOf)
        if (m_subscriptions.IsSubscribed(package, peer))
            out.AddTail(package);
    return !out.IsEmpty();
}

bool CPeerObject::GetSubscriptions(CStringList& out, const std::vector<Handle>& peers) const {
    out.RemoveAll();
    const Handle self = std::const_pointer_cast<CPeerObject>(shared_from_this());
    for (const Handle& peer : peers) {
        if (!peer)
            continue;
        for (const char* package : kSubscriptionsAt)
            if (peer->GetSubscriptionList().IsSubscribed(package, self))
                out.AddTail(package);
    }
    return !out.IsEmpty();
}

// ---- Senders

const char* CPeerObject::SubscriptionContentType(std::string_view package) {
    if (package == kAlertAlarmPackage)
        return "application/peerml/peer/events";
    if (IsCallSummaryPackage(package))
        return "application/peerml/peer/call/data";
    return "application/peerml/peer/status";
}

CPeerMessage CPeerObject::BuildSubscribeRequest(const std::string& package, const std::string& body,
                                                const CPeerObject& target,
                                                const std::string& expires) {
    PeerRequest request;
    request.method = PeerMethod::Subscribe;
    request.tcp = target.IsTCPLink() != 0;
    request.contentType = SubscriptionContentType(package);
    request.body = body;
    request.eventPackage = package;
    request.expires = expires;
    return BuildPeerRequest(*this, target, request);
}

bool CPeerObject::QueuePeerMessage(const CPeerObject& target, const CPeerMessage& message,
                                   const std::string& package) {
    if (!message.IsValid())
        return false;
    std::string callId;
    m_dictionary.Lookup("CALL-ID", callId);
    // The item names its peer by id and address only: the object may be gone when it is sent.
    auto item = std::make_unique<CActionItem>(CActionItem::kWriteToPeer, nullptr, message.GetText(),
                                              target.GetContactAddress(), target.GetContactPort(),
                                              package, callId);
    item->SetPeerName(target.GetDisplayName());
    item->SetPeerId(target.GetId());
    if (!g_ActionQueue.Put(std::move(item)))
        return false;
    WritePeerTrace(message.GetText(), m_localSocketAddress, m_localSocketPort,
                   target.GetContactAddress(), target.GetContactPort(), true);
    return true;
}

int CPeerObject::Subscribe(const std::string& package, const std::string& body,
                           const Handle& target) {
    if (package.empty() || !target || !IsMember(target.get()))
        return 0;
    const CPeerMessage message =
        BuildSubscribeRequest(package, body, *target, package == kHeartbeatPackage ? "60" : "3600");
    return QueuePeerMessage(*target, message, package) ? 1 : 0;
}

int CPeerObject::EndSubscription(const std::string& package, const std::string& body,
                                 const Handle& target) {
    if (package.empty() || !target || !IsMember(target.get()))
        return 0;
    const CPeerMessage message = BuildSubscribeRequest(package, body, *target, "0");
    return QueuePeerMessage(*target, message, package) ? 1 : 0;
}

int CPeerObject::EndAllSubscriptions() {
    std::string status;
    BuildStatusXml(status);
    int ended = 0;
    // A copy: nothing here changes the members, but a sender must not hold the list's iterators.
    const std::vector<Handle> members = m_members;
    for (const Handle& member : members) {
        if (member->GetStatus() == PEER_STATUS_DISCONNECTED)
            continue;
        CStringList packages;
        if (!GetSubscriptions(packages, {member}))
            continue;
        // The queue keeps their order; nothing needs to wait between them.
        for (size_t i = 0; i < packages.GetCount(); ++i) {
            const CPeerMessage message = BuildSubscribeRequest(packages[i], status, *member, "0");
            if (QueuePeerMessage(*member, message, packages[i]))
                ++ended;
        }
    }
    return ended;
}

// ---- Subscription documents

const std::string& CPeerObject::BuildAlertAlarmSubscription(std::string& out,
                                                            const CPeerObject* peer) {
    out.clear();
    if (peer == nullptr || (peer != this && !IsMember(peer)))
        return out;
    CPeerObject& subject = *const_cast<CPeerObject*>(peer);
    const CSNMPSettings& snmp = subject.GetSNMPSettings();
    const CAlarmThresholds thresholds = subject.GetAlarmThresholds();
    out = PeerXmlDocumentHead(m_id);
    if (snmp.sendAlertTraps != 0 || snmp.sendAlarmTraps != 0) {
        out += StrFormat("%s<snmp community=%c%s%c address=%c%s%c port=%c%d%c>%s", "  ", '"',
                         snmp.community.c_str(), '"', '"', snmp.destination.c_str(), '"', '"',
                         snmp.port, '"', "\r\n");
        if (snmp.sendAlertTraps != 0)
            out += StrFormat("%s<alerts />%s", "    ", "\r\n");
        if (snmp.sendAlarmTraps != 0)
            out += StrFormat("%s<alarms />%s", "    ", "\r\n");
        out += StrFormat("%s</snmp>%s", "  ", "\r\n");
    }
    out += "  <events>\r\n";
    for (const auto& [name, row] : kDocumentEvents) {
        if (!thresholds.IsEnabled(row))
            continue;
        const CAlarmThresholds::Pair pair = thresholds.GetThresholds(row);
        const std::string alert =
            pair.alert != 0 ? StrFormat("alert=%c%0.2f%c", '"', pair.alert, '"') : std::string();
        const std::string alarm =
            pair.alarm != 0
                ? StrFormat("%salarm=%c%0.2f%c", alert.empty() ? "" : " ", '"', pair.alarm, '"')
                : std::string();
        out += StrFormat("%s<event type=%c%s%c %s%s/>%s", "    ", '"', name, '"', alert.c_str(),
                         alarm.c_str(), "\r\n");
    }
    out += "  </events>\r\n";
    if (thresholds.GetRogueAlerts() || thresholds.GetRogueAlarms())
        out += StrFormat("%s<othermedia alerts=%c%s%c alarms=%c%s%c />%s", "  ", '"',
                         thresholds.GetRogueAlerts() ? "true" : "false", '"', '"',
                         thresholds.GetRogueAlarms() ? "true" : "false", '"', "\r\n");
    out += "</peerxml>\r\n";
    return out;
}

const std::string& CPeerObject::BuildCallSummarySubscription(std::string& out,
                                                             const CPeerObject* peer) {
    out.clear();
    if (peer == nullptr || (peer != this && !IsMember(peer)))
        return out;
    const int mode = peer->GetCallStatusMode();
    const std::string modeText = CallStatusModeText(mode);
    const std::string depthText = CallStatusDepthText(peer->GetCallStatusDepth());
    out = PeerXmlDocumentHead(m_id);
    if (mode == 3 || mode == 4)
        out += StrFormat("    <callstatus mode=%c%s%c depth=%c%s%c frequency=%c%d%c />%s", '"',
                         modeText.c_str(), '"', '"', depthText.c_str(), '"', '"',
                         peer->GetCallStatusFrequency(), '"', "\r\n");
    else
        out += StrFormat("    <callstatus mode=%c%s%c depth=%c%s%c />%s", '"', modeText.c_str(),
                         '"', '"', depthText.c_str(), '"', "\r\n");
    out += "</peerxml>\r\n";
    return out;
}

const std::string& CPeerObject::BuildWatchSubscription(std::string& out, const CPeerObject* peer) {
    out.clear();
    if (peer == nullptr || (peer != this && !IsMember(peer)))
        return out;
    const std::string modeText = CallStatusModeText(peer->GetCallStatusMode());
    out = PeerXmlDocumentHead(m_id);
    if (Configuration.GetRemoteCallUpdateMode() == 3)
        out += StrFormat("  <callstatus mode=%c%s%c frequency=%c%d%c />%s", '"', modeText.c_str(),
                         '"', '"', Configuration.GetRemoteCallUpdateFrequency(), '"', "\r\n");
    else
        out += StrFormat("  <callstatus mode=%c%s%c />%s", '"', modeText.c_str(), '"', "\r\n");
    out += "  <watches>\r\n";
    CStringList& watches = const_cast<CPeerObject*>(peer)->GetWatchList();
    for (size_t i = 0; i < watches.GetCount(); ++i)
        out += StrFormat("    <setwatch value=%c%s%c />%s", '"', watches[i].c_str(), '"', "\r\n");
    out += "  </watches>\r\n";
    out += "</peerxml>\r\n";
    return out;
}

// ---- Appliers

bool CPeerObject::ApplyEventsDocument(const std::string& text, const Handle& subscriber,
                                      CAlarmThresholds& thresholds, bool subscribe,
                                      std::string* refusedTrapTarget) {
    if (refusedTrapTarget != nullptr)
        refusedTrapTarget->clear();
    CPeerFabric reader;
    if (!subscriber || !reader.ParseDocument(text))
        return false;
    return subscribe ? reader.ApplyEvents(*this, *subscriber, thresholds, refusedTrapTarget)
                     : reader.RemoveEvents(*this, *subscriber, thresholds);
}

bool CPeerObject::ApplyCallStatusDocument(const std::string& text) {
    CPeerFabric reader;
    if (!reader.ParseDocument(text) || reader.GetCount(CPeerFabric::CALLSTATUS) < 1)
        return false;
    const std::array before = {m_callStatusMode, m_callStatusFrequency, m_callStatusDepth};
    if (!reader.ApplyCallStatus(*this))
        return false;
    // A request that asks for other reports than before is a change of this peer.
    if (before != std::array{m_callStatusMode, m_callStatusFrequency, m_callStatusDepth})
        m_changed = true;
    return m_changed;
}
