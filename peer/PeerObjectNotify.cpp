// Notifications: what the local peer publishes reaches each subscriber of the package as a
// NOTIFY whose body is a peer document. The requests go onto the action queue (type 53), whose
// writer hands them to the peer-send queue; they name their peer by id and address only.
#include "peer/PeerObject.h"

#include "core/Log.h"
#include "media/AlertAlarm.h"
#include "peer/EventPackages.h"
#include "peerxml/PeerFabric.h"
#include "platform/StrFormat.h"

namespace {

// What one publication sends every subscriber.
struct NotifyBody {
    std::string text;
    std::string contentType;
    bool callSummary = false;
    bool needsLink = false;
};

// Whether the subscriber can be reached without making a link: a datagram peer always, a TCP
// peer while its link is up.
bool HasNotifyLink(const CPeerObject& subscriber) {
    return subscriber.IsTCPLink() == 0 || subscriber.IsConnected() != 0;
}

} // namespace

int CPeerObject::Publish(const std::string& package, int selector,
                         const PeerNotifyPayload& payload) {
    CountPublication(package);
    if (!IsOfferedPackage(package))
        return 0;
    const std::vector<Handle> subscribers = m_subscriptions.GetSubscribers(package);
    if (subscribers.empty())
        return 0;
    return Notify(subscribers, package, selector, payload);
}

int CPeerObject::NotifyPeer(const Handle& peer, const std::string& package, int selector,
                            const PeerNotifyPayload& payload) {
    if (!peer)
        return 0;
    return Notify({peer}, package, selector, payload);
}

int CPeerObject::NotifyPeerById(const std::string& id, const std::string& package, int selector,
                                const PeerNotifyPayload& payload) {
    const Handle peer = FindMemberById(id);
    if (!peer)
        return 0;
    return NotifyPeer(peer, package, selector, payload);
}

int CPeerObject::Notify(const std::vector<Handle>& subscribers, const std::string& package,
                        int selector, const PeerNotifyPayload& payload) {
    NotifyBody body;
    if (payload.text != nullptr)
        body.text = *payload.text;
    const std::string head = PeerXmlDocumentHead(m_id);
    const std::string tail = "</peerxml>\r\n";
    if (IsCallSummaryPackage(package)) {
        // A call's summary is published as its finished document (the peer notification
        // thread writes it); without one there is nothing to send.
        body.callSummary = true;
        body.contentType = "application/peerml/peer/call/data";
    } else if (IsEventPackage(package) && payload.event != nullptr) {
        body.text = head + payload.event->FormatXML() + tail;
        body.contentType = selector == 1 ? "application/peerml/peer/event/alarm"
                                         : "application/peerml/peer/event/alert";
    } else if (IsRemoteTestPackage(package) && payload.text != nullptr) {
        body.contentType = "application/peerml/test/netlat/result";
    } else if (IsEventPackage(package) || IsRemoteTestPackage(package)) {
        // An event or a test result without its record says nothing: no notification.
        return subscribers.empty() ? 0 : 1;
    } else if (IsStatusPackage(package)) {
        body.needsLink = true;
        if (package == kStatusPackage) {
            body.contentType = "application/peerml/peer/status";
            if (payload.text == nullptr)
                BuildStatusXml(body.text);
        } else {
            body.contentType = "application/peerml/site/summary";
            if (payload.text == nullptr && !subscribers.empty() && subscribers.front())
                BuildSiteSummaryXml(*subscribers.front(), body.text);
        }
    } else if (IsRemoteUpdatesPackage(package)) {
        body.contentType = "application/peerml/peer/status";
        if (payload.text == nullptr)
            body.text =
                head +
                StrFormat("  <update verb=%c%s%c files=%c%s%c />%s", '"',
                          selector != 0 ? "get" : "put", '"', '"',
                          payload.files != nullptr ? payload.files->c_str() : "", '"', "\r\n") +
                tail;
    } else {
        std::string previous;
        m_dictionary.Lookup("CONTENT-TYPE", previous);
        body.contentType = previous;
    }
    if (subscribers.empty())
        return 0;
    for (const Handle& subscriber : subscribers) {
        if (!subscriber || !IsMember(subscriber.get()))
            return 0;
        if (body.needsLink && !HasNotifyLink(*subscriber))
            continue;
        if (body.callSummary && (body.text.empty() || subscriber->GetCallStatusMode() < selector))
            continue;
        PeerRequest request;
        request.method = PeerMethod::Notify;
        request.tcp = subscriber->IsTCPLink() != 0;
        request.contentType = body.contentType;
        request.body = body.text;
        request.eventPackage = package;
        const CPeerMessage message = BuildPeerRequest(*this, *subscriber, request);
        LogDebug("PeerObject: Adding new action item for event '%s' to queue...", package.c_str());
        QueuePeerMessage(*subscriber, message, package);
    }
    return 1;
}
