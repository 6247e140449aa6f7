#include "h323/H225Analyzer.h"

#include "asn1gen/H225.h"
#include "calls/H323CallList.h"
#include "capture/APO.h"
#include "capture/LayerCodes.h"
#include "capture/Packet.h"
#include "capture/WatchLists.h"
#include "core/Configuration.h"
#include "core/LimitRefusals.h"
#include "core/Log.h"
#include "core/TrafficLog.h"
#include "h323/Asn1Setup.h"
#include "h323/H225MessageContents.h"
#include "h323/H225Structure.h"
#include "h323/H323Call.h"
#include "h323/H323CallSupport.h"
#include "h323/H323LetGoCalls.h"
#include "h323/H323Reports.h"
#include "h323/H323Statistics.h"
#include "h323/Q931Elements.h"
#include "platform/StrFormat.h"
#include "platform/asn1/Value.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace h225 = asn1::h225;
namespace body = asn1::h225::H323_UU_PDU_h323_message_body;

namespace {

constexpr int kHeaderLength = 5;
constexpr int kStatusCode = 7020;
constexpr int kStatusInquiryCode = 7021;

struct MessageRow {
    int type;
    Q931MessageKind kind;
};

constexpr MessageRow kMessageTypes[] = {
    {0x01, {7001, "Alerting", nullptr}},
    {0x02, {7002, "Call Proceed", nullptr}},
    {0x03, {7005, "Progress", nullptr}},
    {0x05, {7006, "Setup", nullptr}},
    {0x07, {7003, "Connect", nullptr}},
    {0x0D, {7007, "Setup Ack", nullptr}},
    {0x0F, {7004, nullptr, "Connect Acknowledge"}},
    {0x20, {7017, "User Info", nullptr}},
    {0x21, {7016, nullptr, "Suspend Reject"}},
    {0x22, {7013, nullptr, "Resume Reject"}},
    {0x24, {7024, nullptr, "Hold"}},
    {0x25, {7014, nullptr, "Suspend"}},
    {0x26, {7011, nullptr, "Resume"}},
    {0x28, {7025, nullptr, "Hold Acknowledge"}},
    {0x2D, {7015, nullptr, "Suspend Acknowledge"}},
    {0x2E, {7012, nullptr, "Resume Acknowledge"}},
    {0x30, {7026, nullptr, "Hold Reject"}},
    {0x31, {7027, nullptr, "Retrieve"}},
    {0x33, {7028, nullptr, "Retrieve Acknowledge"}},
    {0x37, {7029, nullptr, "Retrieve Reject"}},
    {0x45, {7008, nullptr, "Disconnect"}},
    {0x46, {7030, "Restart", nullptr}},
    {0x4D, {7009, nullptr, "Release"}},
    {0x4E, {7031, "Restart Acknowledge", nullptr}},
    {0x5A, {7010, "Rel Comp", nullptr}},
    {0x60, {7032, "Segment", nullptr}},
    {0x62, {7022, "Facility", nullptr}},
    {0x6E, {7023, "Notify", nullptr}},
    {0x75, {7021, "Status Inquiry", nullptr}},
    {0x79, {7018, nullptr, "Conjestion Control"}},
    {0x7B, {7019, "Information", nullptr}},
    {0x7D, {7020, "Status", nullptr}},
};

// One Q.931 message on its way through the analyzer.
class CH225MessageRun {
public:
    CH225MessageRun(CPacket& packet, CAPO& flow)
        : m_packet(packet), m_flow(flow), m_time(packet.GetCaptureTime()),
          m_replay(Configuration.IsReplayMode()), m_begin(packet.GetData()),
          m_end(packet.GetData() + packet.GetLength()) {}

