// The document's side of remote control: what a member's INVITE, BYE, COMET, INFO, MESSAGE and
// REGISTER do at this probe, the announcement of the probe when its peering starts and the
// peering totals of a run. Only a member of the local peer may control the probe.
#include "shell/VantoraDoc.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "core/TextHelpers.h"
#include "peer/EventPackages.h"
#include "peer/InboundPeerMessage.h"
#include "peer/PeerLinkEvent.h"
#include "peer/PeerMessage.h"
#include "peer/PeerSendQueue.h"
#include "peer/PeerSocketService.h"
#include "peer/PeerTexts.h"
#include "peer/PeeringTotals.h"
#include "platform/UserPrompt.h"
#include "shell/AppGlobals.h"
#include "shell/PeerRequests.h"
#include "shell/StationStatus.h"
#include "sip/SipMessage.h"
#include "sip/SipTypes.h"

#include <atomic>
#include <ctime>
#include <set>
#include <string_view>

namespace {

constexpr std::string_view kRemoteStartType = "application/peerml/peer/remote/start";
constexpr std::string_view kRemoteStopType = "application/peerml/peer/remote/stop";
// A text message longer than this is cut for the log and the window.
constexpr size_t kMaxShownText = 1024;

std::atomic<int64_t> g_remoteRefused{0};

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A received text as the log and the window may show it: printable characters only (a line
// break becomes a blank), at most kMaxShownText of them. It is only ever shown.
std::string ShownText(std::string_view body) {
    std::string out;
    for (const char c : body) {
        if (out.size() >= kMaxShownText)
            break;
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r')
            continue;
        if (c == '\n' || c == '\t')
            out += ' ';
        else if (u >= 0x20 && u != 0x7f)
            out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string Who(const CPeerObject& member) {
    return member.GetId() + " (" + member.GetDisplayName() + ")";
}

} // namespace

int64_t CVantoraDoc::GetRemoteRequestsRefused() {
    return g_remoteRefused.load();
}

bool CVantoraDoc::OnRemoteControlRequest(const CReceivedPeerMessage& received) {
    MarkMemberHeard(received);
    CSipMessage& message = *received.message;
    const std::string_view method = message.GetMethodName();
    const bool control = method == "INVITE" || method == "BYE" || method == "COMET" ||
                         method == "INFO" || method == "MESSAGE" || method == "REGISTER";
    if (method == "NOTIFY" && PeerHeaderValue(message, LINE_EVENT) == kCallSummaryPackage)
        ++PeeringTotals().callSummariesReceived;
    if (!control)
        return false;
    CPeerObject& local = *m_localPeer.GetPeer();
    const CPeerObject::Handle member = SendingMember(local, received);
    if (!member) {
        // An announcement asks nothing of this probe: from a peer it holds no member for (a WAN
        // peer it does not load) it is only noted.
        if (method == "INFO") {
            LogDebug("Peer fabric: INFO from %s:%d, no member of this probe; nothing to do.",
                     received.remoteAddress.c_str(), received.remotePort);
            return true;
        }
        ++g_remoteRefused;
        if (m_remoteRefusedAddresses.insert(received.remoteAddress).second)
            LogWarning("Peer fabric: %s requests from %s:%d are refused: the sender is no member "
                       "of this probe.",
                       std::string(method).c_str(), received.remoteAddress.c_str(),
                       received.remotePort);
        return true;
    }
    if (method == "INVITE")
        OnRemoteStart(*member, message);
    else if (method == "BYE")
        OnRemoteStop(*member, message);
    else if (method == "COMET")
        OnRemoteMode(*member, message);
    else if (method == "INFO")
        OnMemberInfo(*member, message);
    else if (method == "MESSAGE")
        OnMemberText(*member, message);
    else
        OnMemberRegister(member, message);
    return true;
}

void CVantoraDoc::OnRemoteStart(CPeerObject& member, const CSipMessage& message) {
    CPeerObject& local = *m_localPeer.GetPeer();
    if (!SameText(PeerHeaderValue(message, LINE_CONTENT_TYPE), kRemoteStartType)) {
        LogWarning("Peer fabric: an INVITE from %s is no remote start; it is ignored.",
                   Who(member).c_str());
        return;
    }
    if (local.GetStatus() != PEER_STATUS_ONLINE || IsRunning()) {
        LogWarning("Peer fabric: remote start from %s refused: this probe is %s%s.",
                   Who(member).c_str(), local.GetStatusText().c_str(),
                   IsRunning() ? " and already runs" : "");
        return;
    }
    LogInfo("Peer fabric: remote start from %s.", Who(member).c_str());
    // The run the probe is set up for: the replay its options name, else a capture on its
    // adapters.
    const bool replay = Configuration.GetAutoReplay();
    // Nobody at this probe asked for the run: its steps ask nobody either.
    const UnattendedRun unattended;
    const int started = replay ? StartAutoReplay() : StartAnalyzer();
    if (started == 0 || !IsRunning()) {
        LogWarning("Peer fabric: remote start from %s: the analyzer did not start.",
                   Who(member).c_str());
        return;
    }
    m_remoteController = member.GetId();
    local.SetStatus(PEER_STATUS_REMOTE);
    LogInfo("Peer fabric: the analyzer runs for %s (%s).", Who(member).c_str(),
            replay ? "replay" : "capture");
}

void CVantoraDoc::OnRemoteStop(CPeerObject& member, const CSipMessage& message) {
    CPeerObject& local = *m_localPeer.GetPeer();
    if (!SameText(PeerHeaderValue(message, LINE_CONTENT_TYPE), kRemoteStopType)) {
        LogWarning("Peer fabric: a BYE from %s is no remote stop; it is ignored.",
                   Who(member).c_str());
        return;
    }
    if (local.GetStatus() != PEER_STATUS_REMOTE) {
        LogWarning("Peer fabric: remote stop from %s refused: this probe is %s.",
                   Who(member).c_str(), local.GetStatusText().c_str());
        return;
    }
    LogInfo("Peer fabric: remote stop from %s.", Who(member).c_str());
    StopAnalyzer(false);
    // A run that had ended already leaves the status to put back here.
    if (local.GetStatus() == PEER_STATUS_REMOTE)
        local.SetStatus(PEER_STATUS_ONLINE);
}

void CVantoraDoc::OnRemoteMode(CPeerObject& member, const CSipMessage& message) {
    const std::string subject = PeerHeaderValue(message, LINE_SUBJECT);
    if (subject != "opmode") {
        LogInfo("Peer fabric: COMET \"%s\" from %s; nothing to do at this probe.",
                ShownText(subject).c_str(), Who(member).c_str());
        return;
    }
    // The document is the one the sender holds for this probe: only its mode is taken.
    CPeerObject sent;
    sent.SetMode(-1);
    if (!sent.ApplyStatusDocument(std::string(message.GetPayload())) || sent.GetMode() < 0) {
        LogWarning("Peer fabric: the mode sent by %s carries no status; it is ignored.",
                   Who(member).c_str());
        return;
    }
    CPeerObject& local = *m_localPeer.GetPeer();
    local.SetMode(sent.GetMode());
    LogInfo("Peer fabric: %s set the mode of operation to %s.", Who(member).c_str(),
            local.GetModeText().c_str());
}

void CVantoraDoc::OnMemberInfo(CPeerObject& member, const CSipMessage& message) {
    const std::string subject = PeerHeaderValue(message, LINE_SUBJECT);
    if (subject != "online") {
        LogInfo("Peer fabric: INFO \"%s\" from %s; nothing to do at this probe.",
                ShownText(subject).c_str(), Who(member).c_str());
        return;
    }
    member.ApplyStatusMessage(&message);
    member.SetStatus(PEER_STATUS_ONLINE);
    LogInfo("Peer fabric: %s is online.", Who(member).c_str());
}

void CVantoraDoc::OnMemberText(CPeerObject& member, const CSipMessage& message) {
    const std::string text = ShownText(message.GetPayload());
    LogInfo("Peer fabric: message from %s: %s", Who(member).c_str(), text.c_str());
    if (UserPrompt::IsQuiet() || IsUnattended())
        return;
    // Shown, never acted on; the box does not hold the network's messages up.
    ShowPeerText("Message from " + member.GetDisplayName(), text);
}

void CVantoraDoc::OnMemberRegister(const CPeerObject::Handle& member, const CSipMessage& message) {
    CPeerObject& local = *m_localPeer.GetPeer();
    if (PeerHeaderValue(message, LINE_EXPIRES) != "0") {
        member->ApplyStatusMessage(&message);
        LogInfo("Peer fabric: %s registered.", Who(*member).c_str());
        return;
    }
    for (const std::string& package : local.GetSubscriptionsOf(member))
        local.GetSubscriptionList().Remove(package, member);
    local.RemoveRemotePeer(member);
    LogInfo("Peer fabric: %s took its leave; it is no member any more.", Who(*member).c_str());
    local.RemoveMember(member);
}

void CVantoraDoc::BroadcastHello() {
    CPeerObject& local = *m_localPeer.GetPeer();
    if (local.GetPrivacy() == PEER_PRIVACY_PRIVATE) {
        LogInfo("No Broadcast Hello - Private");
        return;
    }
    // Without the command port's socket there is nothing to send it through.
    if (!m_peerLinks || !m_peerLinks->IsRunning())
        return;
    // The hello names the probe itself, at its command port.
    const std::string text = BuildHelloText(local, false, true);
    if (text.empty()) {
        if (!IsUnattended())
            UserPrompt::MessageBox("BroadcastHello : Invalid OPTIONS message", "Error",
                                   PromptButtons::Ok, PromptIcon::Error);
        return;
    }
    if (Configuration.GetDisableUDPPeerBroadcast())
        LogInfo("No Broadcast Hello - Disabled");
    else
        QueuePeerWrite(text, "255.255.255.255", Configuration.GetCommandPort());
    ++PeeringTotals().optionsSent;
    const int daemonPort = g_DaemonPort.load();
    if (!g_DaemonHost.empty() && daemonPort != 0)
        QueuePeerWrite(text, g_DaemonHost, daemonPort);
}

void CVantoraDoc::AnnouncePeer() {
    CPeerObject& local = *m_localPeer.GetPeer();
    if (local.GetPrivacy() == PEER_PRIVACY_PRIVATE)
        return;
    local.SetStatus(PEER_STATUS_ONLINE);
    BroadcastHello();
    local.SendOnline();
}

void CVantoraDoc::RemoteRunEnded() {
    const CPeerObject::Handle& local = m_localPeer.GetPeer();
    if (!local || local->GetStatus() != PEER_STATUS_REMOTE)
        return;
    LogInfo("Peer fabric: the run for %s ended.", m_remoteController.c_str());
    m_remoteController.clear();
    local->SetStatus(PEER_STATUS_ONLINE);
}

void CVantoraDoc::LogPeeringTotals() {
    const PeeringTotalsRecord& totals = PeeringTotals();
    std::string text;
    const auto line = [&](const char* what, int64_t value) {
        LogOverride("*    %s %s", FormatThousands64String(value, text), what);
    };
    const std::string stars(70, '*');
    LogOverride("%s", stars.c_str());
    LogOverride("** Peering fabric information");
    line("calls detected", g_TotalCalls.load());
    line("calls completed", g_CallsCompleted.load());
    line("notifys sent", totals.notifysSent.load());
    line("calls reported", totals.callsReported.load());
    line("call summary notifications posted", totals.callSummariesPosted.load());
    line("call summary notifications received", totals.callSummariesReceived.load());
    LogOverride("%s", stars.c_str());
}

void CVantoraDoc::OnAggregatorLink(const PeerLinkEvent& link, bool up) {
    const CPeerObject::Handle& local = m_localPeer.GetPeer();
    if (!local)
        return;
    // Only the link to a configured aggregator counts towards the station's reboot watch.
    for (const CPeerObject::Handle& member : local->GetMembers()) {
        if (member->GetType() != PEER_TYPE_AGGREGATOR ||
            member->GetContactAddress() != link.remoteAddress ||
            member->GetContactPort() != link.remotePort)
            continue;
        if (up)
            StationLinks().SetAggregatorConnected(link.remoteAddress, std::time(nullptr));
        else
            StationLinks().SetAggregatorDown(std::time(nullptr));
        return;
    }
}
