#include "sip/SipAnalyzer.h"

#include "calls/ActiveCalls.h"
#include "calls/RegistrationTable.h"
#include "calls/SipCall.h"
#include "calls/SipCallList.h"
#include "capture/APO.h"
#include "capture/LayerCodes.h"
#include "capture/LayerReports.h"
#include "capture/Packet.h"
#include "capture/PacketText.h"
#include "capture/UDPLayer.h"
#include "capture/WatchLists.h"
#include "core/Configuration.h"
#include "core/LimitRefusals.h"
#include "core/Statistics.h"
#include "core/StringList.h"
#include "core/TrafficLog.h"
#include "core/ViewMessages.h"
#include "platform/MessageBus.h"
#include "sip/SdpReader.h"
#include "sip/SipEndedDialogs.h"
#include "sip/SipLookAhead.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageLine.h"
#include "sip/SipMessageParser.h"
#include "sip/SipText.h"
#include "sip/SipTransactionRules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

namespace {

constexpr int kIpProtocolTcp = 6;
constexpr std::string_view kAnonymousHost = "anonymous.invalid";

// The summary of a message, "<method> Request" or "<method> <code> <reason>", put together
// without printf: every message of every call is summed up so. It names the message's row,
// and the rows' descriptions know a text first by its address: a trace repeats a few summaries
// ("INVITE Request", "BYE 200 OK") over and over, so each is kept once per thread at an address
// of its own instead of being put together anew at a new one for every message. A kept summary
// is found again by what it was made of (method, code, reason), which costs a few comparisons of
// numbers where the text would have to be written out and compared first.
struct KeptSummary {
    bool used = false;
    bool request = false;
    int method = 0;
    int code = 0;
    std::string reason;
    std::string text;

    bool Sums(bool isRequest, int methodId, int statusCode, std::string_view reasonText) const {
        return used && request == isRequest && method == methodId &&
               (isRequest || (code == statusCode && reason == reasonText));
    }
};

const std::string& SummaryOf(const CSipMessage& message) {
    thread_local std::string text;
    thread_local std::array<KeptSummary, 16> kept;
    thread_local std::size_t next = 0;
    const bool request = message.IsKind(MESSAGE_KIND_REQUEST);
    const int method = message.GetMethod();
    const int code = request ? 0 : message.GetResponseCode();
    const char* reasonText = request ? nullptr : message.GetResponseText();
    const std::string_view reason = reasonText != nullptr ? reasonText : "";
    for (const KeptSummary& summary : kept) {
        if (summary.Sums(request, method, code, reason))
            return summary.text;
    }
    text = message.GetMethodName();
    if (request) {
        text += " Request";
    } else {
        char digits[16];
        const auto written = std::to_chars(digits, digits + sizeof(digits), code);
        text.append(" ").append(digits, written.ptr).append(" ").append(reason);
    }
    // Two makings of one text (methods that share a name) share its kept copy.
    for (const KeptSummary& summary : kept) {
        if (summary.used && summary.text == text)
            return summary.text;
    }
    KeptSummary& summary = kept[next];
    next = (next + 1) % kept.size();
    summary.used = true;
    summary.request = request;
    summary.method = method;
    summary.code = code;
    summary.reason.assign(reason);
    summary.text = text;
    return summary.text;
}

// The host of a party line's URL, as a view into the line. The From and To lines keep the host
// rule of every line: none when the URL cannot be split.
std::string_view HostOf(const CSipMessageLine& line) {
    CSipMessageLine::UrlParts parts;
    if (!CSipMessageLine::SplitSipUrl(line.GetUrl(), parts))
        return {};
    return parts.host;
}

// The texts of one message that name its call and its parties: the message's own fields,
// read where they are (the message outlives its run), and the hosts, views of the flow's
// addresses or of the party lines' URLs. The hosts matter only to a message that may start a
// call, so they are worked out when first asked for, not for every message of every call.
struct MessageTexts {
    MessageTexts(const CSipMessage& message, const CAPO& flow);

    std::string_view SourceHost() {
        ReadHosts();
        return m_sourceHost;
    }
    std::string_view DestHost() {
        ReadHosts();
        return m_destHost;
    }