    short Run();

private:
    bool CheckHeader();
    // Steps 6 to 12 for the user-user element at the position: 1 handled, 0 stop with result 0,
    // -1 walk error, 2 stop with result 1 (decoding failed).
    int UserUser(const uint8_t* element);
    int FindCall(const asn1::Value& information);
    bool StartMissedCall(const char* line);
    bool MayCreate(const asn1::Value& setup);
    void EnterCall();
    void FindDirection();
    short AfterWalk(bool foundUserUser, bool walkError, bool complete);
    void RecordPacket();
    void RestartTimers();

    void Event(const std::string& text) const {
        ReportH323Fault(LAYER_H225, m_flow, m_packet, text, false);
    }
    std::shared_ptr<CVoIPCall> FindByAddress() const {
        return H323CallList().FindWithCallRef(m_flow.GetSourceAddress(), m_flow.GetSourcePort(),
                                              m_flow.GetDestAddress(), m_flow.GetDestPort(),
                                              m_callReference);
    }
    std::string SignalKey() const {
        return CallSignalKey(m_flow.GetSourceAddress(), m_flow.GetSourcePort(),
                             m_flow.GetDestAddress(), m_flow.GetDestPort(), m_callReference);
    }
    void NoteRefused() const { H323RefusedCalls().Note(SignalKey(), m_time.GetTime()); }
    void TakeCall(const std::shared_ptr<CVoIPCall>& call) {
        m_call = std::dynamic_pointer_cast<CH323Call>(call);
    }
    // The caller as the receiver of an answer that came without its Setup.
    void ReverseAddresses() {
        m_call->SetSourceIP(m_flow.GetDestAddress());
        m_call->sourceSignalingPort = m_flow.GetDestPort();
        m_call->SetDestIP(m_flow.GetSourceAddress());
        m_call->destSignalingPort = m_flow.GetSourcePort();
    }
    void Answered(int state, const char* text, int& counter) {
        m_call->SetState(state);
        m_call->SetStateText(text);
        ++counter;
        m_call->answeringSignalAddress = m_flow.GetSourceAddress();
        m_direction = 1;
    }

