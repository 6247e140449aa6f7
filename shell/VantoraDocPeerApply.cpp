// What a received peer document does at this probe: a NOTIFY from a member is applied to that
// member (its status, its call report request, the watches it places here), its alerts, alarms
// and site summary are logged, and the call summaries of another probe meet this probe's own
// calls in the live QoS Compare Summary. Only members are heard; a reply goes where the options'
// reply address choice says, and only to a known peer.
#include "shell/VantoraDoc.h"

#include "capture/WatchLists.h"
#include "core/Log.h"
#include "peer/EventPackages.h"
#include "peer/InboundPeerMessage.h"
#include "peerxml/ControlElements.h"
#include "peerxml/EventElements.h"
#include "peerxml/PeerFabric.h"
#include "peerxml/PeerXmlElements.h"
#include "peerxml/ReplyAddress.h"
#include "reports/CallSummary.h"
#include "reports/QoSCompare.h"
#include "reports/ReportManager.h"
#include "shell/AppGlobals.h"
#include "shell/PeerRequests.h"
#include "sip/SipMessage.h"

#include <string_view>

namespace {

constexpr std::string_view kPeerCallDataType = "application/peerml/peer/call/data";

// Up to the first ';' (a content type's parameters), blanks cut.
std::string WithoutParameters(const std::string& value) {
    std::string bare = value.substr(0, value.find(';'));
    while (!bare.empty() && (bare.back() == ' ' || bare.back() == '\t'))
        bare.pop_back();
    return bare;
}

std::string MemberName(const CPeerObject& member) {
    return member.GetId() + " (" + member.GetDisplayName() + ")";
}

void LogPeerEvent(const CPeerObject& member, const CAlertAlarmEventElement& event) {
    LogWarning("Peer fabric: %s from %s: %s (metric %d, value %.2f, threshold %.2f, call %s, "
               "at %s).",
               event.GetElementName(), MemberName(member).c_str(), event.text.c_str(), event.metric,
               event.value, event.threshold, event.callid.empty() ? "none" : event.callid.c_str(),
               event.timestamp.c_str());
}

} // namespace

CPeerObject::Handle CVantoraDoc::AuthorisedMember(const CReceivedPeerMessage& received) {
    const CPeerObject::Handle& local = m_localPeer.GetPeer();
    if (local)
        if (CPeerObject::Handle member = SendingMember(*local, received))
            return member;
    ++m_receivedDocuments.refused;
    if (m_receivedDocuments.refusedAddresses.insert(received.remoteAddress).second)
        LogWarning("Peer fabric: documents from %s:%d are refused: it is no member of this probe.",
                   received.remoteAddress.c_str(), received.remotePort);
    return nullptr;
}

void CVantoraDoc::OnPeerNotify(const CReceivedPeerMessage& received) {
    CSipMessage& message = *received.message;
    // A response to one of this probe's own NOTIFY requests is no document to apply.
    if (message.GetResponseCode() != 0)
        return;
    const CPeerObject::Handle member = AuthorisedMember(received);
    if (!member) {
        SendPeerReply(received, 403);
        return;
    }
    const std::string package = PeerHeaderValue(message, LINE_EVENT);
    const std::string contentType = WithoutParameters(PeerHeaderValue(message, LINE_CONTENT_TYPE));
    const std::string body(message.GetPayload());
    CPeerFabric reader;
    if (!reader.ParseDocument(body) || reader.GetRoot() == nullptr) {
        ++m_receivedDocuments.faulty;
        LogWarning("Peer fabric: the NOTIFY of %s from %s carries no peer document; it is "
                   "dropped.",
                   package.c_str(), MemberName(*member).c_str());
        SendPeerReply(received, 400);
        return;
    }
    bool applied = false;
    if (reader.GetCount(CPeerFabric::STATUS) > 0) {
        applied = true;
        if (reader.ApplyStatus(*member))
            LogInfo("Peer fabric: the peer at %s:%d is %s (%s), %s.",
                    received.remoteAddress.c_str(), received.remotePort, member->GetId().c_str(),
                    member->GetDisplayName().c_str(), member->GetStatusText().c_str());
    }
    if (reader.GetCount(CPeerFabric::WATCHES) > 0) {
        // The watches the member places here replace those it placed before (a withdrawal is
        // a SUBSCRIBE's, with Expires 0).
        applied = true;
        reader.ApplyWatches(*member, true);
        LogInfo("Peer fabric: %s watches %zu values at this probe.", MemberName(*member).c_str(),
                PeerWatches(member).size());
    } else if (reader.ApplyCallStatus(*member)) {
        applied = true;
        LogInfo("Peer fabric: %s asks for call reports: mode %d, every %d s, depth %d.",
                MemberName(*member).c_str(), member->GetCallStatusMode(),
                member->GetCallStatusFrequency(), member->GetCallStatusDepth());
    }
    CFabricElement::Position position = 0;
    const CPeerXmlElement& root = *reader.GetRoot();
    for (CFabricElement* child = root.GetFirstChild(position); child != nullptr;
         child = root.GetNextChild(position)) {
        if (const auto* event = dynamic_cast<const CAlertAlarmEventElement*>(child)) {
            applied = true;
            LogPeerEvent(*member, *event);
        } else if (const auto* site = dynamic_cast<const CSiteSummaryElement*>(child)) {
            applied = true;
            LogInfo("Peer fabric: site summary of %s: %d calls, %d completed, %d active, a peak "
                    "of %d.",
                    MemberName(*member).c_str(), site->rca, site->rcc, site->cac, site->hwm);
        }
    }
    // The call summaries of the member's finished calls meet this probe's own; those of its
    // watched and failed calls are the same calls once more.
    const bool callSummaries = reader.GetCount(CPeerFabric::CALLSUMMARY) > 0;
    if (callSummaries &&
        (package != std::string_view(kCallSummaryPackage) || contentType != kPeerCallDataType)) {
        applied = true;
        LogDebug("Peer fabric: the call summaries of %s from %s are not compared.", package.c_str(),
                 MemberName(*member).c_str());
    } else if (callSummaries) {
        applied = true;
        const std::shared_ptr<CQoSCompare> comparison = m_receivedDocuments.comparison;
        const int64_t read = CCallSummary::ReadXmlCalls(body, [&](CCallSummary& call) {
            if (call[CCallSummary::reportedBy].empty())
                call[CCallSummary::reportedBy] = member->GetDisplayName();
            // One line a call: a busy peer's calls are for the Debug level.
            if (comparison && comparison->AddPeerSummary(call))
                LogDebug("Peer fabric: call %s as %s measured it waits for its QoS comparison.",
                         call[CCallSummary::callId].c_str(),
                         call[CCallSummary::reportedBy].c_str());
        });
        if (!comparison)
            LogDebug("Peer fabric: %lld call summaries of %s: no QoS comparison runs.",
                     static_cast<long long>(read), MemberName(*member).c_str());
    }
    if (applied)
        ++m_receivedDocuments.applied;
    else
        LogInfo("Peer fabric: the NOTIFY of %s from %s holds nothing this probe applies.",
                package.c_str(), MemberName(*member).c_str());
    SendPeerReply(received, 200);
}

