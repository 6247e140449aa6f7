// The direct requests of a peer object: remote start and stop, the mode of operation, the
// "online" announcement, text messages and the leave taken of the members. They differ only in
// whom they skip, which document they carry and how the target is addressed.
#include "peer/PeerObject.h"

#include "core/ActionItem.h"
#include "peer/PeerMessage.h"
#include "peer/PeerTexts.h"
#include "peer/PeerTrace.h"

#include <algorithm>

namespace {

constexpr const char* kRemoteStartType = "application/peerml/peer/remote/start";
constexpr const char* kRemoteStopType = "application/peerml/peer/remote/stop";
constexpr const char* kStatusType = "application/peerml/peer/status";

bool IsDisconnected(const CPeerObject& peer) {
    return peer.GetStatus() == PEER_STATUS_DISCONNECTED;
}

} // namespace

// One request to one target: the keys the template takes, whose identity the REMOTE- keys
// name (the target's own, or the sender's for an unregistration) and the pause after it.
struct CPeerObject::DirectRequest {
    PeerRequest keys;
    // Null: the target's.
    const CPeerObject* addressed = nullptr;
    int pauseAfterMs = 0;
    // The request names TCP whatever the link (else the link's own transport).
    bool namesTcp = false;
};

bool CPeerObject::SendDirect(CPeerObject& target, const DirectRequest& request) {
    const std::string address = target.GetContactAddress();
    const int port = target.GetContactPort();
    // Without an address to reach, the target has no socket.
    if (address.empty() || port <= 0)
        return false;
    PeerRequest keys = request.keys;
    keys.tcp = request.namesTcp || target.IsTCPLink() != 0;
    const CPeerObject& addressed = request.addressed ? *request.addressed : target;
    CPeerMessage message = BuildPeerRequest(*this, addressed, keys);
    if (!message.IsValid())
        return false;
    // The MESSAGE body ends with a line end that its Content-Length does not count.
    if (keys.method == PeerMethod::Message)
        message.AppendBody("\r\n");
    auto item = std::make_unique<CActionItem>(CActionItem::kWriteToPeer, nullptr, message.GetText(),
                                              address, port, "", "");
    item->SetPeerName(target.GetDisplayName());
    item->SetPauseAfterMs(request.pauseAfterMs);
    if (!g_ActionQueue.Put(std::move(item)))
        return false;
    WritePeerTrace(message.GetText(), GetLocalSocketAddress(), GetLocalSocketPort(), address, port,
                   true);
    return true;
}

void CPeerObject::StartRemote(const std::vector<Handle>& peers) {
    for (const Handle& peer : peers) {
        if (!peer || IsDisconnected(*peer) || peer->GetStatus() != PEER_STATUS_ONLINE)
            continue;
        DirectRequest request;
        request.keys.method = PeerMethod::Invite;
        request.keys.contentType = kRemoteStartType;
        BuildStatusXml(request.keys.body);
        // The remote list is what a later stop of every remote peer reaches.
        if (SendDirect(*peer, request))
            AddRemotePeer(peer);
    }
}

void CPeerObject::StopRemote(const std::vector<Handle>& peers) {
    for (const Handle& peer : peers) {
        if (!peer || !IsMember(peer.get()) || IsDisconnected(*peer) ||
            peer->GetStatus() != PEER_STATUS_REMOTE)
            continue;
        DirectRequest request;
        request.keys.method = PeerMethod::Bye;
        request.keys.contentType = kRemoteStopType;
        BuildStatusXml(request.keys.body);
        request.pauseAfterMs = kStopRemotePauseMs;
        if (!SendDirect(*peer, request))
            continue;
        RemoveRemotePeer(peer);
    }
}

void CPeerObject::StopAllRemote() {
    const std::vector<Handle> remote = GetRemotePeers();
    if (!remote.empty())
        StopRemote(remote);
}

int CPeerObject::SendOpMode(const std::vector<Handle>& peers) {
    if (peers.empty())
        return 0;
    for (const Handle& peer : peers) {
        if (!peer)
            continue;
        DirectRequest request;
        request.keys.method = PeerMethod::Comet;
        request.keys.subject = "opmode";
        request.keys.toCommandPort = true;
        peer->BuildStatusXml(request.keys.body);
        SendDirect(*peer, request);
    }
    return 1;
}

void CPeerObject::SendOnline() {
    // A copy: nothing here changes the members, but a target is reached through its handle.
    const std::vector<Handle> members = m_members;
    for (const Handle& member : members) {
        DirectRequest request;
        request.keys.method = PeerMethod::Info;
        request.keys.subject = "online";
        BuildStatusXml(request.keys.body);
        SendDirect(*member, request);
    }
}

int CPeerObject::SendMessage(const std::string& text, const std::vector<Handle>& peers) {
    if (text.empty() || peers.empty())
        return 0;
    for (const Handle& peer : peers) {
        if (!peer)
            continue;
        DirectRequest request;
        request.keys.method = PeerMethod::Message;
        request.keys.body = text;
        request.keys.uriAtCommandPort = true;
        SendDirect(*peer, request);
    }
    return 1;
}

void CPeerObject::Unregister() {
    SetStatus(PEER_STATUS_OFFLINE);
    // The REGISTER's Organization line: the reporting station, empty when there is none.
    m_dictionary.SetAt("REPORTED-BY", m_reportingStation);
    const std::vector<Handle> members = m_members;
    for (const Handle& member : members) {
        for (const std::string& package : m_subscriptions.GetSubscriptionsOf(member))
            m_subscriptions.Remove(package, member);
        DirectRequest request;
        request.keys.method = PeerMethod::Register;
        request.keys.expires = "0";
        // An unregistration always names TCP, whatever the link.
        request.namesTcp = true;
        request.keys.toCommandPort = true;
        request.addressed = this;
        request.pauseAfterMs = kUnregisterPauseMs;
        BuildStatusXml(request.keys.body);
        SendDirect(*member, request);
    }
    m_subscriptions.RemoveAll();
}

bool CPeerObject::SignalRecordingStop(CPeerObject& aggregator) {
    DirectRequest request;
    request.keys.method = PeerMethod::Comet;
    request.keys.subject = "stop recording";
    request.keys.contentType = kStatusType;
    request.keys.uriAtCommandPort = true;
    request.namesTcp = true;
    BuildStatusXml(request.keys.body);
    return SendDirect(aggregator, request);
}
