#include "peer/PeerObject.h"

#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "peer/EventPackages.h"
#include "peer/PeerTexts.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <mutex>

namespace {

// The packages a removed member leaves; the event packages of alerts and alarms and the remote
// test go with the subscriptions' own ends.
constexpr std::array kMemberPackages = {
    kStatusPackage,     kCallSummaryPackage,   kWatchSummaryPackage, kErrorSummaryPackage,
    kAlertAlarmPackage, kRemoteUpdatesPackage, kHeartbeatPackage};

std::mutex& PublisherLock() {
    static std::mutex lock;
    return lock;
}

CPeerObject::Publisher& InstalledPublisher() {
    static CPeerObject::Publisher publisher; // guarded by PublisherLock()
    return publisher;
}

bool Given(const char* text) {
    return text != nullptr && *text != '\0';
}

} // namespace

CPeerObject::CPeerObject(const char* applicationName, const char* id, const char* address,
                         const char* displayName)
    : m_port(Configuration.GetCommandPort()), m_created(static_cast<int64_t>(std::time(nullptr))),
      m_localSocketPort(m_port), m_contactPort(m_port) {
    if (Given(applicationName))
        m_applicationName = applicationName;
    if (Given(id))
        m_id = id;
    if (Given(address))
        m_address = address;
    if (Given(displayName))
        m_displayName = displayName;
    m_dictionary.SetAt("TRANSPORT-PROTOCOL", "UDP");
    m_dictionary.SetAt("SIP-VERSION", kSipVersion);
    m_dictionary.SetAt("LOCAL-DISPLAY-NAME", m_displayName);
    m_dictionary.SetAt("LOCAL-ID", m_id);
    m_dictionary.SetAt("LOCAL-ADDR", m_address);
    m_dictionary.SetAt("LOCAL-PORT", StrFormat("%d", m_port));
    m_dictionary.SetAt("APP-NAME", kAppName);
    m_dictionary.SetAt("APP-VERSION", kAppVersion);
}

CPeerObject::~CPeerObject() {
    RemoveAllMembers();
}

void CPeerObject::SetId(const std::string& id) {
    m_id = id;
    m_dictionary.SetAt("LOCAL-ID", id);
}

void CPeerObject::SetDisplayName(const std::string& name) {
    m_displayName = name;
    m_dictionary.SetAt("LOCAL-DISPLAY-NAME", name);
}

void CPeerObject::SetAddress(const std::string& address) {
    m_address = address;
    m_dictionary.SetAt("LOCAL-ADDR", address);
}

void CPeerObject::SetPort(int port) {
    m_port = port;
    m_dictionary.SetAt("LOCAL-PORT", StrFormat("%d", port));
}

void CPeerObject::SetReportingStation(const std::string& station) {
    m_reportingStation = station;
    m_dictionary.SetAt("REPORTED-BY", station);
}

void CPeerObject::PublishStatusWhenGrouped() {
    // Only a peer that knows others has anyone to tell.
    if (!m_members.empty())
        Publish(kStatusPackage);
}

void CPeerObject::SetStatus(int status) {
    if (status == m_status)
        return;
    m_status = status;
    PublishStatusWhenGrouped();
}

void CPeerObject::SetMode(int mode) {
    if (mode == m_mode)
        return;
    m_mode = mode;
    PublishStatusWhenGrouped();
}

void CPeerObject::SetMaxCalls(int maxCalls) {
    if (maxCalls == m_maxCalls)
        return;
    m_maxCalls = maxCalls;
    PublishStatusWhenGrouped();
}

std::string CPeerObject::GetStatusText() const {
    return PeerStatusText(m_status);
}

std::string CPeerObject::GetTypeText() const {
    return PeerAppTypeText(m_type);
}

std::string CPeerObject::GetLifespanText() const {
    return PeerLifespanText(m_lifespan);
}

std::string CPeerObject::GetPrivacyText() const {
    return PeerPrivacyText(m_privacy);
}

std::string CPeerObject::GetModeText() const {
    return PeerModeText(m_mode);
}

PeerIdentity CPeerObject::GetIdentity() const {
    return {m_displayName, m_id,   m_address,         m_port, m_type, m_lifespan,
            m_privacy,     m_mode, m_reportingStation};
}

void CPeerObject::SetIdentity(const PeerIdentity& identity) {
    SetDisplayName(identity.displayName);
    SetId(identity.id);
    SetAddress(identity.address);
    SetPort(identity.port);
    SetType(identity.type);
    SetLifespan(identity.lifespan);
    SetPrivacy(identity.privacy);
    SetMode(identity.mode);
    SetReportingStation(identity.reportingStation);
}

