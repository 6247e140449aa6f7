#include "peer/LocalPeer.h"

#include "core/Configuration.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "peer/PeerIdentifiers.h"
#include "peer/PeerTexts.h"
#include "platform/StrFormat.h"

#include <filesystem>
#include <system_error>

PeerIdentity CLocalPeer::MakeIdentity(const std::string& hostName, const std::string& address) {
    PeerIdentity identity;
    identity.displayName = hostName.empty() ? std::string("Vantora") : hostName;
    // The id names this peer among all others: random, so that two probes set up the same way
    // are still two peers.
    identity.id = StrFormat("vantora-%04x%04x%04x", PeerRandomInRange(1, 65535),
                            PeerRandomInRange(1, 65535), PeerRandomInRange(1, 65535));
    identity.address = address;
    identity.port = Configuration.GetCommandPort();
    identity.type = PEER_TYPE_VANTORA;
    identity.lifespan = PEER_LIFESPAN_TRANSIENT;
    identity.privacy = PEER_PRIVACY_INVITATION_ONLY;
    identity.mode = PEER_MODE_UNDEFINED;
    return identity;
}

void CLocalPeer::Start(const std::string& path, int instance, const PeerIdentity& made) {
    m_path = path;
    m_instance = instance;
    m_peer = CPeerObject::Create(CPeerObject::kAppName);
    m_peer->SetIdentity(made);
    const std::string section = StrFormat("Instance %d", instance);

    std::error_code error;
    const bool exists = !path.empty() && std::filesystem::exists(path, error);
    CIniFile file(path);
    file.SetSection(section);
    if (exists) {
        file.Open();
        m_fileStatus = file.GetLoadStatus();
    } else {
        m_fileStatus = LoadStatus::Missing;
    }

    if (IsKeptFromSaves(m_fileStatus)) {
        LogError("Peer file '%s' cannot be used (%s); the peer starts as %s and the file is kept "
                 "until its identity changes.",
                 path.c_str(), file.GetLoadProblem().c_str(), made.id.c_str());
        m_stored = made;
        return;
    }
    const bool hasSection = exists && file.SectionExists(section);
    file.Close();
    if (hasSection && m_peer->LoadPeerFile(path, instance) == 1) {
        m_fileStatus = LoadStatus::Read;
        m_stored = m_peer->GetIdentity();
        LogInfo("Peer file '%s': section '%s' read; the local peer is %s.", path.c_str(),
                section.c_str(), m_peer->GetId().c_str());
        return;
    }
    m_fileStatus = LoadStatus::Missing;
    LogInfo("Peer file '%s' has no section '%s'; the local peer %s is saved there.", path.c_str(),
            section.c_str(), made.id.c_str());
    Save();
}

bool CLocalPeer::Save() {
    if (!m_peer || m_path.empty())
        return false;
    if (m_peer->SavePeerFile(m_path, m_instance) != 1) {
        LogError("Peer file '%s': the identity of the local peer could not be saved.",
                 m_path.c_str());
        return false;
    }
    m_stored = m_peer->GetIdentity();
    m_fileStatus = LoadStatus::Read;
    return true;
}

bool CLocalPeer::SaveIfChanged() {
    if (!m_peer)
        return true;
    if (m_peer->GetIdentity() == m_stored)
        return true;
    return Save();
}

void CLocalPeer::Stop() {
    m_peer.reset();
}
