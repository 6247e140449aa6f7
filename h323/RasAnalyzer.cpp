#include "h323/RasAnalyzer.h"

#include "asn1gen/H225.h"
#include "calls/H323CallList.h"
#include "calls/RegistrationTable.h"
#include "capture/APO.h"
#include "capture/LayerCodes.h"
#include "capture/LayerReports.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "capture/PacketText.h"
#include "capture/WatchLists.h"
#include "core/Configuration.h"
#include "core/LimitRefusals.h"
#include "core/Log.h"
#include "core/TrafficLog.h"
#include "core/ViewMessages.h"
#include "h323/Asn1Setup.h"
#include "h323/H225MessageContents.h"
#include "h323/H225Structure.h"
#include "h323/H323Call.h"
#include "h323/H323CallSupport.h"
#include "h323/H323Reports.h"
#include "h323/H323Statistics.h"
#include "h323/H4609Reports.h"
#include "platform/MessageBus.h"
#include "platform/StrFormat.h"
#include "platform/asn1/Value.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace h225 = asn1::h225;
namespace ras = asn1::h225::RasMessage;

namespace {

constexpr int kUnknownCode = 6099;
constexpr int kMostRequestsBeforeRefresh = 5;

struct RasKind {
    unsigned alternative;
    const char* shortName;
};

constexpr RasKind kKinds[] = {
    {1, "GRQ"},  {2, "GCF"},  {3, "GRJ"},  {4, "RRQ"},           {5, "RCF"},
    {6, "RRJ"},  {7, "URQ"},  {8, "UCF"},  {9, "URJ"},           {10, "ARQ"},
    {11, "ACF"}, {12, "ARJ"}, {16, "DRQ"}, {17, "DCF"},          {18, "DRJ"},
    {22, "IRQ"}, {23, "IRR"}, {26, "RIP"}, {29, "Info Req Ack"}, {30, "Info Req Nak"},
};

using Message = CRAS_Information::Message;
using Sequence = CRAS_Information::Sequence;

// One RAS datagram on its way through the analyzer.
class CRasMessageRun {
public:
    CRasMessageRun(CPacket& packet, CAPO& flow)
        : m_packet(packet), m_flow(flow), m_time(packet.GetCaptureTime()),
          m_replay(Configuration.IsReplayMode()),
          m_reports(flow.GetParameters()->Reports(CPacketParameters::kRASReports)) {}

    short Run();

private:
    bool FindObject(const asn1::Value& message);
    bool NewRegistration(bool endpointIsSource);
    bool UnderCallLimit();
    void CreateCall();
    bool NewCall();
    bool MissedInLive(const char* kind);
    bool Admission(const asn1::Value& arq);
    std::shared_ptr<CH323Call> FindCallByKeys(const std::string& conferenceKey,
                                              const asn1::Value& callIdentifier,
                                              int callReference) const;
    static bool IsSameAdmission(const CH323Call& call, const std::string& conference);
    std::shared_ptr<CH323Call> DisengagedCall(const asn1::Value& drq);
    void NameDisengagedCall(const asn1::Value& drq);
    bool RefusesKeepAliveOnly(const asn1::Value& rrj) const;
    bool RequestInProgress(const asn1::Value& rip);
    void Contents(const asn1::Value& message);
    void AdmissionRequest(const asn1::Value& arq);
    void QosReports(const asn1::Value& message);
    short End();

    void Event(const std::string& text) const {
        if (m_reports)
            ReportH323Fault(LAYER_RAS, m_flow, m_packet, text, false);
    }
    void Warn(const char* text) const {
        if (m_reports)
            ReportH323Fault(LAYER_RAS, m_flow, m_packet, text, true);
    }
    // An ipAddress whose ip is not four octets: the event given.
    void CheckAddress(const asn1::Value& address, const char* text) const {
        if (address.Is(h225::TransportAddress::ipAddress) &&
            address.Chosen().Get(h225::TransportAddress_ipAddress::ip).Bytes().size() != 4)
            Event(text);
    }
    void Count(Message message, Sequence sequence, const asn1::Value& body, asn1::Field seqNum) {
        ++m_record->messages[message];
        m_record->sequenceNumbers[sequence] = static_cast<int16_t>(body.Get(seqNum).Int());
    }
    void Terminator() {
        m_terminator = m_flow.GetSourceAddress() == m_call->GetRegistrar() ? 1 : 0;
    }
    void Trace(const char* line) const { LogTrace("%s", line); }
    void StartShutdown() { StartShutdownTimer(m_call, "RAS Disengage: Error In Lock"); }

