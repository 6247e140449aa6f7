// The document reader's walkers and the status element's applier: what a received peer document
// changes in the peer records, the watch map, a threshold record and the subscription lists.
// They are members of the peerxml classes but change peer records, so they are built here,
// with the peer library, and run on the thread that owns the peers.
#include "peerxml/PeerFabric.h"

#include "capture/WatchLists.h"
#include "core/Log.h"
#include "peer/PeerObject.h"
#include "peerxml/ControlElements.h"
#include "peerxml/PeerXmlElements.h"
#include "platform/HostNetworks.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The threshold row an `event` element's metric name sets, compared exactly.
std::optional<AlarmRow> WalkerRowOf(const std::string& metric) {
    for (const CPeerObject::MetricEvent& entry : CPeerObject::MetricEvents())
        if (metric == entry.name)
            return entry.row;
    return std::nullopt;
}

template <class Element>
const Element* FirstChildOfKind(const CFabricElement& parent) {
    CFabricElement::Position position = 0;
    for (CFabricElement* child = parent.GetFirstChild(position); child != nullptr;
         child = parent.GetNextChild(position))
        if (const auto* element = dynamic_cast<const Element*>(child))
            return element;
    return nullptr;
}

template <class Visit>
void ForEachChildElement(const CFabricElement& parent, Visit&& visit) {
    CFabricElement::Position position = 0;
    for (CFabricElement* child = parent.GetFirstChild(position); child != nullptr;
         child = parent.GetNextChild(position))
        if (!visit(*child))
            return;
}

void TakeCallStatusElement(CPeerObject& peer, const CCallStatusElement& callStatus) {
    peer.SetCallStatusMode(callStatus.mode);
    peer.SetCallStatusFrequency(callStatus.frequency);
    peer.SetCallStatusDepth(callStatus.depth);
}

// Why traps may not go to a target that a document names ("" when they may): only a single
// host's dotted quad is taken, never an address that reaches every host of a network or a
// group, nor a name that could resolve to one, nor a missing address.
std::string DocumentTrapTargetProblem(const std::string& target) {
    in_addr parsed{};
    if (inet_pton(AF_INET, target.c_str(), &parsed) != 1)
        return "it is no IPv4 address";
    const uint32_t host = ntohl(parsed.s_addr);
    if (host == 0)
        return "0.0.0.0 is no host";
    if (host == 0xFFFFFFFFu || IsBroadcastOfThisHost(host))
        return "it is a broadcast address";
    if ((host >> 28) == 0xE)
        return "it is a multicast address";
    if ((host >> 28) == 0xF)
        return "it is a reserved address";
    return std::string();
}

void ListSubscriber(CPeerObject& publisher, CPeerObject& subscriber, const std::string& package) {
    if (const CPeerObject::Handle handle = subscriber.weak_from_this().lock())
        publisher.GetSubscriptionList().Add(package, handle);
}

void UnlistSubscriber(CPeerObject& publisher, CPeerObject& subscriber, const std::string& package) {
    if (const CPeerObject::Handle handle = subscriber.weak_from_this().lock())
        publisher.GetSubscriptionList().Remove(package, handle);
}

} // namespace

bool CStatusElement::ApplyTo(CPeerObject& peer) const {
    const PeerIdentity before = peer.GetIdentity();
    const int status = peer.GetStatus();
    const int calls = peer.GetCalls();
    const int maxCalls = peer.GetMaxCalls();
    if (!name.empty())
        peer.SetDisplayName(name);
    if (!addr.empty())
        peer.SetAddress(addr);
    if (port != -1)
        peer.SetPort(port);
    if (this->status != -1)
        peer.SetStatus(this->status);
    if (type != -1)
        peer.SetType(type);
    if (lifespan != -1)
        peer.SetLifespan(lifespan);
    if (mode != -1)
        peer.SetMode(mode);
    if (privacy != -1)
        peer.SetPrivacy(privacy);
    if (this->calls != -1)
        peer.SetCalls(this->calls);
    if (max != -1)
        peer.SetMaxCalls(max);
    if (peer.GetIdentity() != before || peer.GetStatus() != status || peer.GetCalls() != calls ||
        peer.GetMaxCalls() != maxCalls)
        peer.SetChanged(true);
    return peer.IsChanged();
}

bool CPeerFabric::ApplyStatus(CPeerObject& peer) const {
    if (m_root == nullptr || GetCount(STATUS) != 1)
        return false;
    const CStatusElement* status = FirstChildOfKind<CStatusElement>(*m_root);
    if (status == nullptr)
        return false;
    peer.SetId(m_root->GetPeerId());
    return status->ApplyTo(peer);
}

bool CPeerFabric::ApplyCallStatus(CPeerObject& peer) const {
    if (m_root == nullptr || GetCount(CALLSTATUS) != 1)
        return false;
    const CCallStatusElement* callStatus = FirstChildOfKind<CCallStatusElement>(*m_root);
    if (callStatus == nullptr)
        return false;
    TakeCallStatusElement(peer, *callStatus);
    return true;
}

