// The document's part of the peer fabric: the local peer from start-up to shut-down, and the
// peer trace in between.
#include "shell/VantoraDoc.h"

#include "calls/ActiveCalls.h"
#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/StringList.h"
#include "core/TextHelpers.h"
#include "peer/InboundPeerMessage.h"
#include "peer/NetLatTest.h"
#include "peer/PeerMessage.h"
#include "peer/PeerSocketService.h"
#include "peer/PeerTexts.h"
#include "peer/PeerTrace.h"
#include "peerxml/PeerFabric.h"
#include "platform/MessageBus.h"
#include "platform/StrFormat.h"
#include "shell/AppGlobals.h"
#include "shell/HostAddresses.h"
#include "sip/SipMessage.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <string_view>

namespace {

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}

// The address the probe is reached at: its first own address, the loopback one when it has
// none.
std::string FirstHostAddress() {
    CStringList addresses;
    int error = 0;
    if (FindLocalIPAddresses(addresses, error) && !addresses.IsEmpty())
        return addresses[0];
    return "127.0.0.1";
}

// A document on one log line: its CR LF line ends as blanks, its secrets blanked.
std::string OneLine(const std::string& document) {
    std::string line = RedactPasswords(document);
    std::string out;
    out.reserve(line.size());
    for (const char c : line) {
        if (c == '\r')
            continue;
        out += c == '\n' ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The network tests the options ask for.
NetworkLatencySettings NetworkTestSettings() {
    NetworkLatencySettings settings;
    settings.runLatencyTest = Configuration.GetRunNetworkLatencyTest();
    for (const std::string& address : Configuration.GetNetworkEdgePublicAddresses())
        settings.edgeAddresses.push_back(address);
    for (const std::string& address : Configuration.GetNetworkEdgePrivateAddresses())
        settings.edgeAddresses.push_back(address);
    settings.ignoreBelowMs = Configuration.GetIgnoreNetworkLatencyBelow();
    settings.querySntp = Configuration.GetQuerySNTPTime();
    settings.sntpHost = Configuration.GetSNTPHostName();
    settings.sntpIntervalSeconds = Configuration.GetSNTPQueryInterval();
    settings.setSystemClock = Configuration.GetUseSNTPToSetSystemClock();
    return settings;
}

// The local peer's latency test stream: from this probe's address and send port to the
// network edge's receive port.
std::string LatencyTestDefinition(const CPeerObject& peer, const NetworkLatencySettings& settings) {
    CNetLatTest test(peer.GetId().c_str());
    test.SetEndpointDefaults();
    test.SetAt("senderaddress", peer.GetAddress(), "Sender's Address");
    test.SetAt("senderport", std::to_string(Configuration.GetNetworkLatencyTestSendPort()),
               "Sender's Port");
    if (!settings.edgeAddresses.empty())
        test.SetAt("receiveraddress", settings.edgeAddresses.front(), "Receiver's Address");
    test.SetAt("receiverport", std::to_string(Configuration.GetNetworkLatencyTestReceivePort()),
               "Receiver's Port");
    std::string text;
    test.ToXml(text, "");
    return OneLine(text);
}

std::string InWorkingFolder(const std::string& name) {
    const std::filesystem::path path(name);
    if (path.is_absolute())
        return name;
    return (std::filesystem::path(Configuration.GetWorkingDirectory()) / path).string();
}

bool IsPrivate(const CPeerObject& peer) {
    return peer.GetPrivacy() == PEER_PRIVACY_PRIVATE;
}

// The address the command port binds to: the local peer's own when it is one of this host's
// dotted quads (the loopback one included), every interface otherwise.
std::string BindAddress(const CPeerObject& peer) {
    const std::string address = peer.GetAddress();
    if (address == "127.0.0.1" || IsValidIPAddress(address.c_str()))
        return address;
    return std::string();
}

// A hello carries its sender's status document: the member at the sender's address takes it
// (a datagram comes from the sender's command port; a link the sender made, from a port of the
// system's choice, so there the address alone names the member).
void TakeHelloStatus(CPeerObject& local, const CReceivedPeerMessage& received) {
    for (const CPeerObject::Handle& member : local.GetMembers()) {
        if (member->GetContactAddress() != received.remoteAddress)
            continue;
        if (!received.tcp && member->GetContactPort() != received.remotePort)
            continue;
        if (member->ApplyStatusMessage(received.message.get()))
            LogInfo("Peer fabric: the peer at %s:%d is %s (%s), %s.",
                    member->GetContactAddress().c_str(), member->GetContactPort(),
                    member->GetId().c_str(), member->GetDisplayName().c_str(),
                    member->GetStatusText().c_str());
        return;
    }
}

} // namespace

void CVantoraDoc::OpenLocalChannel() {
    // One channel per working folder and instance: probes in other folders never meet it.
    auto channel = std::make_unique<CPipeChannel>(
        CPipeChannel::MakeIdentifier(Configuration.GetWorkingDirectory()));
    PipeChannelOptions options;
    options.name = StrFormat("Instance %d", Configuration.GetInstanceNumber());
    options.pipeFlags = CPipeChannel::kServerWrites | CPipeChannel::kClientWrites;
    options.server = true;
    options.callback = [](void*, const uint8_t*, size_t count) {
        LogDebug("Local channel: %zu bytes received.", count);
    };
    if (!channel->Open(options)) {
        LogWarning("Peer fabric: the local channel '%s' cannot be opened (status 0x%08X).",
                   options.name.c_str(), channel->GetStatus());
        return;
    }
    LogInfo("Peer fabric: local channel '%s' open in '%s'.", options.name.c_str(),
            channel->GetKeyPath().c_str());
    m_localChannel = std::move(channel);
}

void CVantoraDoc::StartPeerFabric() {
    if (m_localPeer.GetPeer())
        return;
    m_localPeer.Start(Configuration.GetPeerConfigFile(), Configuration.GetInstanceNumber(),
                      CLocalPeer::MakeIdentity(HostName(), FirstHostAddress()));
    CPeerObject& peer = *m_localPeer.GetPeer();
    // The session's site summary is the local peer's own: its snapshots start here.
    std::string summary;
    peer.BuildSiteSummaryXml(peer, summary);
    const std::string tracePath =
        (std::filesystem::path(Configuration.GetWorkingDirectory()) / kPeerTraceFileName).string();
    if (OpenPeerTrace(tracePath))
        LogInfo("Peer fabric: tracing peer messages to '%s'.", tracePath.c_str());
    LogInfo("Peer fabric: local peer %s (%s) at %s:%d, %s.", peer.GetId().c_str(),
            peer.GetDisplayName().c_str(), peer.GetAddress().c_str(), peer.GetPort(),
            peer.GetTypeText().c_str());
    OpenLocalChannel();
    const NetworkLatencySettings tests = NetworkTestSettings();
    if (tests.runLatencyTest)
        LogInfo("Peer fabric: network latency test %s", LatencyTestDefinition(peer, tests).c_str());
    m_networkTests.Start(tests);
    StartPeerNotifications();
    StartPeerLinks();
    StartPeer(0);
}

void CVantoraDoc::StartPeerLinks() {
    CPeerObject& peer = *m_localPeer.GetPeer();
    const std::string wanPath = InWorkingFolder(Configuration.GetStaticPeerAddressesFile());
    if (m_wanPeers.Load(wanPath, &peer, false) == 1)
        LogInfo("Peer fabric: %d WAN peers listed in '%s'.",
                static_cast<int>(m_wanPeers.GetEntries().size()), wanPath.c_str());
    CPeerSocketService::Settings settings;
    settings.localAddress = BindAddress(peer);
    settings.commandPort = Configuration.GetCommandPort();
    settings.reconnectPeriod = std::chrono::seconds(Configuration.GetPeerReConnectTimer());
    // The WAN peers may always talk to the probe; it connects to them only when the option says
    // so.
    const bool connectWanPeers = Configuration.GetLoadStaticPeerList();
    for (const CWanPeerList::Entry& entry : m_wanPeers.GetEntries()) {
        settings.knownAddresses.push_back(entry.address);
        if (connectWanPeers)
            settings.wanPeers.emplace_back(entry.address, entry.port);
    }
    if (!g_DaemonHost.empty())
        settings.knownAddresses.push_back(g_DaemonHost);
    // Only known peers are heard: with none, a listening command port could only refuse, so it
    // is not opened on the host's addresses at all.
    if (settings.knownAddresses.empty()) {
        LogInfo("Peer fabric: no WAN peer or daemon is known; the command port stays closed.");
        return;
    }
    // The service outlives its stop: the Queue Writer thread may still be handing it a message
    // when the stop removes it as the peer sender.
    if (!m_peerLinks)
        m_peerLinks = std::make_unique<CPeerSocketService>();
    if (!m_peerLinks->Start(settings))
        return;
    peer.SetLocalSocketAddress(settings.localAddress);
    peer.SetLocalSocketPort(m_peerLinks->GetUdpPort());
    if (IsPrivate(peer)) {
        LogInfo("No Broadcast Hello - Private");
        return;
    }
    if (!connectWanPeers)
        return;
    // Each WAN peer hears the hello at once as a datagram, and gets a TCP link (the window
    // makes it, as for every connect asked of it); the reconnect timer brings lost links back.
    for (const CWanPeerList::Entry& entry : m_wanPeers.GetEntries()) {
        const CPeerObject::Handle member = MemberAt(entry.address, entry.port, entry.name);
        SendHello(*member, false);
        MessageBus::PostFrameMessage(PM_SEND_PEER_CONNECT, entry.port,
                                     std::make_shared<std::string>(entry.address));
    }
}

CPeerObject::Handle CVantoraDoc::MemberAt(const std::string& address, int port,
                                          const std::string& name) {
    CPeerObject& local = *m_localPeer.GetPeer();
    for (const CPeerObject::Handle& member : local.GetMembers())
        if (member->GetContactAddress() == address && member->GetContactPort() == port)
            return member;
    const std::string id = name.empty() ? "peer-" + address : name;
    CPeerObject::Handle member = CPeerObject::Create(nullptr, id.c_str(), address.c_str(),
                                                     (name.empty() ? id : name).c_str());
    member->SetPort(port);
    member->SetTCPLink(1);
    member->SetContactAddress(address);
    member->SetContactPort(port);
    local.AddMember(member);
    if (m_peerLinks)
        m_peerLinks->AddKnownAddress(address);
    return member;
}

std::string CVantoraDoc::BuildHelloText(const CPeerObject& target, bool tcp, bool toCommandPort) {
    CPeerObject& local = *m_localPeer.GetPeer();
    PeerRequest request;
    request.method = PeerMethod::Options;
    request.tcp = tcp;
    request.toCommandPort = toCommandPort;
    local.BuildStatusXml(request.body);
    const CPeerMessage message = BuildPeerRequest(local, target, request);
    if (!message.IsValid()) {
        LogOverride("BroadcastHello : Invalid OPTIONS message");
        return std::string();
    }
    return message.GetText();
}

bool CVantoraDoc::QueuePeerWrite(const std::string& text, const std::string& address, int port,
                                 const std::string& peerName) {
    auto item = std::make_unique<CActionItem>(CActionItem::kWriteToPeer, nullptr, text, address,
                                              port, "", "");
    if (!peerName.empty())
        item->SetPeerName(peerName);
    if (!g_ActionQueue.Put(std::move(item)))
        return false;
    const CPeerObject& local = *m_localPeer.GetPeer();
    WritePeerTrace(text, local.GetLocalSocketAddress(), local.GetLocalSocketPort(), address, port,
                   true);
    return true;
}

bool CVantoraDoc::SendHello(CPeerObject& member, bool tcp) {
    const std::string text = BuildHelloText(member, tcp, false);
    return !text.empty() && QueuePeerWrite(text, member.GetContactAddress(),
                                           member.GetContactPort(), member.GetDisplayName());
}

void CVantoraDoc::ConnectPeer(const std::string& address, int port) {
    const CPeerObject::Handle& local = m_localPeer.GetPeer();
    if (!local || !m_peerLinks || !m_peerLinks->IsRunning() || IsPrivate(*local))
        return;
    MemberAt(address, port, std::string());
    m_peerLinks->Connect(address, port);
}

void CVantoraDoc::OnPeerLinkUp(const PeerLinkEvent& link) {
    const CPeerObject::Handle& local = m_localPeer.GetPeer();
    if (!local)
        return;
    if (link.accepted) {
        LogInfo("Peer fabric: a TCP link from %s:%d was accepted.", link.remoteAddress.c_str(),
                link.remotePort);
        return;
    }
    const CPeerObject::Handle member = MemberAt(link.remoteAddress, link.remotePort, std::string());
    member->SetTCPLink(1);
    member->SetContactAddress(link.remoteAddress);
    member->SetContactPort(link.remotePort);
    member->SetConnected(1);
    LogInfo("Peer fabric: peer %s is connected at %s:%d over TCP.",
            member->GetDisplayName().c_str(), link.remoteAddress.c_str(), link.remotePort);
    SendHello(*member, true);
}

void CVantoraDoc::OnPeerLinkDown(const PeerLinkEvent& link) {
    const CPeerObject::Handle& local = m_localPeer.GetPeer();
    if (local && link.owned)
        for (const CPeerObject::Handle& member : local->GetMembers())
            if (member->GetContactAddress() == link.remoteAddress &&
                member->GetContactPort() == link.remotePort)
                member->SetConnected(0);
    LogInfo("Peer fabric: the TCP link to %s:%d is down (error %d); it is removed%s.",
            link.remoteAddress.c_str(), link.remotePort, link.error,
            link.owned ? " and will be connected again" : "");
    if (m_peerLinks)
        m_peerLinks->RemoveLink(link.socketId);
}

void CVantoraDoc::OnPeerMessageReceived(const CReceivedPeerMessage& received) {
    const CPeerObject::Handle& local = m_localPeer.GetPeer();
    if (!local) {
        LogWarning("MainFrame::CM_MESSAGE_RECEIVED: No peer object.");
        return;
    }
    if (IsPrivate(*local)) {
        LogWarning("MainFrame::CM_MESSAGE_RECEIVED: Peer object's privacy is enabled.");
        return;
    }
    CSipMessage& message = *received.message;
    LogInfo("Peer fabric: received %s %s from %s (%s) at %s:%d over %s.", message.GetMethodName(),
            message.GetTypeName(), message.GetSourceUser().c_str(),
            message.GetSourceDisplayName().c_str(), received.remoteAddress.c_str(),
            received.remotePort, received.tcp ? "TCP" : "UDP");
    WritePeerTrace(received.text, local->GetLocalSocketAddress(), local->GetLocalSocketPort(),
                   received.remoteAddress, received.remotePort, false);
    if (std::string_view(message.GetMethodName()) == "NOTIFY")
        OnPeerNotify(received);
    if (std::string_view(message.GetMethodName()) == "OPTIONS")
        TakeHelloStatus(*local, received);
    else if (std::string_view(message.GetMethodName()) == "SUBSCRIBE")
        OnSubscribeReceived(received);
    OnRemoteControlRequest(received);
    LogTrace("@ CmdUAS - Exiting");
}

void CVantoraDoc::UpdatePeerCalls() {
    const CPeerObject::Handle& peer = m_localPeer.GetPeer();
    if (!peer)
        return;
    const int64_t active = std::clamp<int64_t>(ActiveCallCount(), 0, INT_MAX);
    peer->SetCalls(static_cast<int>(active));
    CheckPeerNotifications();
}

void CVantoraDoc::StopPeerFabric() {
    const CPeerObject::Handle peer = m_localPeer.GetPeer();
    if (!peer)
        return;
    StopPeer();
    UpdatePeerCalls();
    EndReceivedDocuments();
    std::string status;
    std::string summary;
    peer->BuildStatusXml(status);
    peer->BuildSiteSummaryXml(*peer, summary);
    LogInfo("Peer fabric: status of the local peer: %s", OneLine(status).c_str());
    LogInfo("Peer fabric: site summary of the session: %s", OneLine(summary).c_str());
    const PeerMessageStatistics& messages = PeerMessageCounters();
    const int64_t refused =
        messages.unsafeValues.load() + messages.missingKeys.load() + messages.unterminated.load();
    if (refused != 0)
        LogWarning("Peer fabric: %lld peer messages refused (%lld with a line break or placeholder "
                   "mark in a header value, %lld with a value missing, %lld unterminated).",
                   static_cast<long long>(refused),
                   static_cast<long long>(messages.unsafeValues.load()),
                   static_cast<long long>(messages.missingKeys.load()),
                   static_cast<long long>(messages.unterminated.load()));
    m_networkTests.Stop();
    StopPeerNotifications();
    if (m_localChannel)
        m_localChannel->Close();
    m_localChannel.reset();
    if (m_peerLinks)
        m_peerLinks->Stop();
    m_localPeer.SaveIfChanged();
    ClosePeerTrace();
    m_localPeer.Stop();
}
