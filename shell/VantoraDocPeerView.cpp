// The document's part of the peer view's actions: the WAN peer list it edits, the links it asks
// for and drops, the hellos of its Refresh. Main thread, as every peer object's owner.
#include "shell/VantoraDoc.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "peer/PeerSocketRegistry.h"
#include "peer/PeerSocketService.h"
#include "peer/PeerTexts.h"
#include "peer/PeerViewModel.h"
#include "platform/MessageBus.h"

#include <filesystem>

std::string CVantoraDoc::GetWanPeerListPath() const {
    const std::filesystem::path path(Configuration.GetStaticPeerAddressesFile());
    if (path.is_absolute())
        return path.string();
    return (std::filesystem::path(Configuration.GetWorkingDirectory()) / path).string();
}

void CVantoraDoc::RefreshPeers() {
    const CPeerObject::Handle& local = m_localPeer.GetPeer();
    if (!local)
        return;
    BroadcastHello();
    // The members whose links are up hear the hello again over them.
    if (!m_peerLinks || !m_peerLinks->IsRunning() || local->GetPrivacy() == PEER_PRIVACY_PRIVATE)
        return;
    for (const CPeerObject::Handle& member : local->GetMembers())
        if (member->IsTCPLink() && member->IsConnected())
            SendHello(*member, true);
}

bool CVantoraDoc::AddWanPeer(const std::string& name, const std::string& address, int port) {
    const bool added = m_wanPeers.Add(CPeerViewModel::WanPeerLine(name, address, port));
    if (added)
        MessageBus::PostFrameMessage(PM_SEND_PEER_CONNECT, port,
                                     std::make_shared<std::string>(address));
    if (m_wanPeers.Save(GetWanPeerListPath(), false) != 1)
        LogError("Peer fabric: the WAN peer list '%s' cannot be written.",
                 GetWanPeerListPath().c_str());
    return added;
}

void CVantoraDoc::LoadWanPeers() {
    const CPeerObject::Handle& local = m_localPeer.GetPeer();
    if (m_wanPeers.Load(GetWanPeerListPath(), local.get(), true) == 1)
        LogInfo("Peer fabric: %d WAN peers listed in '%s'.",
                static_cast<int>(m_wanPeers.GetEntries().size()), GetWanPeerListPath().c_str());
}

void CVantoraDoc::RemoveWanPeers(CPeerObject& local,
                                 const std::vector<CPeerObject::Handle>& peers) {
    if (peers.empty())
        return;
    // The list's lines of the peers linked by TCP, by their contact address and port.
    if (!m_wanPeers.GetLines().empty()) {
        const std::vector<std::string> lines = m_wanPeers.GetLines();
        for (const CPeerObject::Handle& peer : peers) {
            if (!peer->IsTCPLink())
                continue;
            for (const std::string& line : lines) {
                CWanPeerList::Entry entry;
                if (CWanPeerList::ParseEntry(line, entry) &&
                    entry.address == peer->GetContactAddress() &&
                    entry.port == peer->GetContactPort())
                    m_wanPeers.Remove(line);
            }
        }
        if (m_wanPeers.Save(GetWanPeerListPath(), false) != 1)
            LogError("Peer fabric: the WAN peer list '%s' cannot be written.",
                     GetWanPeerListPath().c_str());
    }
    local.StopRemote(peers);
    for (const CPeerObject::Handle& peer : peers) {
        if (!peer->IsTCPLink())
            continue;
        if (m_peerLinks && m_peerLinks->IsRunning()) {
            const std::string address = peer->GetContactAddress();
            const int port = peer->GetContactPort();
            m_peerLinks->WithRegistry([&](CPeerSockets& registry) {
                if (const CPeerSockets::Handle socket = registry.FindTCPSocket(address, port))
                    registry.RemoveTCPConnection(socket);
                return 0;
            });
        }
        LogInfo("Peer fabric: peer %s at %s:%d is removed.", peer->GetDisplayName().c_str(),
                peer->GetContactAddress().c_str(), peer->GetContactPort());
        local.RemoveMember(peer);
    }
}