void CPeerObject::SetConnected(int up) {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (up != 0 && m_linkUp == 0) {
        m_connectedAt = now;
        m_linkUp = 1;
    } else if (up == 0 && m_linkUp != 0) {
        m_linkUp = 0;
        m_disconnectedAt = now;
        ++m_disconnectCount;
    }
}

std::string CPeerObject::GetContactAddress() const {
    return m_tcpLink != 0 ? m_contactAddress : m_address;
}

int CPeerObject::GetContactPort() const {
    return m_tcpLink != 0 ? m_contactPort : m_port;
}

void CPeerObject::CopyFrom(const CPeerObject& other) {
    m_id = other.m_id;
    m_displayName = other.m_displayName;
    m_address = other.m_address;
    m_port = other.m_port;
    m_status = other.m_status;
    m_maxCalls = other.m_maxCalls;
    m_calls = other.m_calls;
    m_type = other.m_type;
    m_mode = other.m_mode;
    m_lifespan = other.m_lifespan;
    m_privacy = other.m_privacy;
    m_changed = true;
}

int CPeerObject::AddMember(const Handle& peer) {
    if (!peer || peer.get() == this || IsMember(peer.get()))
        return 0;
    m_members.push_back(peer);
    m_changed = true;
    return 1;
}

int CPeerObject::RemoveMember(const Handle& given) {
    // A copy: the handle given may be the list's own entry, which the erase below destroys.
    const Handle peer = given;
    const auto found = std::find(m_members.begin(), m_members.end(), peer);
    if (!peer || found == m_members.end())
        return 0;
    for (const char* package : kMemberPackages)
        m_subscriptions.Remove(package, peer);
    RemoveRemotePeer(peer);
    // Whatever still waits to be sent to it goes too, by its id: nothing follows the object.
    ForgetPeerMessages(peer->GetId(), peer->GetContactAddress(), peer->GetContactPort());
    m_members.erase(found);
    m_changed = true;
    return 1;
}

void CPeerObject::RemoveAllMembers() {
    if (!m_members.empty())
        m_changed = true;
    while (!m_members.empty())
        RemoveMember(m_members.front());
}

CPeerObject::Handle CPeerObject::FindMemberById(const std::string& id) const {
    for (const Handle& member : m_members) {
        if (member->GetId() == id)
            return member;
    }
    return nullptr;
}

CPeerObject::Handle CPeerObject::FindDisconnectedMember(const std::string& address) const {
    for (const Handle& member : m_members) {
        if (member->GetStatus() == PEER_STATUS_DISCONNECTED &&
            member->GetContactAddress() == address)
            return member;
    }
    return nullptr;
}

bool CPeerObject::IsMember(const CPeerObject* peer) const {
    if (peer == nullptr)
        return false;
    if (peer == this)
        return true;
    return std::any_of(m_members.begin(), m_members.end(),
                       [peer](const Handle& member) { return member.get() == peer; });
}

int CPeerObject::AddRemotePeer(const Handle& peer) {
    if (!peer)
        return 0;
    for (const std::weak_ptr<CPeerObject>& held : m_remotePeers) {
        if (held.lock() == peer)
            return 0;
    }
    m_remotePeers.push_back(peer);
    return 1;
}

int CPeerObject::RemoveRemotePeer(const Handle& peer) {
    if (!peer)
        return 0;
    for (auto it = m_remotePeers.begin(); it != m_remotePeers.end(); ++it) {
        if (it->lock() == peer) {
            m_remotePeers.erase(it);
            return 1;
        }
    }
    return 0;
}

std::vector<CPeerObject::Handle> CPeerObject::GetRemotePeers() const {
    std::vector<Handle> result;
    for (const std::weak_ptr<CPeerObject>& held : m_remotePeers) {
        if (Handle peer = held.lock())
            result.push_back(std::move(peer));
    }
    return result;
}

int CPeerObject::GetRemoteCount() const {
    return static_cast<int>(GetRemotePeers().size());
}

void CPeerObject::CountPublication(const std::string& package) {
    ++m_publications;
    Publisher publisher;
    {
        std::lock_guard lock(PublisherLock());
        publisher = InstalledPublisher();
    }
    if (publisher)
        publisher(*this, package);
}

void CPeerObject::SetPublisher(Publisher publisher) {
    std::lock_guard lock(PublisherLock());
    InstalledPublisher() = std::move(publisher);
}