    const std::string& summary;
    const std::string& callId;
    int cseq = 0;
    const std::string& fromUser;
    const std::string& fromName;
    const std::string& fromUri;
    const std::string& toUser;
    const std::string& toName;
    const std::string& toUri;

private:
    void ReadHosts();

    const CSipMessage& m_message;
    const CAPO& m_flow;
    bool m_hostsRead = false;
    std::string_view m_sourceHost;
    std::string_view m_destHost;
};

// In a response the From party is the message's destination.
MessageTexts::MessageTexts(const CSipMessage& message, const CAPO& flow)
    : summary(SummaryOf(message)), callId(message.GetCallID()), cseq(message.GetCSeqNumber()),
      fromUser(message.IsKind(MESSAGE_KIND_REQUEST) ? message.GetSourceUser()
                                                    : message.GetDestUser()),
      fromName(message.IsKind(MESSAGE_KIND_REQUEST) ? message.GetSourceDisplayName()
                                                    : message.GetDestDisplayName()),
      fromUri(message.IsKind(MESSAGE_KIND_REQUEST) ? message.GetSourceURI() : message.GetDestURI()),
      toUser(message.IsKind(MESSAGE_KIND_REQUEST) ? message.GetDestUser()
                                                  : message.GetSourceUser()),
      toName(message.IsKind(MESSAGE_KIND_REQUEST) ? message.GetDestDisplayName()
                                                  : message.GetSourceDisplayName()),
      toUri(message.IsKind(MESSAGE_KIND_REQUEST) ? message.GetDestURI() : message.GetSourceURI()),
      m_message(message), m_flow(flow) {}

void MessageTexts::ReadHosts() {
    if (m_hostsRead)
        return;
    m_hostsRead = true;
    m_sourceHost = m_flow.GetSourceAddress();
    m_destHost = m_flow.GetDestAddress();
    if (const CSipMessageLine* from = m_message.FindLine(LINE_FROM)) {
        m_sourceHost = HostOf(*from);
        if (const CSipMessageLine* to = m_message.FindLine(LINE_TO))
            m_destHost = HostOf(*to);
    }
    // An anonymous party is known only by the address its packets use.
    if (m_sourceHost.find(kAnonymousHost) != std::string_view::npos)
        m_sourceHost = m_flow.GetSourceAddress();
    if (m_destHost.find(kAnonymousHost) != std::string_view::npos)
        m_destHost = m_flow.GetDestAddress();
}

// The host of a URI: after the first '@' up to the ':' that follows; without '@', between the
// first and the next ':'. Empty when the URI has neither.
std::string UriHost(std::string_view uri, bool& hasAt) {
    uri = siptext::TrimLeft(uri);
    const size_t at = uri.find('@');
    hasAt = at != std::string_view::npos;
    size_t start = 0;
    if (hasAt) {
        start = at + 1;
    } else {
        const size_t colon = uri.find(':');
        if (colon == std::string_view::npos)
            return std::string();
        start = colon + 1;
    }
    const std::string_view rest = uri.substr(start);
    return std::string(rest.substr(0, rest.find(':')));
}

bool IsValidIPv4(const std::string& text) {
    return siptext::IsValidIPAddress(text);
}

// The call list and the registration table hold SIP calls: their exact type answers at once
// what a search through the class hierarchy would (a class derived from them still searches).
std::shared_ptr<CSipCall> AsSipCall(std::shared_ptr<CVoIPCall> call) {
    const CVoIPCall* object = call.get();
    if (object != nullptr && typeid(*object) == typeid(CSipCall))
        return std::static_pointer_cast<CSipCall>(std::move(call));
    return std::dynamic_pointer_cast<CSipCall>(std::move(call));
}

void Bump(std::atomic<int64_t>& counter, int64_t by = 1) {
    counter.fetch_add(by, std::memory_order_relaxed);
}

// One message on its way through the analyzer.
class CSipMessageRun {
public:
    CSipMessageRun(CPacket& packet, CAPO& flow, std::string_view text)
        : m_packet(packet), m_flow(flow), m_text(text), m_time(packet.GetCaptureTime()),
          m_overTcp(flow.GetProtocol() == kIpProtocolTcp), m_replay(Configuration.IsReplayMode()) {}
    // A message parsed ahead goes back to be freed where it was made.
    ~CSipMessageRun() {
        if (!m_parsedAhead)
            return;
        m_texts.reset(); // views of the message
        GiveBackSipMessage(std::move(m_message));
    }
    CSipMessageRun(const CSipMessageRun&) = delete;
    CSipMessageRun& operator=(const CSipMessageRun&) = delete;