    CPacket& m_packet;
    CAPO& m_flow;
    CClock_Time m_time;
    bool m_replay;
    const uint8_t* m_begin;
    const uint8_t* m_end;
    int m_messageType = 0;
    Q931MessageKind m_kind{};
    int m_callReference = 0;
    std::shared_ptr<CH323Call> m_call;
    int m_direction = 2;
    std::string m_conferenceKey;
    bool m_newCall = false;
    bool m_restartTimers = false;
    bool m_releaseSeen = false;
};

short CH225MessageRun::Run() {
    H323AnalyzerStatistics& statistics = H323Statistics();
    Bump(statistics.h225Packets);
    Bump(statistics.h225Bytes, m_packet.GetLength());
    Q931Values().Clear();
    if (!CheckHeader())
        return 0;

    bool foundUserUser = false;
    bool walkError = false;
    bool complete = false;
    const uint8_t* position = m_begin + kHeaderLength;
    while (position < m_end && !walkError && !foundUserUser) {
        const int result = Q931ElementWalker(m_messageType, position, m_end, m_flow, m_packet);
        if (result == 0) {
            foundUserUser = true;
            const int handled = UserUser(position);
            if (handled == 0)
                return 0;
            if (handled == 2)
                return 1;
            walkError = handled == -1;
            break;
        }
        if (position >= m_end) {
            complete = true;
            break;
        }
        walkError = result == -1;
    }
    return AfterWalk(foundUserUser, walkError, complete);
}

bool CH225MessageRun::CheckHeader() {
    const int length = m_packet.GetLength();
    if (length < 1 || m_begin[0] != 8) {
        Event("The Protocol Discriminator Is Missing From The Q.931 Message.");
        return false;
    }
    if (length < 2 || (m_begin[1] & 0x0F) != 2) {
        Event("The Call Reference Length Is Not Equal To 2 In The Q.931 Message.");
        return false;
    }
    if (length < kHeaderLength) {
        Event("The Q.931 Message Ends Before Its Message Type.");
        return false;
    }
    const int word = m_begin[2] << 8 | m_begin[3];
    m_callReference = word & 0x7FFF;
    if (word == 0)
        ReportH323Fault(LAYER_H225, m_flow, m_packet,
                        "The Call Reference Value Is Equal To Zero In The Q.931 Message.", true);
    m_messageType = m_begin[4] & 0x7F;
    m_kind = H225MessageKind(m_messageType);
    if (m_kind.forbiddenName != nullptr) {
        Event(StrFormat("A Forbidden Q.931 Message Was Received : %s", m_kind.forbiddenName));
        return false;
    }
    if (m_kind.code == 7099) {
        Event(StrFormat("%s - %02X", "An Unknown Q.931 Message Was Received : ", m_messageType));
        return false;
    }
    return true;
}

int CH225MessageRun::UserUser(const uint8_t* element) {
    if (m_end - element < 4) {
        Event("The User To User Information Element Of The Q.931 Message Is Cut Short.");
        return 0;
    }
    const int length = element[1] << 8 | element[2];
    const int discriminator = element[3];
    if (discriminator != 5) {
        Event(StrFormat("%s : %02X",
                        "An Invalid H.225 Protocol Indicator For H.323 User Information Was "
                        "Received - Expected : 05 - Received",
                        discriminator));
        return 0;
    }
    if (length == 0) {
        Event("A Zero Length H.225 Protocol Indicator For H.323 User Information Was Received.");
        return 0;
    }
    // The contents after the discriminator, as many as the payload holds.
    const uint8_t* contents = element + 4;
    const size_t size =
        std::min<size_t>(static_cast<size_t>(length - 1), static_cast<size_t>(m_end - contents));
    const std::vector<uint8_t> copy(contents, contents + size);

    H225Structure holder;
    if (holder.Decode(H225DecodeWorld, H225Structure::kUserInformation, copy.data(), copy.size()) !=
        0) {
        Bump(H323Statistics().decodeErrors);
        const std::string& text = H225DecodeWorld.ErrorMessage();
        Event(StrFormat("%s\n%s", "An Error Occured When Decoding An H.225 ASN.1 Message.",
                        text.size() > 8 ? text.c_str() + 8 : ""));
        return 2;
    }
    if (holder.value.Pdu() != H225Structure::kUserInformation) {
        Event("An Invalid Type Of PDU Was Decoded Out Of The H.225 Message.");
        return 0;
    }
    const asn1::Value& information = holder.value.Root();
    if (const int found = FindCall(information); found != 1)
        return found;
    EnterCall();
    FindDirection();
    CH225_Information& record = m_call->H225Record(m_flow);
    const H225MessageContext context{information, m_call, m_direction,    m_flow,
                                     m_packet,    record, m_callReference};
    return HandleH225MessageContents(context) ? 1 : -1;
}

// Step 8: 1 when the message has its call, 0 when it ends here.
int CH225MessageRun::FindCall(const asn1::Value& information) {
    const asn1::Value& message = information.Get(h225::H323_UserInformation::h323_uu_pdu)
                                     .Get(h225::H323_UU_PDU::h323_message_body);
    const asn1::Value& uuie = message.Chosen();
    const auto callIdentifierKey = [&](asn1::Field field) {
        const std::string text = GuidText(uuie.Get(field).Get(h225::CallIdentifier::guid));
        return uuie.Get(field).Present() ? GuidKey(m_callReference, text) : std::string();
    };
    const auto byKey = [&](const std::string& key) {
        if (!m_call && !key.empty())
            TakeCall(H323CallList().FindByKey(key));
    };

    if (message.Is(body::setup)) {
        m_conferenceKey =
            GuidKey(m_callReference, HexText(uuie.Get(h225::Setup_UUIE::conferenceID)));
        if (auto existing = FindByAddress()) {
            LogWarning("H.225 Analyzer: A Setup For A New Call Was Received But The Call Was "
                       "Already In The Call List");
            TakeCall(existing);
            if (m_call)
                RecordPacket();
            return 0;
        }
        byKey(m_conferenceKey);
        if (!m_call) {
            if (!MayCreate(uuie))
                return 0;
            m_call = std::make_shared<CH323Call>(m_time);
            m_newCall = true;
            m_call->SetState(STATE_CONNECTING);
            m_call->SetStateText("Setup");
        }
        ++m_call->setups;
        m_restartTimers = true;
        m_call->callingSignalAddress = m_flow.GetSourceAddress();
        m_direction = 0;
        return 1;
    }
    if (message.Is(body::callProceeding) || message.Is(body::alerting)) {
        const bool proceeding = message.Is(body::callProceeding);
        TakeCall(FindByAddress());
        byKey(callIdentifierKey(proceeding ? h225::CallProceeding_UUIE::callIdentifier
                                           : h225::Alerting_UUIE::callIdentifier));
        if (m_call) {
            if (proceeding)
                m_restartTimers = true;
        } else {
            if (!StartMissedCall(proceeding
                                     ? "H.225: Missed Setup, Starting Call With Call Proceeding"
                                     : "H.225: Missed Setup, Starting Call With Alerting"))
                return 0;
            ReverseAddresses();
        }
        Answered(STATE_CONNECTING, "Connecting",
                 proceeding ? m_call->callProceedings : m_call->alertings);
        return 1;
    }
    if (message.Is(body::connect)) {
        TakeCall(FindByAddress());
        if (!m_call) {
            m_conferenceKey =
                GuidKey(m_callReference, HexText(uuie.Get(h225::Connect_UUIE::conferenceID)));
            byKey(m_conferenceKey);
            byKey(callIdentifierKey(h225::Connect_UUIE::callIdentifier));
        }
        if (m_call) {
            m_restartTimers = true;
        } else {
            if (!StartMissedCall("H.225: Missed Setup, Starting Call With Connect"))
                return 0;
            ReverseAddresses();
        }
        Answered(STATE_CONNECTED, "Connected", m_call->connects);
        return 1;
    }
    TakeCall(FindByAddress());
    if (message.Is(body::releaseComplete)) {
        if (!m_call) {
            if (!StartMissedCall("H.225: Missed Setup, Starting Call With Release Complete"))
                return 0;
            m_call->SetSourceIP(m_flow.GetSourceAddress());
            m_call->sourceSignalingPort = m_flow.GetSourcePort();
            m_call->SetDestIP(m_flow.GetDestAddress());
            m_call->destSignalingPort = m_flow.GetDestPort();
        }
        ++m_call->releaseCompletes;
        m_call->SetState(STATE_COMPLETED);
        m_call->SetStateText("Released");
        m_releaseSeen = true;
        return 1;
    }
    if (!m_call) {
        if (!StartMissedCall("H.225: Missed Setup, Starting Call In Midstream"))
            return 0;
        m_call->SetState(STATE_CONNECTING);
        m_call->SetStateText("Unknown");
    }
    return 1;
}

// A call whose Setup the capture does not hold: followed from a later message while a capture
// file is replayed or imported, never live.
bool CH225MessageRun::StartMissedCall(const char* line) {
    if (!m_replay)
        return false;
    // A call that ended a moment ago (the other side's Release Complete), or that the call limit
    // refused, is no call whose start the capture missed: it stays let go.
    const std::string key = SignalKey();
    if (H323EndedCalls().Holds(key, m_time.GetTime()))
        return false;
    if (H323RefusedCalls().Holds(key, m_time.GetTime())) {
        NoteRefused();
        return false;
    }
    const int64_t active = ActiveCallCount();
    if (active >= Configuration.GetMaxCalls()) {
        NoteRefused();
        RaisePeakCalls();
        Bump(H323Statistics().refusedByLimit);
        CountLimitRefusal(RefusingLimit::Calls, Configuration.GetMaxCalls(),
                          m_flow.GetSourceAddress());
        LogTrafficDebug(TrafficLine::TooManyCalls, m_time,
                        "H.225 Analyzer: Too many active calls (%d).", static_cast<int>(active));
        return false;
    }
    LogTrace("%s", line);
    Bump(H323Statistics().missedCalls);
    m_call = std::make_shared<CH323Call>(m_time);
    m_newCall = true;
    return true;
}

bool CH225MessageRun::MayCreate(const asn1::Value& setup) {
    namespace s = h225::Setup_UUIE;
    const bool filtering = HasCallFilters();
    CStringList names;
    if (filtering) {
        std::vector<std::string> texts = {m_flow.GetSourceAddress(), m_flow.GetDestAddress(),
                                          m_flow.GetSourceMAC(), m_flow.GetDestMAC(), "H.323"};
        AliasTexts(setup.Get(s::sourceAddress), texts);
        AliasTexts(setup.Get(s::destinationAddress), texts);
        const Q931MessageValues& values = Q931Values();
        for (const std::string* number : {&values.callingPartyNumber, &values.calledPartyNumber})
            if (!number->empty())
                texts.push_back(*number);
        const asn1::Value& vendor = setup.Get(s::sourceInfo).Get(h225::EndpointType::vendor);
        for (asn1::Field field :
             {h225::VendorIdentifier::productId, h225::VendorIdentifier::versionId}) {
            if (const asn1::Value& id = vendor.Get(field); id.Present())
                texts.emplace_back(id.Bytes().begin(),
                                   std::find(id.Bytes().begin(), id.Bytes().end(), uint8_t{0}));
        }
        for (const std::string& text : texts)
            names.AddTail(text);
    }
    const int64_t active = ActiveCallCount();
    if (active >= Configuration.GetMaxCalls()) {
        RaisePeakCalls();
        Bump(H323Statistics().refusedByLimit);
        CountLimitRefusal(RefusingLimit::Calls, Configuration.GetMaxCalls(), m_conferenceKey);
        NoteRefused();
        LogTrafficDebug(TrafficLine::TooManyCalls, m_time,
                        "H.225 Analyzer: Too many active calls (%d).", static_cast<int>(active));
        return false;
    }
    if (filtering && !MatchesCallFilters(names)) {
        Bump(H323Statistics().refusedByFilter);
        LogTrafficDebug(TrafficLine::NotInCallFilter, m_time,
                        "H.225 Analyzer: Call Values Not In Call Filter List");
        return false;
    }
    return true;
}

void CH225MessageRun::EnterCall() {
    H323CallList().AddWithCallRef(m_call, m_flow.GetSourceAddress(), m_flow.GetSourcePort(),
                                  m_flow.GetDestAddress(), m_flow.GetDestPort(), m_callReference);
    RaisePeakCalls();
    if (!m_conferenceKey.empty()) {
        H323CallList().Add(m_call, m_conferenceKey);
        RaisePeakCalls();
    }
}

void CH225MessageRun::FindDirection() {
    if (m_direction != 2)
        return;
    m_direction = SignalDirection(*m_call, m_flow);
    if (m_direction == 2)
        LogDebug("H.225 Analyzer - Direction Unknown - %s:%d::%s:%d",
                 m_flow.GetSourceAddress().c_str(), m_flow.GetSourcePort(),
                 m_flow.GetDestAddress().c_str(), m_flow.GetDestPort());
}

short CH225MessageRun::AfterWalk(bool foundUserUser, bool walkError, bool complete) {
    if (!foundUserUser) {
        TakeCall(FindByAddress());
        if (!m_call)
            return 0;
        if (!walkError && complete && m_kind.code != kStatusCode &&
            m_kind.code != kStatusInquiryCode)
            ReportH323Fault(
                LAYER_H225, m_flow, m_packet,
                StrFormat("%s (%s)",
                          "The User To User Information Element Is Missing From This Q.931 "
                          "Message",
                          m_kind.shortName),
                true);
    }
    if (!m_call)
        return 0;
    RecordPacket();

    const Q931MessageValues& values = Q931Values();
    if (!values.callingPartyNumber.empty())
        m_call->SetCallingPartyNumber(values.callingPartyNumber);
    if (!values.calledPartyNumber.empty())
        m_call->SetCalledPartyNumber(values.calledPartyNumber);
    if (!values.display.empty())
        m_call->SetDisplay(values.display);

    if (m_newCall) {
        m_call->CallStarted();
        RaisePeakCalls();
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
    }
    if (m_restartTimers)
        RestartTimers();
    if (m_releaseSeen && m_call->disengages >= m_call->admissions) {
        const bool sessionsEnded =
            !Configuration.GetRequireEndSession() ||
            m_call->endSessionCommands >= static_cast<int>(m_call->h245Records.size());
        if (sessionsEnded && m_call->releaseCompletes > 0) {
            if (!m_call->IsComplete())
                m_call->CallSucceeded(m_time, 1);
            H323EndedCalls().Note(SignalKey(), m_time.GetTime());
            return 1;
        }
    }
    if (m_releaseSeen)
        StartShutdownTimer(m_call, "H.225 Release Complete: Error In Lock");
    return 1;
}

void CH225MessageRun::RecordPacket() {
    const std::string rowText = StrFormat("%s %s", GetLayerString(LAYER_H225), m_kind.shortName);
    m_call->AddPackets(m_flow.weak_from_this().lock(), m_packet.GetData(), m_packet.GetLength(),
                       m_kind.code, rowText.c_str(), m_flow.GetSourceAddress().c_str(),
                       m_flow.GetSourcePort(), m_flow.GetDestAddress().c_str(),
                       m_flow.GetDestPort(), m_time, m_packet.GetAdapterIndex());
    const auto length = static_cast<uint64_t>(m_packet.GetLength());
    ++m_call->h225Packets;
    m_call->h225Bytes += length;
    m_call->CountSideMessage(m_flow.GetSourceAddress(), length);
}

// The idle and one-way timers of a call whose signalling moved on; a gatekeeper-routed call
// waits for as many Connects as Setups.
void CH225MessageRun::RestartTimers() {
    if (m_replay || (m_call->admitted != 0 && m_call->setups != m_call->connects))
        return;
    std::unique_lock lock(m_call->GetTimerLock(), CVoIPCall::kTimerLockTimeout);
    if (!lock.owns_lock())
        return;
    m_call->DeleteTimers();
    if (Configuration.GetCallIdleTimeoutBoth() != 0)
        m_call->CreateIdleTimerBoth(m_call);
    if (Configuration.GetCallIdleTimeoutEither() != 0)
        m_call->CreateIdleTimerEither(m_call);
    CCallMedia* media = m_call->GetMedia();
    if (media == nullptr)
        return;
    for (const OneWayMedium medium : {OneWayMedium::Audio, OneWayMedium::Video}) {
        if (media->GetOneWayTraffic(medium).check != 1)
            continue;
        media->NameOneWaySeries(medium, m_call->GetSourceName(), m_call->GetConferenceID(),
                                m_call->GetSourceAddress(), m_call->GetDestAddress());
        if (medium == OneWayMedium::Audio)
            m_call->CreateBidirectionalAudioTimers(m_call);
        else
            m_call->CreateBidirectionalVideoTimers(m_call);
    }
}

} // namespace

Q931MessageKind H225MessageKind(int messageType) {
    for (const MessageRow& row : kMessageTypes) {
        if (row.type == messageType)
            return row.kind;
    }
    return {7099, "Unknown", nullptr};
}

short H225Analyzer(CPacket* packet, CAPO* flow) {
    if (!PassesH323Guards(LAYER_H225, packet, flow, FLOW_H225))
        return 0;
    CH225MessageRun run(*packet, *flow);
    return run.Run();
}