    CPacket& m_packet;
    CAPO& m_flow;
    CClock_Time m_time;
    bool m_replay;
    bool m_reports;
    int m_code = kUnknownCode;
    const char* m_shortName = "Unknown";
    unsigned m_alternative = 0;
    std::shared_ptr<CH323Call> m_call;
    CRAS_Information* m_record = nullptr;
    int m_terminator = 2;
    int m_timeToLive = 0;
    bool m_newRegistration = false;
    bool m_rejection = false;
    bool m_unregistrationEnd = false;
    bool m_newCall = false;
    bool m_disengageRequest = false;
    bool m_admissionEnd = false;
};

short CRasMessageRun::Run() {
    H323AnalyzerStatistics& statistics = H323Statistics();
    Bump(statistics.rasPackets);
    Bump(statistics.rasBytes, m_packet.GetLength());

    const std::vector<uint8_t> copy(m_packet.GetData(), m_packet.GetData() + m_packet.GetLength());
    H225Structure holder;
    if (const int error =
            holder.Decode(RasDecodeWorld, H225Structure::kRasMessage, copy.data(), copy.size())) {
        Bump(statistics.decodeErrors);
        Event(StrFormat(
            "%s%d",
            "An Error Occured When Decoding An H.225 (RAS) ASN.1 Message. Error Code = ", error));
        return 0;
    }
    if (RasDecodeWorld.BytesRead() != copy.size()) {
        LogDebug("RAS Analyzer: Received A Possible Non-RAS Message. Bytes In Packet = %d, Bytes "
                 "Decoded = %d, PDU Class = %d",
                 static_cast<int>(copy.size()), static_cast<int>(RasDecodeWorld.BytesRead()),
                 holder.value.Pdu());
        return 0;
    }
    if (holder.value.Pdu() != H225Structure::kRasMessage) {
        const std::string& text = RasDecodeWorld.ErrorMessage();
        Event(StrFormat("%s\n%s", "An Incorrect Type Of PDU Was Decoded Out Of The RAS Message.",
                        text.size() > 8 ? text.c_str() + 8 : ""));
        return 0;
    }
    const asn1::Value& message = holder.value.Root();
    m_alternative = message.Alternative();
    if (!RasMessageCode(m_alternative, m_code, m_shortName))
        return 0;
    if (!FindObject(message) || !m_call)
        return 0;
    m_record = &m_call->RasRecord(m_flow);
    Contents(message);
    QosReports(message);
    return End();
}

bool CRasMessageRun::NewRegistration(bool endpointIsSource) {
    const size_t registrations = RegistrationTable().GetCount();
    if (static_cast<int64_t>(registrations) >= Configuration.GetMaxRegistrations()) {
        Bump(H323Statistics().refusedByLimit);
        CountLimitRefusal(RefusingLimit::Registrations, Configuration.GetMaxRegistrations(),
                          m_flow.GetSourceAddress());
        LogTrafficWarning(TrafficLine::TooManyRegistrations, m_time,
                          "RAS Analyzer: Too many active registrations (%d).",
                          static_cast<int>(registrations));
        return false;
    }
    auto call = std::make_shared<CH323Call>(m_time);
    const bool source = endpointIsSource;
    call->SetSourceIP(source ? m_flow.GetSourceAddress() : m_flow.GetDestAddress());
    call->sourceSignalingPort = source ? m_flow.GetSourcePort() : m_flow.GetDestPort();
    call->SetRegistrar(source ? m_flow.GetDestAddress() : m_flow.GetSourceAddress());
    call->registrarPort = source ? m_flow.GetDestPort() : m_flow.GetSourcePort();
    m_call = std::move(call);
    m_newRegistration = true;
    return true;
}

bool CRasMessageRun::UnderCallLimit() {
    const int64_t active = ActiveCallCount();
    if (active < Configuration.GetMaxCalls())
        return true;
    RaisePeakCalls();
    Bump(H323Statistics().refusedByLimit);
    CountLimitRefusal(RefusingLimit::Calls, Configuration.GetMaxCalls(), m_flow.GetSourceAddress());
    LogTrafficDebug(TrafficLine::TooManyCalls, m_time, "RAS Analyzer: Too many active calls (%d).",
                    static_cast<int>(active));
    return false;
}

void CRasMessageRun::CreateCall() {
    m_call = std::make_shared<CH323Call>(m_time);
    H323CallList().TakeOverAddresses(m_call, m_flow.GetSourceAddress(), m_flow.GetSourcePort(),
                                     m_flow.GetDestAddress(), m_flow.GetDestPort());
    m_newCall = true;
}

bool CRasMessageRun::NewCall() {
    if (!UnderCallLimit())
        return false;
    CreateCall();
    return true;
}

bool CRasMessageRun::MissedInLive(const char* kind) {
    if (m_replay)
        return false;
    LogDebug("RAS Analyzer : Unable To Find An H.323 Call Match In The H.323 Call List. (%s) "
             "(%s:%d::%s:%d)",
             kind, m_flow.GetSourceAddress().c_str(), m_flow.GetSourcePort(),
             m_flow.GetDestAddress().c_str(), m_flow.GetDestPort());
    return true;
}

// Step 5: false when the datagram is dropped.
bool CRasMessageRun::FindObject(const asn1::Value& message) {
    const std::string& source = m_flow.GetSourceAddress();
    const std::string& dest = m_flow.GetDestAddress();
    const int sourcePort = m_flow.GetSourcePort();
    const int destPort = m_flow.GetDestPort();
    const bool registration = m_alternative <= 9 || m_alternative == 22 || m_alternative == 23 ||
                              m_alternative == 29 || m_alternative == 30;
    if (registration)
        m_call = std::dynamic_pointer_cast<CH323Call>(
            RegistrationTable().FindByAddresses(source, sourcePort, dest, destPort));
    else if (m_alternative == 16)
        m_call = DisengagedCall(message.Chosen());
    else if (m_alternative != 10 && m_alternative != 26)
        m_call = std::dynamic_pointer_cast<CH323Call>(
            H323CallList().Find(source, sourcePort, dest, destPort));
    const bool found = m_call != nullptr;

    switch (m_alternative) {
    case 1: // GRQ
        if (!found && !NewRegistration(true))
            return false;
        if (m_newRegistration)
            m_call->SetStateText("GRQ");
        return true;
    case 2: // GCF
    case 3: // GRJ
        if (!found) {
            Trace(m_alternative == 2 ? "RAS: Missed GRQ, Starting Call With GCF"
                                     : "RAS: Missed GRQ, Starting Call With GRJ");
            if (!NewRegistration(false))
                return false;
        }
        m_call->SetStateText(m_shortName);
        m_rejection = m_alternative == 3;
        return true;
    case 4: // RRQ
        if (!found && !NewRegistration(true))
            return false;
        ++m_call->registrationRequests;
        if (m_newRegistration)
            m_call->SetStateText("RRQ");
        return true;
    case 5: // RCF
    case 6: // RRJ
        if (!found) {
            Trace(m_alternative == 5 ? "RAS: Missed RRQ, Starting Call With RCF"
                                     : "RAS: Missed RRQ, Starting Call With RRJ");
            if (!NewRegistration(false))
                return false;
        }
        m_call->SetStateText(m_shortName);
        m_rejection = m_alternative == 6 && !(found && RefusesKeepAliveOnly(message.Chosen()));
        return true;
    case 7: // URQ
    case 8: // UCF
    case 9: // URJ
        if (!found) {
            if (MissedInLive(m_shortName))
                return false;
            if (m_alternative != 9)
                Trace(m_alternative == 7 ? "RAS: Missed RRQ, Starting Call With URQ"
                                         : "RAS: Missed RRQ, Starting Call With UCF");
            if (!NewRegistration(m_alternative == 7))
                return false;
        }
        m_call->SetStateText(m_shortName);
        if (m_alternative == 7) {
            Terminator();
            m_call->SetDisconnectTime(m_time, m_terminator);
        } else {
            m_unregistrationEnd = true;
        }
        return true;
    case 10: // ARQ
        return Admission(message.Chosen());
    case 11: // ACF
    case 12: // ARJ
        if (!found) {
            Trace(m_alternative == 11 ? "RAS: Missed ARQ, Starting Call With ACF"
                                      : "RAS: Missed ARQ, Starting Call With ARJ");
            if (!NewCall())
                return false;
        }
        if (m_alternative == 11)
            ++m_call->admissions;
        m_call->SetRegistrar(source);
        m_call->registrarPort = sourcePort;
        m_call->admitted = 1;
        m_call->SetStateText(m_alternative == 11 ? "Admitted" : "Rejected");
        m_rejection = m_alternative == 12;
        return true;
    case 16: // DRQ
    case 17: // DCF
    case 18: // DRJ
        if (!found) {
            if (m_alternative == 18 ? !m_replay : MissedInLive(m_shortName))
                return false;
            Trace(m_alternative == 16   ? "RAS: Missed ARQ, Starting Call With DRQ"
                  : m_alternative == 17 ? "RAS: Missed ARQ, Starting Call With DCF"
                                        : "RAS: Missed ARQ, Starting Call With DRJ");
            if (!NewCall())
                return false;
            if (m_alternative == 16)
                NameDisengagedCall(message.Chosen());
        }
        if (m_alternative == 16) {
            m_call->SetStateText("Disengage");
            m_disengageRequest = true;
            if (!m_replay)
                StartShutdown();
            m_call->admitted = 1;
            Terminator();
        } else if (m_alternative == 17) {
            m_call->SetStateText("Disengaged");
            m_admissionEnd = true;
            ++m_call->disengages;
            m_call->SetEndTime(m_time);
            Terminator();
        } else {
            m_call->SetStateText("Rejected");
            m_admissionEnd = true;
            m_call->SetDisconnectTime(m_time, 2);
            m_terminator = 1;
        }
        return true;
    case 26: // RIP
        return RequestInProgress(message.Chosen());
    default: // IRQ, IRR, Info Req Ack, Info Req Nak
        return found;
    }
}

bool CRasMessageRun::Admission(const asn1::Value& arq) {
    namespace a = h225::AdmissionRequest;
    const int callReference = static_cast<int>(arq.Get(a::callReferenceValue).Int()) & 0x7FFF;
    const std::string conference = HexText(arq.Get(a::conferenceID));
    const std::string key = GuidKey(callReference, conference);
    // The call's own keys come first: an endpoint asks its gatekeeper for one call after another
    // over the same pair of RAS addresses, so the call that pair leads to may be an older one.
    auto byKey = FindCallByKeys(key, arq.Get(a::callIdentifier), callReference);
    auto byAddress = std::dynamic_pointer_cast<CH323Call>(
        H323CallList().Find(m_flow.GetSourceAddress(), m_flow.GetSourcePort(),
                            m_flow.GetDestAddress(), m_flow.GetDestPort()));
    if (byKey != nullptr && byKey == byAddress) {
        m_call = std::move(byKey);
        return true;
    }
    if (byKey == nullptr && byAddress != nullptr && IsSameAdmission(*byAddress, conference)) {
        m_call = std::move(byAddress);
        return true;
    }
    m_call = std::move(byKey);
    if (m_call) {
        H323CallList().TakeOverAddresses(m_call, m_flow.GetSourceAddress(), m_flow.GetSourcePort(),
                                         m_flow.GetDestAddress(), m_flow.GetDestPort());
    } else {
        const bool filtering = HasCallFilters();
        CStringList names;
        if (filtering) {
            std::vector<std::string> texts = {m_flow.GetSourceAddress(), m_flow.GetDestAddress(),
                                              m_flow.GetSourceMAC(), m_flow.GetDestMAC(), "H.323"};
            AliasTexts(arq.Get(a::destinationInfo), texts);
            AliasTexts(arq.Get(a::srcInfo), texts);
            const asn1::Value& dest = arq.Get(a::destCallSignalAddress);
            const auto ip = dest.Chosen().Get(h225::TransportAddress_ipAddress::ip).Bytes();
            if (dest.Is(h225::TransportAddress::ipAddress) && ip.size() == 4)
                texts.push_back(FormatIPAddressBytes(ip.data()));
            for (const std::string& text : texts)
                names.AddTail(text);
        }
        if (!UnderCallLimit())
            return false;
        if (filtering && !MatchesCallFilters(names)) {
            Bump(H323Statistics().refusedByFilter);
            LogTrafficDebug(TrafficLine::NotInCallFilter, m_time,
                            "RAS Analyzer: Call Values Not In Call Filter List");
            return false;
        }
        CreateCall();
        H323CallList().Add(m_call, key);
    }
    m_call->SetRegistrar(m_flow.GetDestAddress());
    m_call->registrarPort = m_flow.GetDestPort();
    m_call->admitted = 1;
    if (!m_replay && m_call->startupTimerStarted == 0) {
        m_call->startupTimerStarted = 1;
        if (Configuration.GetCallStartupTimeout() != 0) {
            std::unique_lock lock(m_call->GetTimerLock(), CVoIPCall::kTimerLockTimeout);
            if (lock.owns_lock()) {
                m_call->DeleteTimers();
                if (Configuration.GetCallStartupTimeout() != 0)
                    m_call->CreateStartupTimer(m_call);
            }
        }
    }
    m_call->SetStateText("Admit");
    return true;
}

std::shared_ptr<CH323Call> CRasMessageRun::FindCallByKeys(const std::string& conferenceKey,
                                                          const asn1::Value& callIdentifier,
                                                          int callReference) const {
    auto call = std::dynamic_pointer_cast<CH323Call>(H323CallList().FindByKey(conferenceKey));
    if (call == nullptr && callIdentifier.Present())
        call = std::dynamic_pointer_cast<CH323Call>(H323CallList().FindByKey(
            GuidKey(callReference, HexText(callIdentifier.Get(h225::CallIdentifier::guid)))));
    return call;
}

// The key both endpoints' disengage requests of one call share: each endpoint gives the call a
// call reference of its own, but the call identifier (or, without one, the conference ID) is the
// call's. Empty when the identifier is all zeros, which names no call.
std::string SharedCallKey(const asn1::Value& drq) {
    namespace d = h225::DisengageRequest;
    std::string text;
    if (const asn1::Value& id = drq.Get(d::callIdentifier); id.Present())
        text = GuidText(id.Get(h225::CallIdentifier::guid));
    if (text.empty())
        text = GuidText(drq.Get(d::conferenceID));
    return text.empty() ? std::string() : "::" + text;
}

// A disengage request names its call: found by its keys before the RAS addresses, which may
// lead to a later call of the same endpoint; then by the key the call's other endpoint shares,
// and the call takes over this endpoint's RAS addresses for the answer.
std::shared_ptr<CH323Call> CRasMessageRun::DisengagedCall(const asn1::Value& drq) {
    namespace d = h225::DisengageRequest;
    const int callReference = static_cast<int>(drq.Get(d::callReferenceValue).Int()) & 0x7FFF;
    const std::string key = GuidKey(callReference, HexText(drq.Get(d::conferenceID)));
    if (auto call = FindCallByKeys(key, drq.Get(d::callIdentifier), callReference))
        return call;
    if (auto call = std::dynamic_pointer_cast<CH323Call>(
            H323CallList().Find(m_flow.GetSourceAddress(), m_flow.GetSourcePort(),
                                m_flow.GetDestAddress(), m_flow.GetDestPort())))
        return call;
    const std::string shared = SharedCallKey(drq);
    auto call = shared.empty()
                    ? nullptr
                    : std::dynamic_pointer_cast<CH323Call>(H323CallList().FindByKey(shared));
    if (call)
        H323CallList().TakeOverAddresses(call, m_flow.GetSourceAddress(), m_flow.GetSourcePort(),
                                         m_flow.GetDestAddress(), m_flow.GetDestPort());
    return call;
}

// A call first seen in a disengage request (the capture began during the call) takes the
// request's identifiers and keys, as an admission would have given them: the call shows its
// conference, and the other endpoint's request of the same call finds it.
void CRasMessageRun::NameDisengagedCall(const asn1::Value& drq) {
    namespace d = h225::DisengageRequest;
    const int callReference = static_cast<int>(drq.Get(d::callReferenceValue).Int()) & 0x7FFF;
    const std::string conference = HexText(drq.Get(d::conferenceID));
    m_call->callReference = StrFormat("%d", callReference);
    m_call->SetConferenceID(conference);
    H323CallList().Add(m_call, GuidKey(callReference, conference));
    if (const asn1::Value& id = drq.Get(d::callIdentifier); id.Present()) {
        const std::string text = HexText(id.Get(h225::CallIdentifier::guid));
        m_call->SetCallID(text);
        H323CallList().Add(m_call, GuidKey(callReference, text));
    }
    if (const std::string shared = SharedCallKey(drq); !shared.empty())
        H323CallList().Add(m_call, shared);
}

// A registration reject that answers a keep-alive (a request without an alias) of a registration
// the gatekeeper confirmed: the endpoint answers it with a full request, and the registration of
// its aliases goes on. The reject is matched to its request by sequence number.
bool CRasMessageRun::RefusesKeepAliveOnly(const asn1::Value& rrj) const {
    const int sequence =
        static_cast<int>(rrj.Get(h225::RegistrationReject::requestSeqNum).Int()) & 0xFFFF;
    bool named = true;
    if (!m_call->TakeRegistrationRequest(sequence, named) || named)
        return false;
    return m_call->registrationConfirmed != 0 &&
           (!m_call->GetSourceH323ID().empty() || !m_call->GetSourceE164().empty());
}

// A call that already disengaged, or that belongs to another conference, is an older call of
// the same RAS addresses: the admission asks for a new one.
bool CRasMessageRun::IsSameAdmission(const CH323Call& call, const std::string& conference) {
    if (call.GetStamp(CVoIPCall::STAMP_DISCONNECT).GetTime() != 0)
        return false;
    return call.GetConferenceID().empty() || call.GetConferenceID() == conference;
}

bool CRasMessageRun::RequestInProgress(const asn1::Value& rip) {
    auto registration = std::dynamic_pointer_cast<CH323Call>(
        RegistrationTable().FindByAddresses(m_flow.GetSourceAddress(), m_flow.GetSourcePort(),
                                            m_flow.GetDestAddress(), m_flow.GetDestPort()));
    const int sequence =
        static_cast<int>(rip.Get(h225::RequestInProgress::requestSeqNum).Int()) & 0xFFFF;
    if (registration && registration->GetRasSequenceNumber() == sequence) {
        m_call = std::move(registration);
        return true;
    }
    m_call = std::dynamic_pointer_cast<CH323Call>(
        H323CallList().Find(m_flow.GetSourceAddress(), m_flow.GetSourcePort(),
                            m_flow.GetDestAddress(), m_flow.GetDestPort()));
    return m_call != nullptr;
}

void CRasMessageRun::Contents(const asn1::Value& message) {
    const asn1::Value& body = message.Chosen();
    CH323Call& call = *m_call;
    CRAS_Information& record = *m_record;
    const auto version = [&](asn1::Field field) {
        record.protocolVersion = GetH225Version(body.Get(field));
    };
    const auto rasSequence = [&](asn1::Field field) {
        call.SetRasSequenceNumber(static_cast<int>(body.Get(field).Int()));
    };
    const auto rejectReason = [&](CRAS_Information::RejectReason slot, asn1::Field field) {
        record.rejectReasons[slot] = static_cast<int16_t>(body.Get(field).Alternative());
    };
    const auto timeToLive = [&](asn1::Field field) {
        if (const asn1::Value& ttl = body.Get(field); ttl.Present())
            m_timeToLive = static_cast<int>(ttl.Int());
    };
    switch (m_alternative) {
    case 1: {
        namespace g = h225::GatekeeperRequest;
        version(g::protocolIdentifier);
        Count(CRAS_Information::GRQ, CRAS_Information::SEQ_GRQ, body, g::requestSeqNum);
        rasSequence(g::requestSeqNum);
        CheckAddress(body.Get(g::rasAddress),
                     "The RAS Gatekeeper Request Message Did Not Contain A Correct RAS Address.");
        call.SetStartTime(m_time);
        break;
    }
    case 2: {
        namespace g = h225::GatekeeperConfirm;
        version(g::protocolIdentifier);
        Count(CRAS_Information::GCF, CRAS_Information::SEQ_GCF, body, g::requestSeqNum);
        call.SetInitialResponseTime(m_time);
        CheckAddress(body.Get(g::rasAddress),
                     "The RAS Gatekeeper Confirm Message Did Not Contain The Correct RAS Address.");
        break;
    }
    case 3: {
        namespace g = h225::GatekeeperReject;
        Count(CRAS_Information::GRJ, CRAS_Information::SEQ_GRJ, body, g::requestSeqNum);
        rejectReason(CRAS_Information::REJECT_GRJ, g::rejectReason);
        call.SetInitialResponseTime(m_time);
        break;
    }
    case 4: {
        namespace r = h225::RegistrationRequest;
        version(r::protocolIdentifier);
        call.SetStateText("Registering");
        Count(CRAS_Information::RRQ, CRAS_Information::SEQ_RRQ, body, r::requestSeqNum);
        rasSequence(r::requestSeqNum);
        CheckAddress(body.Get(r::rasAddress).Element(0),
                     "The RAS Registration Request Message Did Not Contain A Correct RAS Address.");
        CheckAddress(body.Get(r::callSignalAddress).Element(0),
                     "The RAS Registration Request Message Did Not Contain A Correct Call Signal "
                     "Address.");
        const asn1::Value& aliases = body.Get(r::terminalAlias);
        call.NoteRegistrationRequest(static_cast<int>(body.Get(r::requestSeqNum).Int()),
                                     aliases.Present() && !aliases.Elements().empty());
        for (const asn1::Value& alias : aliases.Elements()) {
            if (alias.Is(h225::AliasAddress::dialledDigits)) {
                record.e164Alias = std::string(alias.Chosen().Text());
                call.SetSourceE164(record.e164Alias);
            } else if (alias.Is(h225::AliasAddress::h323_ID)) {
                record.h323IdAlias = alias.Chosen().NarrowText();
                call.SetSourceH323ID(record.h323IdAlias);
            }
        }
        timeToLive(r::timeToLive);
        call.SetStartTime(m_time);
        break;
    }
    case 5: {
        namespace r = h225::RegistrationConfirm;
        call.SetStateText("Registered");
        Count(CRAS_Information::RCF, CRAS_Information::SEQ_RCF, body, r::requestSeqNum);
        bool named = false;
        call.TakeRegistrationRequest(static_cast<int>(body.Get(r::requestSeqNum).Int()), named);
        call.registrationConfirmed = 1;
        version(r::protocolIdentifier);
        call.SetInitialResponseTime(m_time);
        CheckAddress(body.Get(r::callSignalAddress).Element(0),
                     "The RAS Registration Confirm Message Did Not Contain A Correct Call Signal "
                     "Address.");
        timeToLive(r::timeToLive);
        break;
    }
    case 6: {
        namespace r = h225::RegistrationReject;
        Count(CRAS_Information::RRJ, CRAS_Information::SEQ_RRJ, body, r::requestSeqNum);
        rejectReason(CRAS_Information::REJECT_RRJ, r::rejectReason);
        call.SetInitialResponseTime(m_time);
        break;
    }
    case 7: {
        namespace u = h225::UnregistrationRequest;
        call.SetStateText("Un-registering");
        Count(CRAS_Information::URQ, CRAS_Information::SEQ_URQ, body, u::requestSeqNum);
        rasSequence(u::requestSeqNum);
        break;
    }
    case 8:
        call.SetStateText("Un-registered");
        Count(CRAS_Information::UCF, CRAS_Information::SEQ_UCF, body,
              h225::UnregistrationConfirm::requestSeqNum);
        break;
    case 9: {
        namespace u = h225::UnregistrationReject;
        Count(CRAS_Information::URJ, CRAS_Information::SEQ_URJ, body, u::requestSeqNum);
        rejectReason(CRAS_Information::REJECT_URJ, u::rejectReason);
        call.AddError("Unregistration Request Rejected");
        break;
    }
    case 10:
        AdmissionRequest(body);
        break;
    case 11: {
        namespace a = h225::AdmissionConfirm;
        Count(CRAS_Information::ACF, CRAS_Information::SEQ_ACF, body, a::requestSeqNum);
        record.acfBandwidth = static_cast<uint32_t>(body.Get(a::bandWidth).Int());
        call.SetInitialResponseTime(m_time);
        CheckAddress(body.Get(a::destCallSignalAddress),
                     "The RAS Admission Confirm Message Did Not Contain The Correct Destination "
                     "IP Address.");
        const unsigned model = body.Get(a::callModel).Alternative();
        if (model != 1 && model != 2)
            Event("The RAS Admission Confirm Message Did Not Contain A Valid Call Model Field.");
        break;
    }
    case 12: {
        namespace a = h225::AdmissionReject;
        Count(CRAS_Information::ARJ, CRAS_Information::SEQ_ARJ, body, a::requestSeqNum);
        rejectReason(CRAS_Information::REJECT_ARJ, a::rejectReason);
        call.SetInitialResponseTime(m_time);
        break;
    }
    case 16: {
        namespace d = h225::DisengageRequest;
        Count(CRAS_Information::DRQ, CRAS_Information::SEQ_DRQ, body, d::requestSeqNum);
        rasSequence(d::requestSeqNum);
        if (body.Get(d::callReferenceValue).Int() == 0)
            Warn("The Call Reference Value In The ASN.1 Is Equal To Zero.");
        if (GuidText(body.Get(d::conferenceID)).empty())
            Warn("The Conference ID In The ASN.1 Is Equal To Zero.");
        if (const asn1::Value& id = body.Get(d::callIdentifier);
            id.Present() && GuidText(id.Get(h225::CallIdentifier::guid)).empty())
            Warn("The Call Identifier In The ASN.1 Is Equal To Zero.");
        break;
    }
    case 17:
        Count(CRAS_Information::DCF, CRAS_Information::SEQ_DCF, body,
              h225::DisengageConfirm::requestSeqNum);
        break;
    case 18: {
        namespace d = h225::DisengageReject;
        Count(CRAS_Information::DRJ, CRAS_Information::SEQ_DRJ, body, d::requestSeqNum);
        rejectReason(CRAS_Information::REJECT_DRJ, d::rejectReason);
        call.AddError("Disengage Request Rejected");
        break;
    }
    case 22: {
        namespace i = h225::InfoRequest;
        record.sequenceNumbers[CRAS_Information::SEQ_IRQ] =
            static_cast<int16_t>(body.Get(i::requestSeqNum).Int());
        rasSequence(i::requestSeqNum);
        if (const asn1::Value& id = body.Get(i::callIdentifier);
            id.Present() && GuidText(id.Get(h225::CallIdentifier::guid)).empty())
            Warn("The Call Identifier In The ASN.1 Is Equal To Zero.");
        ++record.messages[CRAS_Information::IRQ];
        break;
    }
    case 23:
        Count(CRAS_Information::IRR, CRAS_Information::SEQ_IRR, body,
              h225::InfoRequestResponse::requestSeqNum);
        break;
    case 26:
        call.SetInitialResponseTime(m_time);
        break;
    default:
        break;
    }
}

void CRasMessageRun::AdmissionRequest(const asn1::Value& arq) {
    namespace a = h225::AdmissionRequest;
    CH323Call& call = *m_call;
    CRAS_Information& record = *m_record;
    Count(CRAS_Information::ARQ, CRAS_Information::SEQ_ARQ, arq, a::requestSeqNum);
    call.SetRasSequenceNumber(static_cast<int>(arq.Get(a::requestSeqNum).Int()));
    const auto aliases = [&](asn1::Field field, bool destination) {
        for (const asn1::Value& alias : arq.Get(field).Elements()) {
            if (alias.Is(h225::AliasAddress::dialledDigits)) {
                record.e164Alias = std::string(alias.Chosen().Text());
                destination ? call.SetDestE164(record.e164Alias)
                            : call.SetSourceE164(record.e164Alias);
            } else if (alias.Is(h225::AliasAddress::h323_ID)) {
                record.h323IdAlias = alias.Chosen().NarrowText();
                destination ? call.SetDestH323ID(record.h323IdAlias)
                            : call.SetSourceH323ID(record.h323IdAlias);
            }
        }
    };
    aliases(a::destinationInfo, true);
    aliases(a::srcInfo, false);
    record.arqBandwidth = static_cast<uint32_t>(arq.Get(a::bandWidth).Int());
    CheckAddress(arq.Get(a::destCallSignalAddress),
                 "The RAS Admission Request Message Did Not Contain The Correct Destination IP "
                 "Address.");
    const asn1::Value& source = arq.Get(a::srcCallSignalAddress);
    const auto ip = source.Chosen().Get(h225::TransportAddress_ipAddress::ip).Bytes();
    if (source.Is(h225::TransportAddress::ipAddress) && ip.size() == 4) {
        call.SetSourceIP(FormatIPAddressBytes(ip.data()));
        call.sourceSignalingPort =
            static_cast<int>(source.Chosen().Get(h225::TransportAddress_ipAddress::port).Int());
    }
    const int reference = static_cast<int>(arq.Get(a::callReferenceValue).Int());
    if (reference == 0)
        Warn("The Call Reference Value In The ASN.1 Is Equal To Zero.");
    call.callReference = StrFormat("%d", reference & 0x7FFF);
    if (GuidText(arq.Get(a::conferenceID)).empty())
        Warn("The Conference ID In The ASN.1 Is Equal To Zero.");
    call.SetConferenceID(HexText(arq.Get(a::conferenceID)));
    if (const asn1::Value& id = arq.Get(a::callIdentifier); id.Present()) {
        const std::string text = HexText(id.Get(h225::CallIdentifier::guid));
        if (GuidText(id.Get(h225::CallIdentifier::guid)).empty())
            Warn("The Call Identifier In The ASN.1 Is Equal To Zero.");
        call.SetCallID(text);
        H323CallList().Add(m_call, GuidKey(reference & 0x7FFF, text));
    }
    call.SetStartTime(m_time);
}

// The QoS reports a disengage or an information response carries: each is decoded, and the
// channels of the last one that decodes stay in the RAS record of the direction. A report that
// does not decode is a fault of the message; the message itself is analysed as usual.
void CRasMessageRun::QosReports(const asn1::Value& message) {
    ForEachH4609Report(message, [&](std::span<const uint8_t> octets) {
        std::vector<CH4609ChannelMeasures> channels;
        if (const int error = DecodeH4609Report(octets, channels)) {
            Bump(H323Statistics().decodeErrors);
            Event(StrFormat(
                "%s%d",
                "An Error Occured When Decoding An H.460.9 QoS Report. Error Code = ", error));
            return;
        }
        ++m_record->qosReports;
        m_record->qosChannels = std::move(channels);
    });
}

short CRasMessageRun::End() {
    CH323Call& call = *m_call;
    if (!m_replay && call.registrationRequests > kMostRequestsBeforeRefresh) {
        // A registration refreshed again and again starts its packet list afresh.
        MessageBus::PostViewMessage(UM_CLEAR_REGISTRATION,
                                    static_cast<int64_t>(call.GetPacketRows().GetCount()),
                                    std::static_pointer_cast<CVoIPCall>(m_call));
        call.GetPacketRows().RemoveAll();
        call.registrationRequests = 0;
    }
    const std::string rowText = StrFormat("%s %s", GetLayerString(LAYER_RAS), m_shortName);
    call.AddPackets(m_flow.weak_from_this().lock(), m_packet.GetData(), m_packet.GetLength(),
                    m_code, rowText.c_str(), m_flow.GetSourceAddress().c_str(),
                    m_flow.GetSourcePort(), m_flow.GetDestAddress().c_str(), m_flow.GetDestPort(),
                    m_time, m_packet.GetAdapterIndex());
    const auto length = static_cast<uint64_t>(m_packet.GetLength());
    ++call.rasPackets;
    call.rasBytes += length;
    call.CountSideMessage(m_flow.GetSourceAddress(), length);
    if (m_newRegistration)
        call.Register(m_time);
    if (m_timeToLive != 0) {
        call.SetRegistrationTTL(m_timeToLive);
        call.UpdateRegistration(m_time);
        // The time-to-live an endpoint asks for arms the expiry, but only the gatekeeper's
        // confirm registers it: until then the request is "Registering".
        if (m_alternative == 4)
            call.SetState(STATE_REGISTERING);
    }
    if (m_rejection) {
        if (m_alternative == 3) {
            call.RegistrationError(6003, "Gatekeeper Reject Received", m_time);
            call.CallFailed(6003, "Gatekeeper Request Rejected", m_time);
        } else if (m_alternative == 6) {
            call.RegistrationError(6006, "Registration Reject Received", m_time);
            call.CallFailed(6006, "Registration Request Rejected", m_time);
        } else {
            call.CallFailed(6012, "Admission Request Rejected", m_time);
        }
        return 1;
    }
    if (m_unregistrationEnd) {
        call.Unregister(m_time);
        return 1;
    }
    if (m_newCall) {
        call.CallStarted();
        RaisePeakCalls();
    }
    if (m_disengageRequest)
        call.SetDisconnectTime(m_time, m_terminator);
    if (m_admissionEnd) {
        call.SetDisconnectTime(m_time, m_terminator);
        if (call.disengages >= call.admissions &&
            call.endSessionCommands >= static_cast<int>(call.h245Records.size()) &&
            call.releaseCompletes > 0) {
            if (!call.IsComplete())
                call.CallSucceeded(m_time, 1);
            return 1;
        }
        StartShutdown();
    }
    return 1;
}

} // namespace

bool RasMessageCode(unsigned alternative, int& code, const char*& shortName) {
    for (const RasKind& kind : kKinds) {
        if (kind.alternative == alternative) {
            code = 6000 + static_cast<int>(alternative);
            shortName = kind.shortName;
            return true;
        }
    }
    code = kUnknownCode;
    shortName = "Unknown";
    return false;
}

short RASAnalyzer(CPacket* packet, CAPO* flow) {
    if (IsQuietReporting())
        return 0;
    if (!PassesLayerGuards(LAYER_RAS, packet, flow, 17))
        return 0;
    if (flow->GetType() != FLOW_RAS) {
        ReportProgramError(LAYER_RAS, "Program Error 21 - A Packet Entered This Layer With An "
                                      "Incorrect Type.\nThe Packet Will Be Ignored.");
        return 0;
    }
    CRasMessageRun run(*packet, *flow);
    return run.Run();
}