    // True when the message made the flow the signalling flow of a new call.
    bool Run();

private:
    void CountNotSip();
    void FindCall();
    bool EndedAlready() const;
    bool RefusedAlready() const;
    bool MayCreate();
    void Create();
    void SetDestination();
    void RecordPacket();
    void Count();
    void CountTraffic();
    void RememberResponse();
    void EndOnOutcome(const SipOutcome& outcome);

    bool IsRegister() const { return m_message->IsMethod(METHOD_REGISTER); }
    bool IsRequest() const { return m_message->IsKind(MESSAGE_KIND_REQUEST); }
    const std::string& FlowSource() const { return m_flow.GetSourceAddress(); }
    const std::string& FlowDest() const { return m_flow.GetDestAddress(); }
    // A message of a dialog or registration that is not followed, and that may not start one.
    void RefuseUnknown() {
        Bump(SipStatistics().unknownDialog);
        LogTrafficDebug(TrafficLine::UnknownDialog, m_time,
                        "SIP Analyzer: %s of no followed call ignored (Call-ID '%s').",
                        m_texts->summary.c_str(), m_texts->callId.c_str());
    }

    CPacket& m_packet;
    CAPO& m_flow;
    std::string_view m_text;
    CClock_Time m_time;
    bool m_overTcp;
    bool m_replay;
    std::unique_ptr<CSipMessage> m_message;
    bool m_parsedAhead = false;
    std::optional<MessageTexts> m_texts;
    std::shared_ptr<CSipCall> m_call;
    bool m_attached = false;
    bool m_clearedRegistration = false;
};

bool CSipMessageRun::Run() {
    // The message parsed ahead of this thread, when it was made of this text; the report of a
    // broken message is this thread's either way.
    m_message = TakeSipMessageAhead(m_text);
    m_parsedAhead = m_message != nullptr;
    if (!m_parsedAhead)
        m_message = CSipMessageParser::Parse(m_text, CSipMessageParser::kDefaultLevel);
    CSipMessageParser::Report(m_message.get(), m_text);
    // Text whose first line names no SIP version is no SIP message, even when a CSeq line can
    // be found in it (another framing around SIP, the tail of a message sent before the capture
    // began, garbage on the flow): it belongs to no call, so it may neither start, fail nor end
    // one. A start line that names a SIP version but is broken stays a message with an error.
    const bool known = m_message && (IsRequest() || m_message->IsKind(MESSAGE_KIND_RESPONSE));
    if (!m_message || (!known && !FirstLineNamesSipVersion(m_text))) {
        CountNotSip();
        return false;
    }
    m_texts.emplace(*m_message, m_flow);
    FindCall();
    if (m_call) {
        // A new INVITE transaction of the dialog (an INVITE with credentials after a challenge,
        // a re-INVITE) is answered afresh: what the earlier one was answered no longer counts
        // for its ACK.
        if (IsRequest() && m_message->IsMethod(METHOD_INVITE) && m_texts->cseq > m_call->GetCSeq())
            m_call->ClearLastResponse();
        RecordPacket();
    } else {
        if (!MayCreate())
            return false;
        Create();
        if (!m_call)
            return false;
    }

    if (m_texts->cseq > m_call->GetCSeq())
        m_call->SetCSeq(m_texts->cseq);
    if (m_clearedRegistration) {
        MessageBus::PostViewMessage(UM_UPDATE_REGISTRATION,
                                    static_cast<int64_t>(m_call->GetPacketRows().GetCount()),
                                    std::static_pointer_cast<CVoIPCall>(m_call));
    }
    Count();
    if (m_message->HasSDP())
        GetSDP(&m_flow, m_call.get(), m_message.get(), m_time);
    RememberResponse();

    SipOutcome outcome;
    SipRuleContext context{*m_message, m_call, m_flow, m_time, outcome};
    ApplySipTransactionRules(context);

    // Warnings and notes of the parser leave the call alone; an error in the message fails it.
    const CErrorMessages& problems = m_message->GetErrors();
    for (size_t i = 0; i < problems.GetCount(); ++i) {
        const CErrorMessage* problem = problems.GetAt(static_cast<std::ptrdiff_t>(i));
        if (problem != nullptr && problem->GetSeverity() == SEVERITY_ERROR) {
            Bump(SipStatistics().parseErrors);
            outcome.Fail(1, problem->GetText());
            break;
        }
    }

    m_call->CountSideMessage(FlowSource(), m_text.size());
    EndOnOutcome(outcome);
    return m_attached;
}

void CSipMessageRun::CountNotSip() {
    Bump(SipStatistics().notSip);
    LogTrafficDebug(TrafficLine::NotSip, m_time,
                    "SIP Analyzer: %d bytes without a SIP method ignored (%s:%d -> %s:%d).",
                    static_cast<int>(m_text.size()), FlowSource().c_str(), m_flow.GetSourcePort(),
                    FlowDest().c_str(), m_flow.GetDestPort());
}

void CSipMessageRun::FindCall() {
    if (IsRegister()) {
        m_call = AsSipCall(RegistrationTable().Find(m_texts->fromUri));
        if (m_call && !m_replay && m_call->IsRegistered() && IsRequest() &&
            m_call->GetPacketRows().GetCount() > 0) {
            // A refresh starts the registration's packet list afresh.
            MessageBus::PostViewMessage(UM_CLEAR_REGISTRATION, 0,
                                        std::static_pointer_cast<CVoIPCall>(m_call));
            m_call->GetPacketRows().RemoveAll();
            m_clearedRegistration = true;
        }
        return;
    }
    m_call = AsSipCall(SipCallList().Find(m_texts->callId));
}

// A message of a dialog that ended a moment ago: a retransmission or a late answer. Only a new
// INVITE transaction (a CSeq above the dialog's) starts the Call-ID afresh.
bool CSipMessageRun::EndedAlready() const {
    int cseq = 0;
    if (!SipEndedDialogs().EndedBefore(m_texts->callId, m_time.GetTime(), cseq))
        return false;
    return !(IsRequest() && m_message->IsMethod(METHOD_INVITE) && m_texts->cseq > cseq);
}

// A message of a dialog the call limit refused: the dialog stays refused for as long as its
// messages keep coming, each of them holding it refused for another while.
bool CSipMessageRun::RefusedAlready() const {
    int cseq = 0;
    if (!SipRefusedDialogs().EndedBefore(m_texts->callId, m_time.GetTime(), cseq))
        return false;
    SipRefusedDialogs().Add(m_texts->callId, std::max(cseq, m_texts->cseq), m_time.GetTime());
    return true;
}

bool CSipMessageRun::MayCreate() {
    const bool isRegister = IsRegister();
    // Keep-alives and capability queries (OPTIONS) outside a followed dialog, and what an ended
    // dialog still sends, are no calls, not even in a replay.
    if (!isRegister && RefusedAlready()) {
        RefuseUnknown();
        if (m_replay)
            CountTraffic();
        return false;
    }
    if (!isRegister && (m_message->IsMethod(METHOD_OPTIONS) || EndedAlready())) {
        RefuseUnknown();
        // A replay shows all the SIP traffic of the trace, the messages of no call included.
        if (m_replay)
            CountTraffic();
        return false;
    }
    if (!m_replay) {
        // Quiet mode is asked for here only, where a registration may start: the answer is read
        // from a copy of the whole command line.
        const bool creates = IsRequest() && (m_message->IsMethod(METHOD_INVITE) ||
                                             (isRegister && !IsQuietReporting()));
        if (!creates) {
            RefuseUnknown();
            RaisePeakCalls();
            return false;
        }
        if (isRegister && m_message->GetExpires() == 0)
            return false;
    }
    // Without its key the object could never be found again, and nothing would end it.
    if ((isRegister ? m_texts->fromUri : m_texts->callId).empty()) {
        RefuseUnknown();
        return false;
    }

    CStringList filterValues;
    const bool filtering = HasCallFilters();
    if (filtering) {
        for (std::string_view value : std::initializer_list<std::string_view>{
                 FlowSource(), FlowDest(), m_texts->SourceHost(), m_texts->DestHost(),
                 m_flow.GetSourceMAC(), m_flow.GetDestMAC(), m_texts->callId, m_texts->fromUser,
                 m_texts->fromName, m_texts->fromUri, m_texts->toUser, m_texts->toName,
                 m_texts->toUri})
            filterValues.AddTail(std::string(value));
        filterValues.AddTail("SIP");
    }

    if (!isRegister) {
        const int64_t sipCalls = static_cast<int64_t>(SipCallList().GetCount());
        const int64_t active = sipCalls + g_ActiveH323Calls.load(std::memory_order_relaxed);
        if (active >= Configuration.GetMaxCalls()) {
            LogTrafficDebug(TrafficLine::TooManyCalls, m_time,
                            "SIP Analyzer: Too many active calls (%d).", static_cast<int>(active));
            RaisePeakCalls();
            Bump(SipStatistics().refusedByLimit);
            CountLimitRefusal(RefusingLimit::Calls, Configuration.GetMaxCalls(), m_texts->callId);
            SipRefusedDialogs().Add(m_texts->callId, m_texts->cseq, m_time.GetTime());
            return false;
        }
    } else if (IsRequest()) {
        const size_t registrations = RegistrationTable().GetCount();
        if (static_cast<int64_t>(registrations) >= Configuration.GetMaxRegistrations()) {
            LogTrafficDebug(TrafficLine::TooManyRegistrations, m_time,
                            "SIP Analyzer: Too many active registration (%d).",
                            static_cast<int>(registrations));
            Bump(SipStatistics().refusedByLimit);
            CountLimitRefusal(RefusingLimit::Registrations, Configuration.GetMaxRegistrations(),
                              m_texts->fromUri);
            return false;
        }
    }
    if (filtering && !MatchesCallFilters(filterValues)) {
        LogTrafficDebug(TrafficLine::NotInCallFilter, m_time,
                        "SIP Analyzer: Call Values Not In Call Filter List");
        Bump(SipStatistics().refusedByFilter);
        return false;
    }
    return true;
}

void CSipMessageRun::Create() {
    const bool isRegister = IsRegister();
    auto call = std::make_shared<CSipCall>(m_time);
    call->SetCallID(m_texts->callId);
    call->SetStartTime(m_time);

    // A From host that is an address other than the sender's: the sender is a proxy or
    // registrar, the packet's destination the registrar of the call.
    bool hasAt = false;
    const std::string fromHost = UriHost(m_texts->fromUri, hasAt);
    if (hasAt && IsValidIPv4(fromHost) && fromHost != FlowSource())
        call->SetRegistrar(FlowDest());

    call->SetSourceIP(std::string(m_texts->SourceHost()));
    call->SetSignalingPort(m_flow.GetSourcePort());
    call->SetSourceID(m_texts->fromUser);
    call->SetSourceName(m_texts->fromName);
    call->SetSourceURI(m_texts->fromUri, isRegister ? 1 : 0);
    m_call = call;
    SetDestination();
    call->SetDestID(m_texts->toUser);
    call->SetDestName(m_texts->toName);
    call->SetDestURI(m_texts->toUri, isRegister ? 1 : 0);
    call->SetCSeq(m_texts->cseq);

    if (!call->GetSignallingFlow()) {
        call->SetSignallingFlow(m_flow.weak_from_this().lock());
        m_attached = true;
    }
    RecordPacket();
    if (!isRegister) {
        call->CallStarted();
        // The new call counts among the active ones it may have made a new peak of.
        RaisePeakCalls();
    } else {
        call->SetRegistrar(FlowDest());
        call->Register(m_time);
    }
}

void CSipMessageRun::SetDestination() {
    CSipCall& call = *m_call;
    bool hasAt = false;
    const std::string host = UriHost(m_texts->toUri, hasAt);
    const bool hasColon = siptext::TrimLeft(m_texts->toUri).find(':') != std::string_view::npos;
    if (hasAt) {
        if (IsValidIPv4(host)) {
            call.SetDestIP(std::string(m_texts->DestHost()));
            if (host != FlowDest() && FlowDest() != "255.255.255.255")
                call.SetRegistrar(FlowDest());
            else
                call.SetDestSignalingPort(m_flow.GetDestPort());
        } else {
            call.SetDestIP(FlowDest());
        }
    } else if (hasColon) {
        if (IsValidIPv4(host)) {
            call.SetDestIP(host);
            if (host != FlowDest())
                call.SetRegistrar(FlowDest());
        } else {
            call.SetDestIP(FlowDest());
        }
    }
    // Neither: the first answer to the INVITE names the destination.
}

void CSipMessageRun::RecordPacket() {
    m_call->AddPackets(m_flow.weak_from_this().lock(),
                       reinterpret_cast<const uint8_t*>(m_text.data()),
                       static_cast<int>(m_text.size()), LAYER_SIP, m_texts->summary.c_str(),
                       FlowSource().c_str(), m_flow.GetSourcePort(), FlowDest().c_str(),
                       m_flow.GetDestPort(), m_time, m_packet.GetAdapterIndex());
}

void CSipMessageRun::Count() {
    const auto length = static_cast<uint64_t>(m_text.size());
    // Each message counts its own bytes: a segment that carried two messages is not counted
    // twice.
    if (m_overTcp) {
        ++m_call->tcpMessages;
        m_call->tcpBytes += length;
    } else {
        ++m_call->udpMessages;
        m_call->udpBytes += length;
    }
    CountTraffic();
}

void CSipMessageRun::CountTraffic() {
    const auto length = static_cast<int64_t>(m_text.size());
    SipAnalyzerStatistics& statistics = SipStatistics();
    Bump(m_overTcp ? statistics.tcpPackets : statistics.udpPackets);
    Bump(m_overTcp ? statistics.tcpBytes : statistics.udpBytes, length);
    Bump(statistics.signallingBytes, length);
}

void CSipMessageRun::RememberResponse() {
    if (!m_message->IsKind(MESSAGE_KIND_RESPONSE))
        return;
    const int code = m_message->GetResponseCode();
    const int method = m_message->GetMethod();
    if (method != m_call->GetLastResponseMethod() || m_call->GetLastResponseCode() < code) {
        const char* reason = m_message->GetResponseText();
        m_call->SetLastResponse(method, m_message->GetMethodName(), code,
                                reason != nullptr ? reason : "");
    }
}

void CSipMessageRun::EndOnOutcome(const SipOutcome& outcome) {
    if (outcome.succeeded) {
        if (m_call->GetState() == STATE_ERROR)
            m_call->CallFailed(outcome.code, outcome.text, m_time);
        else
            m_call->CallSucceeded(m_time, 1);
    } else if (outcome.failed) {
        m_call->CallFailed(outcome.code, outcome.text, m_time);
    }
    if (!IsRegister() && m_call->IsComplete())
        SipEndedDialogs().Add(m_texts->callId, m_call->GetCSeq(), m_time.GetTime());
}

// A new trace starts from nothing: its figures, and no dialog ended before it.
void ResetSipAnalyzer() {
    SipStatistics().Reset();
    // The call counters of the statistics panel start over with the new trace too.
    for (std::atomic<uint64_t>* counter :
         {&g_SipCallsStarted, &g_SipCallsSucceeded, &g_SipCallsFailed})
        counter->store(0, std::memory_order_relaxed);
    SipEndedDialogs().Clear();
    SipRefusedDialogs().Clear();
    FreeGivenBackSipMessages();
}

} // namespace

