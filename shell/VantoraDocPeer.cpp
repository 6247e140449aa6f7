// The document's part of the peer fabric: the local peer from start-up to shut-down, and the
// peer trace in between.
#include "shell/VantoraDoc.h"

#include "calls/ActiveCalls.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/StringList.h"
#include "peer/NetLatTest.h"
#include "peer/PeerMessage.h"
#include "peer/PeerTrace.h"
#include "peerxml/PeerFabric.h"
#include "platform/StrFormat.h"
#include "shell/HostAddresses.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>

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
}

void CVantoraDoc::UpdatePeerCalls() {
    const CPeerObject::Handle& peer = m_localPeer.GetPeer();
    if (!peer)
        return;
    const int64_t active = std::clamp<int64_t>(ActiveCallCount(), 0, INT_MAX);
    peer->SetCalls(static_cast<int>(active));
}

void CVantoraDoc::StopPeerFabric() {
    const CPeerObject::Handle peer = m_localPeer.GetPeer();
    if (!peer)
        return;
    UpdatePeerCalls();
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
    if (m_localChannel)
        m_localChannel->Close();
    m_localChannel.reset();
    m_localPeer.SaveIfChanged();
    ClosePeerTrace();
    m_localPeer.Stop();
}
