// The document's side of the aggregators and of the peering's life: the recording stop told to
// each aggregator member, a recording cut into chunks queued for the aggregators, the end of a
// peer link tidied up, the analyzer restarted as it ran, and the peering start and stop with its
// keep-alive timer.
#include "shell/VantoraDoc.h"

#include "capture/RecordingWriter.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "peer/ArchiveTransferRequest.h"
#include "peer/EventPackages.h"
#include "peer/InboundPeerMessage.h"
#include "peer/PeerLinkEvent.h"
#include "peer/PeerObject.h"
#include "peer/PeerSocketService.h"
#include "peer/PeerTexts.h"
#include "platform/MessageBus.h"
#include "platform/TimerQueue.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace {

// Raised before each chunk's archive name; never reset while the program runs, so a later
// recording's chunks go on with the numbering.
std::atomic<int> g_chunkCounter{0};

bool IsAggregator(const CPeerObject& peer) {
    return peer.GetType() == PEER_TYPE_AGGREGATOR;
}

// The member a link served: for a link this probe made, the member at its address and port; for
// one a peer made to this probe (from a port of the system's choice), the one member at its
// address. Two members at that address leave it unknown: nothing is ended on a guess.
CPeerObject::Handle LinkedMember(const CPeerObject& local, const PeerLinkEvent& link) {
    CPeerObject::Handle found;
    for (const CPeerObject::Handle& member : local.GetMembers()) {
        if (member->GetContactAddress() != link.remoteAddress)
            continue;
        if (link.owned) {
            if (member->GetContactPort() == link.remotePort)
                return member;
            continue;
        }
        if (found)
            return nullptr;
        found = member;
    }
    return found;
}

} // namespace

void CVantoraDoc::OnRecordingStopped() {
    const CPeerObject::Handle local = m_localPeer.GetPeer();
    if (!local)
        return;
    // A copy: a member may leave while the messages go out.
    const std::vector<CPeerObject::Handle> members = local->GetMembers();
    for (const CPeerObject::Handle& member : members) {
        if (!IsAggregator(*member))
            continue;
        const std::string id = member->GetId();
        LogDebug("UM_STOP_RECORDING: Calling SignalRecordingStop() for peer id '%s'", id.c_str());
        if (SignalRecordingStop(member.get()))
            LogDebug("UM_STOP_RECORDING: SignalRecordingStop() successful for peer id '%s'",
                     id.c_str());
        else
            LogDebug("UM_STOP_RECORDING: SignalRecordingStop() unsuccessful for peer id '%s'",
                     id.c_str());
    }
}

bool CVantoraDoc::SignalRecordingStop(CPeerObject* peer) {
    LogTrace("@ SignalRecordingStop: Entering");
    const CPeerObject::Handle local = m_localPeer.GetPeer();
    if (peer == nullptr || !local) {
        LogTrace("@ SignalRecordingStop: Exiting - failure");
        return false;
    }
    // The request names TCP, and the peer links send what names TCP over the aggregator's TCP
    // link: without one there is nothing to send it through.
    const bool socket = m_peerLinks && m_peerLinks->IsRunning() && peer->IsTCPLink() != 0 &&
                        peer->IsConnected() != 0 && !peer->GetContactAddress().empty() &&
                        peer->GetContactPort() > 0;
    LogDebug("@ SignalRecordingStop: Checking socket (%s)", socket ? "okay" : "not okay");
    if (!socket) {
        LogTrace("@ SignalRecordingStop: Exiting - failure");
        return false;
    }
    LogDebug("@ SignalRecordingStop: Building message");
    LogDebug("@ SignalRecordingStop: Encoding status");
    LogDebug("@ SignalRecordingStop: Sending message:");
    if (!local->SignalRecordingStop(*peer)) {
        LogTrace("@ SignalRecordingStop: Exiting - failure");
        return false;
    }
    LogTrace("@ SignalRecordingStop: Exiting - success");
    return true;
}

bool CVantoraDoc::CreateChunkFile() {
    LogOverride("@ CreateChunkFile");
    std::string closed;
    bool opened = false;
    if (!Next_Chunk_File(closed, opened)) {
        LogOverride("@ CreateChunkFile: no recording file is open; there is no chunk to close.");
        return false;
    }
    LogOverride("@ CreateChunkFile: closed dump file");
    if (const CPeerObject::Handle local = m_localPeer.GetPeer()) {
        const std::string archive =
            ChunkArchiveName(local->GetCaptureArchiveName(), ++g_chunkCounter);
        LogOverride("@ CreateChunkFile: searching for aggregators...");
        for (const CPeerObject::Handle& member : local->GetMembers()) {
            if (!IsAggregator(*member))
                continue;
            LogOverride("  @ CreateChunkFile: adding entry to queue for archive '%s'.  Target = "
                        "'%s' (%s)",
                        archive.c_str(), member->GetId().c_str(), member->GetDisplayName().c_str());
            if (!g_CaptureTransferQueue.Put(
                    std::make_unique<CArchiveTransferRequest>(member, archive, archive, closed)))
                LogWarning("@ CreateChunkFile: the transfer of '%s' to '%s' could not be queued; "
                           "the chunk stays in '%s'.",
                           archive.c_str(), member->GetId().c_str(), closed.c_str());
        }
    }
    LogOverride(opened ? "@ CreateChunkFile: re-opened dumpfile."
                       : "@ CreateChunkFile: couldn't re-open dumpfile.");
    return opened;
}