void SipAnalyzerStatistics::Reset() {
    for (std::atomic<int64_t>* counter :
         {&tcpPackets, &tcpBytes, &udpPackets, &udpBytes, &signallingBytes, &notSip, &unknownDialog,
          &parseErrors, &refusedByLimit, &refusedByFilter, &oversized, &malformed})
        counter->store(0, std::memory_order_relaxed);
}

SipAnalyzerStatistics& SipStatistics() {
    static SipAnalyzerStatistics statistics;
    return statistics;
}

short SIP_Analyzer(CPacket* packet, CAPO* flow) {
    if (packet == nullptr || flow == nullptr) {
        ReportProgramError(LAYER_SIP, kNullObjectError);
        return 0;
    }
    const auto* bytes = reinterpret_cast<const char*>(packet->GetData());
    const int length = packet->GetLength();
    if (length <= 0)
        return 0;
    if (length > kMaxSipMessageLength) {
        Bump(SipStatistics().oversized);
        LogTrafficOverride(TrafficLine::Oversized, packet->GetCaptureTime(),
                           "SIP Analyzer: A %d-byte SIP message was refused (%s:%d -> %s:%d).",
                           length, flow->GetSourceAddress().c_str(), flow->GetSourcePort(),
                           flow->GetDestAddress().c_str(), flow->GetDestPort());
        return 0;
    }
    // The message is text: a NUL byte ends it, unless it lies in a header line. Bytes that start
    // with one (a binary framing around the message) are no SIP text at all. The look-ahead that
    // parsed these very bytes found the end already.
    std::string_view text;
    if (const auto ahead = SipTextAhead(packet->GetData(), static_cast<size_t>(length)))
        text = *ahead;
    else
        text = siptext::SipPayloadText(std::string_view(bytes, static_cast<size_t>(length)));
    // A NUL byte in a header line (a display name that holds one) is the message's fault, not
    // its end: the message is counted and said to be malformed, and read whole, so that its
    // call is still followed.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        Bump(SipStatistics().malformed);
        LogTrafficWarning(TrafficLine::Malformed, packet->GetCaptureTime(),
                          "SIP Analyzer: A SIP message holds a NUL byte in its header lines (byte "
                          "%zu of %d) and is malformed (%s:%d -> %s:%d).",
                          nul, length, flow->GetSourceAddress().c_str(), flow->GetSourcePort(),
                          flow->GetDestAddress().c_str(), flow->GetDestPort());
    }
    if (text.empty()) {
        Bump(SipStatistics().notSip);
        LogTrafficDebug(TrafficLine::NotSip, packet->GetCaptureTime(),
                        "SIP Analyzer: %d bytes without a SIP method ignored (%s:%d -> %s:%d).",
                        length, flow->GetSourceAddress().c_str(), flow->GetSourcePort(),
                        flow->GetDestAddress().c_str(), flow->GetDestPort());
        return 0;
    }
    CSipMessageRun run(*packet, *flow, text);
    return run.Run() ? -1 : 0;
}