bool CVantoraDoc::SendPeerReply(const CReceivedPeerMessage& received, int statusCode) {
    const CPeerObject::Handle& local = m_localPeer.GetPeer();
    if (!local || !received.message)
        return false;
    CSipMessage& message = *received.message;
    // A link's far end is a port of the system's choice: the member's command port hears the
    // datagram.
    int proposedPort = received.remotePort;
    if (received.tcp)
        for (const CPeerObject::Handle& member : local->GetMembers())
            if (member->GetContactAddress() == received.remoteAddress && member->GetPort() > 0)
                proposedPort = member->GetPort();
    std::string address;
    int port = 0;
    if (!ChooseReplyAddressFromMessage(address, port, &message, received.remoteAddress,
                                       proposedPort)) {
        LogDebug("Peer fabric: no reply address for the %s from %s.", message.GetMethodName(),
                 received.remoteAddress.c_str());
        return false;
    }
    // A Via line or the options may name any address: the reply goes only to a known peer.
    bool known = address == received.remoteAddress;
    for (const CPeerObject::Handle& member : local->GetMembers())
        known = known || member->GetContactAddress() == address || member->GetAddress() == address;
    if (!known || port <= 0 || port > 65535) {
        LogWarning("Peer fabric: no reply to %s:%d, which is no known peer.", address.c_str(),
                   port);
        return false;
    }
    std::string text = message.Format(statusCode);
    text += "Content-Length: 0\r\n\r\n";
    return QueuePeerWrite(text, address, port);
}

void CVantoraDoc::OpenPeerComparison() {
    // A comparison another part set up (a replay's --compare-with) keeps its own.
    if (m_receivedDocuments.comparison || GetQoSCompare())
        return;
    const CPeerObject::Handle& local = m_localPeer.GetPeer();
    const std::string name = local ? local->GetDisplayName() : std::string("Vantora");
    m_receivedDocuments.comparison = std::make_shared<CQoSCompare>(name, LocalReports());
    SetQoSCompare(m_receivedDocuments.comparison);
    if (LocalReports().IsReportEnabled(ReportKind::QosCompareSummary))
        LocalReports().QueueOpenReport(ReportKind::QosCompareSummary);
}

void CVantoraDoc::ClosePeerComparison() {
    if (!m_receivedDocuments.comparison)
        return;
    if (GetQoSCompare() == m_receivedDocuments.comparison)
        SetQoSCompare(nullptr);
    const CQoSCompare::Counts counts = m_receivedDocuments.comparison->GetCounts();
    LogInfo("Peer fabric: QoS comparison: %lld rows, %lld calls without counterpart, %lld other "
            "probes' calls left unmatched.",
            static_cast<long long>(counts.rows), static_cast<long long>(counts.withoutCounterpart),
            static_cast<long long>(counts.held + counts.letGo));
    if (LocalReports().IsReportEnabled(ReportKind::QosCompareSummary))
        LocalReports().QueueCloseReport(ReportKind::QosCompareSummary);
    m_receivedDocuments.comparison.reset();
}

void CVantoraDoc::EndReceivedDocuments() {
    if (const CPeerObject::Handle& local = m_localPeer.GetPeer())
        for (const CPeerObject::Handle& member : local->GetMembers())
            ReplacePeerWatches(member, {});
    const ReceivedDocuments& figures = m_receivedDocuments;
    if (figures.refused == 0 && figures.faulty == 0 && figures.applied == 0)
        return;
    LogInfo("Peer fabric: %lld peer documents applied, %lld refused (not from a member), %lld "
            "faulty.",
            static_cast<long long>(figures.applied), static_cast<long long>(figures.refused),
            static_cast<long long>(figures.faulty));
}