bool CPeerFabric::ApplyWatches(CPeerObject& peer, bool subscribe) const {
    if (m_root == nullptr || GetCount(CALLSTATUS) != 1 || GetCount(WATCHES) != 1)
        return false;
    // A complete watch document replaces what this peer asked for before, and only that: the
    // operator's own watches and those of other peers stay.
    const std::shared_ptr<void> owner = peer.weak_from_this().lock();
    peer.GetWatchList().RemoveAll();
    if (GetCount(SETWATCH) < 1) {
        if (owner)
            ReplacePeerWatches(owner, {});
        return false;
    }
    std::vector<std::string> values;
    ForEachChildElement(*m_root, [&](const CFabricElement& child) {
        if (const auto* callStatus = dynamic_cast<const CCallStatusElement*>(&child)) {
            TakeCallStatusElement(peer, *callStatus);
        } else if (dynamic_cast<const CWatchesElement*>(&child) != nullptr) {
            // The walk ends at the first child that is no `setwatch`.
            ForEachChildElement(child, [&](const CFabricElement& watch) {
                const auto* setWatch = dynamic_cast<const CSetWatchElement*>(&watch);
                if (setWatch == nullptr)
                    return false;
                if (subscribe && !setWatch->value.empty())
                    values.push_back(setWatch->value);
                return true;
            });
        }
        return true;
    });
    if (owner)
        ReplacePeerWatches(owner, values);
    return true;
}

bool CPeerFabric::ApplyEvents(CPeerObject& publisher, CPeerObject& subscriber,
                              CAlarmThresholds& thresholds, std::string* refusedTrapTarget) const {
    if (refusedTrapTarget != nullptr)
        refusedTrapTarget->clear();
    if (m_root == nullptr || GetCount(EVENTS) < 1)
        return false;
    // The trap markers beside a refused target are not taken either.
    bool snmpRefused = false;
    ForEachChildElement(*m_root, [&](const CFabricElement& child) {
        if (dynamic_cast<const CEventsElement*>(&child) != nullptr) {
            // Every alert and alarm subscription lists its subscriber for each metric.
            for (const CPeerObject::MetricEvent& entry : CPeerObject::MetricEvents()) {
                thresholds.SetEnabled(entry.row, false);
                ListSubscriber(publisher, subscriber, entry.name);
            }
            ForEachChildElement(child, [&](const CFabricElement& item) {
                const auto* event = dynamic_cast<const CEventElement*>(&item);
                if (event == nullptr)
                    return true;
                if (const std::optional<AlarmRow> row = WalkerRowOf(event->type)) {
                    thresholds.SetEnabled(*row, true);
                    thresholds.SetThresholds(*row, event->alert, event->alarm);
                }
                ListSubscriber(publisher, subscriber, event->type);
                return true;
            });
        } else if (const auto* snmp = dynamic_cast<const CSNMPElement*>(&child)) {
            const std::string problem = DocumentTrapTargetProblem(snmp->address);
            if (!problem.empty()) {
                // The settings stay as they were: traps keep going where they went, or nowhere.
                // A caller that takes the refusal counts and logs it itself.
                snmpRefused = true;
                if (refusedTrapTarget != nullptr)
                    *refusedTrapTarget = snmp->address + " (" + problem + ")";
                else
                    LogWarning("Peer fabric: the trap target %s:%d that %s asked for is refused: "
                               "%s.",
                               snmp->address.c_str(), snmp->port, subscriber.GetId().c_str(),
                               problem.c_str());
                return true;
            }
            CSNMPSettings& settings = subscriber.GetSNMPSettings();
            settings.community = snmp->community;
            settings.destination = snmp->address;
            settings.port = snmp->port;
            settings.sendAlertTraps = 0;
            settings.sendAlarmTraps = 0;
            // The subscription documents put the trap markers inside `snmp`; beside it they
            // count as well (below).
            ForEachChildElement(child, [&](const CFabricElement& marker) {
                if (dynamic_cast<const CSNMPAlarmElement*>(&marker) != nullptr)
                    settings.sendAlarmTraps = 1;
                else if (dynamic_cast<const CSNMPAlertElement*>(&marker) != nullptr)
                    settings.sendAlertTraps = 1;
                return true;
            });
        } else if (dynamic_cast<const CSNMPAlarmElement*>(&child) != nullptr) {
            if (!snmpRefused)
                subscriber.GetSNMPSettings().sendAlarmTraps = 1;
        } else if (dynamic_cast<const CSNMPAlertElement*>(&child) != nullptr) {
            if (!snmpRefused)
                subscriber.GetSNMPSettings().sendAlertTraps = 1;
        } else if (const auto* other = dynamic_cast<const COtherMediaElement*>(&child)) {
            thresholds.SetRogueAlerts(other->alerts);
            thresholds.SetRogueAlarms(other->alarms);
        }
        return true;
    });
    return false;
}

bool CPeerFabric::RemoveEvents(CPeerObject& publisher, CPeerObject& subscriber,
                               CAlarmThresholds& thresholds) const {
    if (m_root == nullptr || GetCount(EVENTS) < 1)
        return false;
    ForEachChildElement(*m_root, [&](const CFabricElement& child) {
        if (dynamic_cast<const CEventsElement*>(&child) == nullptr)
            return true;
        ForEachChildElement(child, [&](const CFabricElement& item) {
            const auto* event = dynamic_cast<const CEventElement*>(&item);
            if (event == nullptr)
                return true;
            if (const std::optional<AlarmRow> row = WalkerRowOf(event->type)) {
                thresholds.SetEnabled(*row, false);
                thresholds.SetThresholds(*row, 0, 0);
            }
            UnlistSubscriber(publisher, subscriber, event->type);
            return true;
        });
        return true;
    });
    return false;
}