void CVantoraDoc::RemovePeerSocket(const PeerLinkEvent& link) {
    const CPeerObject::Handle local = m_localPeer.GetPeer();
    if (!local)
        return;
    const CPeerObject::Handle peer = LinkedMember(*local, link);
    if (!peer)
        return;
    if (link.owned) {
        // The TCP contact went with the link; the peer is reached at its own address until a
        // link is made anew.
        peer->SetContactAddress(std::string());
        peer->SetContactPort(0);
        peer->SetTCPLink(0);
    } else if (peer->IsConnected() != 0) {
        // The peer still has the link this probe made to it: its subscriptions go on there.
        return;
    }
    if (IsAggregator(*peer))
        return;
    const std::vector<std::string> packages = local->GetSubscriptionsOf(peer);
    for (const std::string& package : packages)
        local->GetSubscriptionList().Remove(package, peer);
    if (!packages.empty())
        LogInfo("Peer fabric: the link to %s (%s) ended; its %d subscriptions end with it.",
                peer->GetId().c_str(), peer->GetDisplayName().c_str(),
                static_cast<int>(packages.size()));
}

void CVantoraDoc::OnRestartAnalyzer() {
    if (!IsRunning()) {
        LogInfo("MainFrame: UM_RESTART_ANALYZER, the analyzer does not run; nothing to restart.");
        StartPeer(0);
        return;
    }
    // A replay or import runs its file to the end once; starting it again would count its
    // calls twice.
    if (g_ReplayMode.load()) {
        LogInfo("MainFrame: UM_RESTART_ANALYZER, a replay is not restarted.");
        return;
    }
    LogInfo("MainFrame: UM_RESTART_ANALYZER, restarting the analyzer...");
    // A run a member started stays that member's.
    const CPeerObject::Handle local = m_localPeer.GetPeer();
    const bool remote = local && local->GetStatus() == PEER_STATUS_REMOTE;
    const std::string controller = m_remoteController;
    StopAnalyzer(false);
    if (StartAnalyzer() == 0 || !IsRunning()) {
        LogWarning("MainFrame: UM_RESTART_ANALYZER, the analyzer did not start again.");
        return;
    }
    // The announcement says Online: the member's run is Remote again after it.
    StartPeer(0);
    if (remote) {
        m_remoteController = controller;
        local->SetStatus(PEER_STATUS_REMOTE);
    }
}

void CVantoraDoc::StartPeer(int reason) {
    const CPeerObject::Handle local = m_localPeer.GetPeer();
    if (!local)
        return;
    LogTrace("CVantoraDoc::StartPeer(%d)", reason);
    AnnouncePeer();
    if (m_keepAliveQueue || local->GetPrivacy() == PEER_PRIVACY_PRIVATE)
        return;
    const int seconds = Configuration.GetPeerKeepAliveTimer();
    if (seconds <= 0)
        return;
    // The timer's thread only posts: the peer objects are the window thread's.
    m_keepAliveQueue = std::make_unique<TimerQueue>("Peer Keep Alive");
    m_keepAliveQueue->CreateTimer(std::chrono::seconds(seconds), std::chrono::seconds(seconds),
                                  [] { MessageBus::PostFrameMessage(UM_PEER_KEEPALIVE); });
}

void CVantoraDoc::StopPeer() {
    LogTrace("CVantoraDoc::StopPeer");
    if (m_keepAliveQueue)
        m_keepAliveQueue->Shutdown();
    m_keepAliveQueue.reset();
}

void CVantoraDoc::OnPeerKeepAlive() {
    const CPeerObject::Handle local = m_localPeer.GetPeer();
    if (!local || !m_keepAliveQueue)
        return;
    const std::vector<CPeerObject::Handle> members = local->GetMembers();
    for (const CPeerObject::Handle& member : members) {
        // Nothing heard from it for a whole period: the link is taken for dead.
        if (member->IsHeartbeatAlive() == 0 && member->GetStatus() != PEER_STATUS_DISCONNECTED) {
            LogWarning("NetworkKeepAliveTimerEvent: The heartbeat service has detected a dead "
                       "link to %s.",
                       member->GetId().c_str());
            member->SetStatus(PEER_STATUS_DISCONNECTED);
            member->SetConnected(0);
        }
        member->SetHeartbeatAlive(0);
        SendHello(*member, member->IsConnected() != 0);
    }
    // The heartbeat: each subscriber gets its site summary, and the high-water mark of calls
    // starts again.
    for (const CPeerObject::Handle& peer :
         local->GetSubscriptionList().GetSubscribers(kHeartbeatPackage))
        local->NotifyPeer(peer, kHeartbeatPackage, 0, {});
    g_MaxConcurrentCalls.store(0, std::memory_order_relaxed);
}

void CVantoraDoc::MarkMemberHeard(const CReceivedPeerMessage& received) {
    const CPeerObject::Handle local = m_localPeer.GetPeer();
    if (!local)
        return;
    for (const CPeerObject::Handle& member : local->GetMembers()) {
        if (member->GetContactAddress() != received.remoteAddress)
            continue;
        if (!received.tcp && member->GetContactPort() != received.remotePort)
            continue;
        member->SetHeartbeatAlive(1);
        return;
    }
}