void InstallSipAnalyzer() {
    SetUDPAnalyzer(FLOW_SIP, &SIP_Analyzer);
    InstallSipLookAhead();
    static std::once_flag once;
    std::call_once(once, [] { AddStatisticsResetHook(&ResetSipAnalyzer); });
}

void FormatSipTraceText(const CVoIPCall* connection, const std::string& sourceAddress,
                        const std::string& destAddress, int sourcePort, int destPort,
                        const char* text, int length, std::string& out,
                        const CClock_Time& captureTime, int withDetail) {
    out.clear();
    if (withDetail == 1) {
        PacketDetailCall call;
        const PacketDetailCall* detailCall = nullptr;
        if (connection != nullptr && connection->GetProtocol() == PROTOCOL_SIP) {
            call.kind = PacketDetailCall::Kind::Sip;
            call.callId = connection->GetCallIdentifierText();
            detailCall = &call;
        }
        FormatPacketDetail(detailCall, out, captureTime, sourceAddress, destAddress, sourcePort,
                           destPort);
    }
    constexpr std::string_view kEnd = "** eom **\r\n";
    out += "\r\n";
    size_t take = text != nullptr && length > 0 ? static_cast<size_t>(length) : 0;
    // The packet text ends at its first NUL byte, if it has one.
    if (const void* nul = take > 0 ? std::memchr(text, '\0', take) : nullptr)
        take = static_cast<size_t>(static_cast<const char*>(nul) - text);
    const size_t room = out.size() + kEnd.size() < kSipTraceTextLength
                            ? kSipTraceTextLength - out.size() - kEnd.size()
                            : 0;
    out.append(text != nullptr ? text : "", std::min(take, room));
    out += kEnd;
    if (out.size() > kSipTraceTextLength)
        out.resize(kSipTraceTextLength);
}
