// Scripted message sequences through the SIP analyzer: states, phase stamps, timers and view
// messages of calls and registrations.
#include "sip/SipAnalyzer.h"

#include "calls/DataConnectionList.h"
#include "calls/Endpoint.h"
#include "capture/UDPLayer.h"
#include "core/Statistics.h"
#include "sip/Aggregate.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageParser.h"
#include "sip/SipStreamLayer.h"
#include "tests/sip/SipAnalyzerFixture.h"

#include <string>
#include <thread>
#include <tuple>

namespace {

using testkit::kAlice;
using testkit::kBob;
using testkit::SipRequest;
using testkit::SipResponse;

const std::string kCallId = "call-1@192.0.2.10";

class SipAnalyzerTest : public testkit::SipAnalyzerTest {
protected:
    std::string Invite(int cseq = 1, const std::string& extra = std::string(),
                       const std::string& body = std::string()) {
        return SipRequest("INVITE", cseq, kCallId, kAlice.uri, kBob.uri, extra, body);
    }
    std::string Answer(int code, const std::string& reason, const std::string& method = "INVITE",
                       int cseq = 1, const std::string& extra = std::string(),
                       const std::string& body = std::string()) {
        return SipResponse(code, reason, method, cseq, kCallId, kAlice.uri, kBob.uri, extra, body);
    }
    std::string Ack(int cseq = 1) { return SipRequest("ACK", cseq, kCallId, kAlice.uri, kBob.uri); }
    bool HasTimer(const CSipCall& call, int slot) {
        return call.GetTimer(slot) != TimerQueue::kNoTimer;
    }
};

TEST_F(SipAnalyzerTest, ACallRunsFromInviteToTheAnswerOfItsBye) {
    EXPECT_EQ(Send(Invite(), kAlice, kBob, 1.0), -1);
    auto call = Call(kCallId);
    ASSERT_TRUE(call);
    EXPECT_EQ(sink->Count(UM_ADD_CALL), 1u);
    EXPECT_EQ(call->GetState(), STATE_CONNECTING);
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_START).GetTime(), 1000000);
    EXPECT_EQ(call->GetSourceAddress(), kAlice.address);
    EXPECT_EQ(call->GetDestAddress(), kBob.address);
    EXPECT_EQ(call->GetSourceID(), "alice");
    EXPECT_EQ(call->GetDestID(), "bob");
    EXPECT_EQ(call->GetSignalingPort(), 5060);
    EXPECT_EQ(call->GetDestSignalingPort(), 5060);
    EXPECT_EQ(call->GetRegistrar(), "");
    EXPECT_EQ(call->GetSignallingFlow(), Flow(kAlice, kBob));
    EXPECT_TRUE(HasTimer(*call, CDataConnection::TIMER_STARTUP));
    EXPECT_EQ(call->sourceMAC, "00AA00000001");

    struct Step {
        std::string text;
        bool fromCaller;
        double time;
        int state;
        const char* stateText;
    };
    const Step steps[] = {
        {Answer(100, "Trying"), false, 1.1, STATE_CONNECTING, "Trying"},
        {Answer(180, "Ringing"), false, 1.5, STATE_RINGING, "Ringing"},
        {Answer(200, "OK"), false, 4.0, STATE_RINGING, "Ringing"},
        {Ack(), true, 4.2, STATE_CONNECTED, "Connected"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(Send(step.text, step.fromCaller ? kAlice : kBob, step.fromCaller ? kBob : kAlice,
                       step.time),
                  0);
        EXPECT_EQ(call->GetState(), step.state) << step.text;
        EXPECT_EQ(call->GetStateText(), step.stateText) << step.text;
    }
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_INITIAL_RESPONSE).GetTime(), 1100000);
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_RINGING).GetTime(), 1500000);
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_ANSWER).GetTime(), 4000000);
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_CONNECTED).GetTime(), 4200000);
    EXPECT_FALSE(HasTimer(*call, CDataConnection::TIMER_STARTUP));
    EXPECT_TRUE(HasTimer(*call, CDataConnection::TIMER_IDLE_BOTH));
    EXPECT_FALSE(HasTimer(*call, CDataConnection::TIMER_IDLE_EITHER));
    EXPECT_EQ(call->invites.requests, 1u);
    EXPECT_EQ(call->invites.provisional, 2u);
    EXPECT_EQ(call->invites.successes, 1u);
    EXPECT_EQ(call->acks, 0u);
    EXPECT_FALSE(call->IsComplete());

    // The callee hangs up.
    Send(SipRequest("BYE", 1, kCallId, kBob.uri, kAlice.uri), kBob, kAlice, 20.0);
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_DISCONNECT).GetTime(), 20000000);
    EXPECT_EQ(call->GetCallTerminator(), TERMINATOR_DESTINATION);
    EXPECT_TRUE(HasTimer(*call, CDataConnection::TIMER_SHUTDOWN));
    EXPECT_FALSE(HasTimer(*call, CDataConnection::TIMER_IDLE_BOTH));
    Send(SipResponse(200, "OK", "BYE", 1, kCallId, kBob.uri, kAlice.uri), kAlice, kBob, 20.1);
    EXPECT_EQ(call->GetState(), STATE_COMPLETED);
    EXPECT_EQ(call->GetStateText(), "Completed");
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_END).GetTime(), 20100000);
    EXPECT_TRUE(call->IsComplete());
    EXPECT_EQ(sink->Count(UM_CALL_SUCCESS), 1u);
    EXPECT_FALSE(Call(kCallId));
    EXPECT_EQ(call->byes.requests, 1u);
    EXPECT_EQ(call->byes.successes, 1u);
    EXPECT_EQ(call->udpMessages, 7u);
    EXPECT_EQ(call->Counter(CVoIPCall::COUNT_SOURCE_PACKETS), 3u);
    EXPECT_EQ(call->Counter(CVoIPCall::COUNT_DEST_PACKETS), 4u);
    EXPECT_EQ(SipStatistics().udpPackets.load(), 7);
    EXPECT_EQ(SipStatistics().parseErrors.load(), 0);
}

TEST_F(SipAnalyzerTest, FailedInvitesEndWithTheirAck) {
    struct Case {
        int code;
        const char* reason;
        int state;
        const char* stateText;
        unsigned endMessage;
        int64_t endCode;
    };
    const Case cases[] = {
        {486, "Busy Here", STATE_BUSY, "Busy", UM_CALL_SUCCESS, 0},
        {480, "Temporarily Unavailable", STATE_NOT_AVAILABLE, "Not Available", UM_CALL_SUCCESS, 0},
        {404, "Not Found", STATE_ERROR, "Client Error", UM_CALL_ERROR, 404},
        {503, "Service Unavailable", STATE_ERROR, "Server Error", UM_CALL_ERROR, 503},
        {603, "Decline", STATE_ERROR, "Global Error", UM_CALL_ERROR, 603},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        sink->Clear();
        Send(Invite(), kAlice, kBob, 1.0);
        auto call = Call(kCallId);
        ASSERT_TRUE(call);
        Send(Answer(c.code, c.reason), kBob, kAlice, 2.0);
        EXPECT_EQ(call->GetState(), c.state);
        EXPECT_EQ(call->GetStateText(), c.stateText);
        EXPECT_FALSE(call->IsComplete());
        EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_INITIAL_RESPONSE).GetTime(), 2000000);
        Send(Ack(), kAlice, kBob, 2.1);
        EXPECT_TRUE(call->IsComplete());
        EXPECT_EQ(call->acks, 1u);
        ASSERT_EQ(sink->Count(c.endMessage), 1u);
        if (c.endMessage == UM_CALL_ERROR) {
            EXPECT_EQ(WParams(UM_CALL_ERROR), std::vector<int64_t>{c.endCode});
            EXPECT_EQ(call->GetLastError(), c.reason);
        }
        EXPECT_FALSE(Call(kCallId));
    }
    EXPECT_GE(log.Count("ACK: challenged : Last Response Code = 486, last response type = 6"), 1);
}

TEST_F(SipAnalyzerTest, ACancelledCallEndsWithTheAckOfItsFinalAnswer) {
    Send(Invite(), kAlice, kBob, 1.0);
    auto call = Call(kCallId);
    Send(Answer(180, "Ringing"), kBob, kAlice, 1.2);
    Send(SipRequest("CANCEL", 1, kCallId, kAlice.uri, kBob.uri), kAlice, kBob, 3.0);
    Send(Answer(200, "OK", "CANCEL"), kBob, kAlice, 3.1);
    EXPECT_FALSE(call->IsComplete());
    Send(Answer(487, "Request Terminated"), kBob, kAlice, 3.2);
    Send(Ack(), kAlice, kBob, 3.3);
    EXPECT_TRUE(call->IsComplete());
    EXPECT_EQ(call->others.requests, 1u);
    EXPECT_EQ(call->others.successes, 1u);
    EXPECT_EQ(WParams(UM_CALL_ERROR), std::vector<int64_t>{487});
}

// A proxy that challenges the caller: the INVITE with credentials is a new transaction, and the
// ACK of its 200 connects the call.
TEST_F(SipAnalyzerTest, AChallengedCallConnectsAfterItsSecondInvite) {
    Send(Invite(1), kAlice, kBob, 1.0);
    auto call = Call(kCallId);
    Send(Answer(407, "Proxy Authentication Required"), kBob, kAlice, 1.1);
    EXPECT_EQ(call->GetStateText(), "Authorizing");
    Send(Ack(1), kAlice, kBob, 1.2);
    EXPECT_NE(call->GetState(), STATE_CONNECTED);
    EXPECT_FALSE(call->IsComplete());
    Send(Invite(2, "Proxy-Authorization: Digest username=\"alice\", realm=\"x\", nonce=\"n\", "
                   "uri=\"sip:bob@192.0.2.20\", response=\"0123456789abcdef0123456789abcdef\"\r\n"),
         kAlice, kBob, 1.3);
    Send(Answer(100, "Trying", "INVITE", 2), kBob, kAlice, 1.4);
    Send(Answer(180, "Ringing", "INVITE", 2), kBob, kAlice, 1.5);
    Send(Answer(200, "OK", "INVITE", 2), kBob, kAlice, 5.0);
    Send(Ack(2), kAlice, kBob, 5.1);
    EXPECT_EQ(call->GetState(), STATE_CONNECTED);
    EXPECT_EQ(call->GetStateText(), "Connected");
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_CONNECTED).GetTime(), 5100000);
    EXPECT_EQ(call->GetLastResponseCode(), 200);
    EXPECT_EQ(call->invites.requests, 2u);
    EXPECT_EQ(call->invites.failures, 1u);
    EXPECT_FALSE(call->IsComplete());
}

TEST_F(SipAnalyzerTest, ARefusedReInviteLeavesAConnectedCallUp) {
    Send(Invite(1), kAlice, kBob, 1.0);
    auto call = Call(kCallId);
    Send(Answer(200, "OK"), kBob, kAlice, 2.0);
    Send(Ack(1), kAlice, kBob, 2.1);
    Send(Ack(1), kAlice, kBob, 2.2); // repeated
    EXPECT_EQ(call->acks, 1u);
    for (const auto& [cseq, code, reason] :
         {std::tuple{2, 488, "Not Acceptable Here"}, std::tuple{3, 491, "Request Pending"},
          std::tuple{4, 500, "Server Internal Error"}}) {
        SCOPED_TRACE(code);
        const double at = 10.0 + cseq;
        Send(Invite(cseq), kAlice, kBob, at);
        Send(Answer(code, reason, "INVITE", cseq), kBob, kAlice, at + 0.1);
        Send(Ack(cseq), kAlice, kBob, at + 0.2);
        EXPECT_FALSE(call->IsComplete());
        EXPECT_EQ(call->GetState(), STATE_CONNECTED);
        EXPECT_EQ(call->GetStateText(), "Connected");
    }
    EXPECT_EQ(call->invites.failures, 3u);
    EXPECT_EQ(call->acks, 4u);
    EXPECT_TRUE(WParams(UM_CALL_ERROR).empty());
}

TEST_F(SipAnalyzerTest, TimersAreReplacedByEachRuleAndEndAStalledCall) {
    Send(Invite(), kAlice, kBob, 1.0);
    auto call = Call(kCallId);
    ActiveConnectionList().Add(call);
    clock.Advance(std::chrono::seconds(31));
    EXPECT_TRUE(call->IsComplete());
    EXPECT_EQ(call->GetErrorCode(), 17);
    ActiveConnectionList().Clear();

    // In replay the INVITE, ACK and BYE rules leave the timers alone.
    Configuration.SetReplayMode(true);
    Send(SipRequest("INVITE", 1, "replayed", kAlice.uri, kBob.uri), kAlice, kBob, 50.0);
    auto replayed = Call("replayed");
    ASSERT_TRUE(replayed);
    EXPECT_FALSE(HasTimer(*replayed, CDataConnection::TIMER_STARTUP));
}

TEST_F(SipAnalyzerTest, ATimerLockHeldElsewhereKeepsTheOldTimers) {
    Send(Invite(), kAlice, kBob, 1.0);
    auto call = Call(kCallId);
    Send(Answer(200, "OK"), kBob, kAlice, 2.0);
    std::thread holder;
    {
        std::unique_lock lock(call->GetTimerLock());
        holder = std::thread([&] { Send(Ack(), kAlice, kBob, 2.1); });
        holder.join();
    }
    EXPECT_EQ(log.Count("SIP ACK: Error In Lock"), 1);
    EXPECT_TRUE(HasTimer(*call, CDataConnection::TIMER_STARTUP));
    EXPECT_EQ(call->GetState(), STATE_CONNECTED);
}

TEST_F(SipAnalyzerTest, ARegistrationLivesFromChallengeToUnregister) {
    const std::string aor = "sip:alice@192.0.2.99";
    const testkit::SipParty registrar{"192.0.2.99", 5060, "sip:192.0.2.99"};
    auto request = [&](int cseq, int expires) {
        return testkit::SipText("REGISTER sip:192.0.2.99 SIP/2.0", "REGISTER", cseq, "reg-1", aor,
                                aor, "Expires: " + std::to_string(expires) + "\r\n");
    };
    auto answer = [&](int code, const char* reason, int cseq, const std::string& extra = "") {
        return SipResponse(code, reason, "REGISTER", cseq, "reg-1", aor, aor, extra);
    };

    Send(request(1, 3600), kAlice, registrar, 1.0);
    auto first = Registration(aor);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetState(), STATE_REGISTERING);
    EXPECT_EQ(first->GetRegistrar(), registrar.address);
    EXPECT_EQ(sink->Count(UM_ADD_REGISTRATION), 1u);
    Send(answer(401, "Unauthorized", 1), registrar, kAlice, 1.1);
    EXPECT_EQ(first->GetState(), STATE_UNREGISTERED);
    EXPECT_EQ(first->registers.failures, 1u);
    EXPECT_FALSE(Registration(aor));
    EXPECT_EQ(sink->Count(UM_REGISTRATION_COMPLETE), 1u);

    Send(request(2, 3600), kAlice, registrar, 1.2);
    auto second = Registration(aor);
    ASSERT_TRUE(second);
    ASSERT_NE(second, first);
    Send(answer(200, "OK", 2, "Expires: 1800\r\n"), registrar, kAlice, 1.3);
    EXPECT_EQ(second->GetState(), STATE_REGISTERED);
    EXPECT_EQ(second->GetRegistrationTTL(), 1800);
    EXPECT_EQ(second->registers.successes, 1u);
    EXPECT_EQ(sink->Count(UM_UPDATE_REGISTRATION), 1u);

    // The same 200 once more (a retransmission) keeps the registration.
    Send(answer(200, "OK", 2, "Expires: 1800\r\n"), registrar, kAlice, 1.4);
    EXPECT_EQ(second->GetState(), STATE_REGISTERED);
    EXPECT_TRUE(Registration(aor));
    EXPECT_EQ(sink->Count(UM_REGISTRATION_COMPLETE), 1u);

    // A refresh starts the packet list afresh; expiry 0 ends the registration at its answer.
    const size_t rowsBefore = second->GetPacketRows().GetCount();
    EXPECT_GE(rowsBefore, 2u);
    sink->Clear();
    Send(request(3, 0), kAlice, registrar, 100.0);
    EXPECT_EQ(sink->Ids(), (std::vector<unsigned>{UM_CLEAR_REGISTRATION, UM_UPDATE_REGISTRATION}));
    EXPECT_EQ(sink->Messages()[0].Object<CVoIPCall>(), second);
    EXPECT_EQ(WParams(UM_UPDATE_REGISTRATION), std::vector<int64_t>{1});
    EXPECT_EQ(second->GetPacketRows().GetCount(), 1u);
    Send(answer(200, "OK", 3), registrar, kAlice, 100.1);
    EXPECT_EQ(second->GetState(), STATE_UNREGISTERED);
    EXPECT_FALSE(Registration(aor));
    EXPECT_EQ(sink->Count(UM_REGISTRATION_COMPLETE), 1u);

    // Expiry 0 for an address that is not registered is ignored.
    Send(request(4, 0), kAlice, registrar, 101.0);
    EXPECT_FALSE(Registration(aor));
}

TEST_F(SipAnalyzerTest, ARefusedRegistrationEndsInError) {
    const std::string aor = "sip:alice@192.0.2.99";
    const testkit::SipParty registrar{"192.0.2.99", 5060, "sip:192.0.2.99"};
    Send(testkit::SipText("REGISTER sip:192.0.2.99 SIP/2.0", "REGISTER", 1, "reg-2", aor, aor,
                          "Expires: 600\r\n"),
         kAlice, registrar, 1.0);
    auto registration = Registration(aor);
    ASSERT_TRUE(registration);
    Send(SipResponse(403, "Forbidden", "REGISTER", 1, "reg-2", aor, aor), registrar, kAlice, 1.1);
    EXPECT_EQ(registration->GetState(), STATE_ERROR);
    EXPECT_EQ(WParams(UM_REGISTRATION_ERROR), std::vector<int64_t>{403});
    EXPECT_FALSE(Registration(aor));
}

TEST_F(SipAnalyzerTest, QuietModeCreatesNoRegistrationAndKeepsUserAgentsOnTheCall) {
    SetQuietReportingOverride(1);
    const std::string aor = "sip:alice@192.0.2.99";
    Send(testkit::SipText("REGISTER sip:192.0.2.99 SIP/2.0", "REGISTER", 1, "reg-3", aor, aor,
                          "Expires: 600\r\n"),
         kAlice, kBob, 1.0);
    EXPECT_FALSE(Registration(aor));
    Send(Invite(1, "User-Agent: Softphone/1.0\r\n"), kAlice, kBob, 2.0);
    auto call = Call(kCallId);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->sourceDescription, "Softphone/1.0");
    if (call->GetSourceEndpoint()) {
        EXPECT_EQ(call->GetSourceEndpoint()->GetDescription(), "");
    }

    // Outside quiet mode the endpoint learns it too.
    SetQuietReportingOverride(0);
    Send(SipRequest("INVITE", 1, "call-2", "sip:carol@192.0.2.30", kBob.uri,
                    "User-Agent: Deskphone/2.0\r\n"),
         {"192.0.2.30", 5060, ""}, kBob, 3.0);
    auto loud = Call("call-2");
    ASSERT_TRUE(loud);
    EXPECT_EQ(loud->sourceDescription, "Deskphone/2.0");
    ASSERT_TRUE(loud->GetSourceEndpoint());
    EXPECT_EQ(loud->GetSourceEndpoint()->GetDescription(), "Deskphone/2.0");
}

// A NUL byte in a display name is the fault of one header, not the end of the message: each
// message of the call is counted as malformed and said so, and the call runs as any other.
TEST_F(SipAnalyzerTest, ANulByteInADisplayNameLeavesTheCallFollowed) {
    const auto withNul = [](std::string text) {
        const size_t from = text.find("From: <");
        text.insert(from + 6, std::string("\"Al\0ice\" ", 9));
        return text;
    };
    Send(withNul(Invite()), kAlice, kBob, 1.0);
    auto call = Call(kCallId);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->GetSourceDisplayName(), std::string("\"Al\0ice\"", 8));
    EXPECT_EQ(call->GetSourceID(), "alice");
    Send(withNul(Answer(200, "OK")), kBob, kAlice, 1.5);
    Send(withNul(Ack()), kAlice, kBob, 1.6);
    EXPECT_EQ(call->GetState(), STATE_CONNECTED);
    EXPECT_EQ(SipStatistics().malformed.load(), 3);
    EXPECT_EQ(SipStatistics().parseErrors.load(), 0);
    EXPECT_EQ(log.Count("SIP Analyzer: A SIP message holds a NUL byte in its header lines"), 3);
    // Padding after a whole message is no fault.
    Send(SipRequest("BYE", 2, kCallId, kAlice.uri, kBob.uri) + std::string(4, '\0'), kAlice, kBob,
         2.0);
    EXPECT_EQ(SipStatistics().malformed.load(), 3);
}

TEST_F(SipAnalyzerTest, TheCallLimitRefusesNewCallsButNotTheRunningOnes) {
    Configuration.SetMaxCalls(1);
    Send(Invite(), kAlice, kBob, 1.0);
    ASSERT_TRUE(Call(kCallId));
    Send(SipRequest("INVITE", 1, "call-2", kAlice.uri, kBob.uri), kAlice, kBob, 2.0);
    EXPECT_FALSE(Call("call-2"));
    EXPECT_EQ(log.Count("SIP Analyzer: Too many active calls (1)."), 1);
    EXPECT_EQ(SipStatistics().refusedByLimit.load(), 1);
    Send(Answer(180, "Ringing"), kBob, kAlice, 2.5);
    EXPECT_EQ(Call(kCallId)->GetState(), STATE_RINGING);

    Configuration.SetMaxRegistrations(0);
    const std::string aor = "sip:alice@192.0.2.99";
    Send(testkit::SipText("REGISTER sip:192.0.2.99 SIP/2.0", "REGISTER", 1, "reg-4", aor, aor,
                          "Expires: 600\r\n"),
         kAlice, kBob, 3.0);
    EXPECT_FALSE(Registration(aor));
    EXPECT_EQ(log.Count("SIP Analyzer: Too many active registration (0)."), 1);
}

TEST_F(SipAnalyzerTest, TheCallFilterLetsOnlyMatchingCallsIn) {
    g_CallFilters.AddTail("carol");
    Send(Invite(), kAlice, kBob, 1.0);
    EXPECT_FALSE(Call(kCallId));
    EXPECT_EQ(log.Count("SIP Analyzer: Call Values Not In Call Filter List"), 1);
    Send(SipRequest("INVITE", 1, "call-2", "sip:carol@192.0.2.30", kBob.uri),
         {"192.0.2.30", 5060, ""}, kBob, 2.0);
    EXPECT_TRUE(Call("call-2"));
    EXPECT_EQ(SipStatistics().refusedByFilter.load(), 1);
}

TEST_F(SipAnalyzerTest, AddressesRegistrarAndPortsComeFromTheUrisAndThePacket) {
    const testkit::SipParty proxy{"192.0.2.99", 5080, ""};
    struct Case {
        const char* from;
        const char* to;
        testkit::SipParty sentTo;
        const char* sourceAddress;
        const char* destAddress;
        const char* registrar;
        int destPort;
    };
    const Case cases[] = {
        // Straight to the callee: its port, no registrar.
        {"sip:alice@192.0.2.10", "sip:bob@192.0.2.20", kBob, "192.0.2.10", "192.0.2.20", "", 5060},
        // Through a proxy: the proxy is the registrar.
        {"sip:alice@192.0.2.10", "sip:bob@192.0.2.20", proxy, "192.0.2.10", "192.0.2.20",
         "192.0.2.99", 0},
        // A host name: the packet's destination.
        {"sip:alice@192.0.2.10", "sip:bob@example.com", proxy, "192.0.2.10", "192.0.2.99", "", 0},
        // An address without a user, sent elsewhere.
        {"sip:alice@192.0.2.10", "sip:192.0.2.30:5070", proxy, "192.0.2.10", "192.0.2.30",
         "192.0.2.99", 0},
        // An anonymous caller is known by its packets' address.
        {"sip:anonymous@anonymous.invalid", "sip:bob@192.0.2.20", kBob, "192.0.2.10", "192.0.2.20",
         "", 5060},
        // A From address other than the sender's: the packet's destination is the registrar.
        {"sip:alice@192.0.2.50", "sip:bob@192.0.2.20", kBob, "192.0.2.50", "192.0.2.20",
         "192.0.2.20", 5060},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        const std::string callId = "derive-" + std::to_string(++n);
        Send(SipRequest("INVITE", 1, callId, c.from, c.to), kAlice, c.sentTo, n);
        auto call = Call(callId);
        ASSERT_TRUE(call);
        EXPECT_EQ(call->GetSourceAddress(), c.sourceAddress);
        EXPECT_EQ(call->GetDestAddress(), c.destAddress);
        EXPECT_EQ(call->GetRegistrar(), c.registrar);
        EXPECT_EQ(call->GetDestSignalingPort(), c.destPort);
    }
}

TEST_F(SipAnalyzerTest, TheCalleeRingingThroughAProxyNamesTheProxy) {
    const testkit::SipParty proxy{"192.0.2.99", 5060, ""};
    Send(SipRequest("INVITE", 1, kCallId, kAlice.uri, "sip:bob@example.com"), kAlice, proxy, 1.0);
    auto call = Call(kCallId);
    ASSERT_TRUE(call);
    // The destination came from the packet; a 180 from another address names the registrar.
    const testkit::SipParty other{"192.0.2.98", 5060, ""};
    Send(SipResponse(180, "Ringing", "INVITE", 1, kCallId, kAlice.uri, "sip:bob@example.com"),
         other, kAlice, 1.5);
    EXPECT_EQ(call->GetRegistrar(), "192.0.2.98");
}

TEST_F(SipAnalyzerTest, UnknownDialogsAndGarbageAreCountedNotFollowed) {
    // A response, an ACK and a BYE of no known call.
    Send(Answer(200, "OK"), kBob, kAlice, 1.0);
    Send(Ack(), kAlice, kBob, 1.1);
    Send(SipRequest("BYE", 2, kCallId, kAlice.uri, kBob.uri), kAlice, kBob, 1.2);
    EXPECT_FALSE(Call(kCallId));
    EXPECT_EQ(SipStatistics().unknownDialog.load(), 3);
    EXPECT_EQ(log.Count("SIP Analyzer: INVITE 200 OK of no followed call ignored (Call-ID "
                        "'call-1@192.0.2.10')."),
              1);
    EXPECT_EQ(sink->Count(UM_ADD_CALL), 0u);

    for (const std::string& garbage :
         {std::string("\x01\x02\x03 not sip at all"), std::string("INVITE sip:x SIP/2.0\r\n\r\n"),
          std::string(3000, 'A'), std::string("\r\n\r\n")}) {
        EXPECT_EQ(Send(garbage, kAlice, kBob, 2.0), 0);
    }
    EXPECT_EQ(SipStatistics().notSip.load(), 4);
    EXPECT_EQ(sink->Count(UM_ADD_CALL), 0u);

    // The same messages in replay start calls of their own.
    Configuration.SetReplayMode(true);
    Send(Answer(180, "Ringing"), kBob, kAlice, 3.0);
    EXPECT_TRUE(Call(kCallId));
    EXPECT_EQ(SIP_Analyzer(nullptr, nullptr), 0);
    EXPECT_EQ(log.Occurrences("Program Error 16"), 1);
}

TEST_F(SipAnalyzerTest, AMessageWithParseErrorsFailsItsCallWithCodeOne) {
    Send(Invite(), kAlice, kBob, 1.0);
    auto call = Call(kCallId);
    std::string broken = Answer(180, "Ringing");
    broken.replace(0, 7, "SIP/3.0");
    Send(broken, kBob, kAlice, 1.5);
    EXPECT_TRUE(call->IsComplete());
    EXPECT_EQ(WParams(UM_CALL_ERROR), std::vector<int64_t>{1});
    EXPECT_EQ(call->GetLastError(), "Invalid SIP version in response header");
    EXPECT_EQ(call->invites.requests, 1u);
    EXPECT_EQ(SipStatistics().parseErrors.load(), 1);
}

// The parser's report of a message that fails the mandatory-line check (the level peers use)
// holds the whole text; a stream of such messages writes a bounded number of reports.
TEST_F(SipAnalyzerTest, AStreamOfBrokenMessagesWritesABoundedReport) {
    const std::string text = "INVITE sip:bob@192.0.2.20 SIP/2.0\r\nCSeq: 1 INVITE\r\n\r\n";
    for (int i = 0; i < 100; ++i) {
        CSipMessageParser parser;
        auto message = parser.ParseBuffer(text, 5);
        ASSERT_TRUE(message);
        EXPECT_FALSE(message->IsValid());
    }
    EXPECT_EQ(log.Count("errors occured while parsing the SIP message"),
              CTrafficLogBudget::kLinesPerWindow);
    EXPECT_EQ(TrafficLogBudget().GetHeldBack(TrafficLine::ParseFailure),
              100u - CTrafficLogBudget::kLinesPerWindow);
}

TEST_F(SipAnalyzerTest, AMessageLongerThanTheClassicBufferIsTakenWhole) {
    std::string padding;
    while (padding.size() < 20000)
        padding += "a=x-padding:0123456789012345678901234567890123456789\r\n";
    const std::string body = testkit::Sdp(kAlice.address, 4000, padding);
    const std::string text = Invite(1, "", body);
    ASSERT_GT(text.size(), 16384u);
    Send(text, kAlice, kBob, 1.0);
    auto call = Call(kCallId);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->media[CSipCall::CALLER_AUDIO].port, 4000);

    std::string huge(70000, 'x');
    EXPECT_EQ(Send(huge, kAlice, kBob, 2.0), 0);
    EXPECT_EQ(SipStatistics().oversized.load(), 1);
    EXPECT_EQ(log.Count("SIP Analyzer: A 70000-byte SIP message was refused"), 1);
}

TEST_F(SipAnalyzerTest, TwoMessagesInOneTcpSegmentAreBothAnalysedAndCountedOnce) {
    const std::string invite = Invite();
    const std::string cancel = SipRequest("CANCEL", 1, kCallId, kAlice.uri, kBob.uri);
    const std::string both = invite + cancel;
    auto flow = Flow(kAlice, kBob, 6);
    CPacket segment(reinterpret_cast<const uint8_t*>(both.data()), both.size());
    segment.SetCaptureTime(testkit::At(1.0));
    InstallSipAnalyzer();
    EXPECT_EQ(SipStreamLayer(&segment, flow.get()), 1);
    auto call = Call(kCallId);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->invites.requests, 1u);
    EXPECT_EQ(call->others.requests, 1u);
    EXPECT_EQ(call->tcpMessages, 2u);
    EXPECT_EQ(call->tcpBytes, both.size());
    EXPECT_EQ(SipStatistics().tcpBytes.load(), static_cast<int64_t>(both.size()));
    EXPECT_EQ(SipStatistics().signallingBytes.load(), static_cast<int64_t>(both.size()));
    EXPECT_FALSE(call->IsComplete());
    ResetUDPAnalyzers();
}

TEST_F(SipAnalyzerTest, ATcpMessageLongerThanTheStreamLimitIsRefusedWithALogLine) {
    std::string padding;
    while (padding.size() < CAggregate::kAnalyzerMessageLength)
        padding += "a=x-padding:0123456789012345678901234567890123456789\r\n";
    const std::string text = Invite(1, "", testkit::Sdp(kAlice.address, 4000, padding));
    auto flow = Flow(kAlice, kBob, 6);
    CPacket segment(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    segment.SetCaptureTime(testkit::At(1.0));
    InstallSipAnalyzer();
    EXPECT_EQ(SipStreamLayer(&segment, flow.get()), 1);
    EXPECT_FALSE(Call(kCallId));
    EXPECT_EQ(SipStatistics().oversized.load(), 1);
    EXPECT_EQ(log.Count("SIP Analyzer: A SIP message longer than 16384 bytes was refused "
                        "(192.0.2.10:5060 -> 192.0.2.20:5060)."),
              1);
    ResetUDPAnalyzers();
}

TEST_F(SipAnalyzerTest, ThePeakOfActiveCallsFollowsTheCallList) {
    g_MaxConcurrentCalls = 0;
    for (int i = 0; i < 3; ++i)
        Send(SipRequest("INVITE", 1, "peak-" + std::to_string(i), kAlice.uri, kBob.uri), kAlice,
             kBob, 1.0 + i);
    EXPECT_EQ(g_MaxConcurrentCalls.load(), 3);
}

// A dialog the call limit refused stays refused for the rest of its trace, and only for it: the
// reset that starts the next trace lets the same Call-ID in.
TEST_F(SipAnalyzerTest, ANewTraceAdmitsTheCallIdsTheLastOneRefused) {
    InstallSipAnalyzer();
    Configuration.SetMaxCalls(1);
    Send(Invite(), kAlice, kBob, 1.0);
    const std::string refused = SipRequest("INVITE", 1, "call-2", kAlice.uri, kBob.uri);
    Send(refused, kAlice, kBob, 2.0);
    ASSERT_FALSE(Call("call-2"));
    SipCallList().Clear();
    Send(refused, kAlice, kBob, 2.5);
    EXPECT_FALSE(Call("call-2"));

    ResetStatistics();
    Send(refused, kAlice, kBob, 2.5);
    EXPECT_TRUE(Call("call-2"));
    ResetUDPAnalyzers();
}

TEST_F(SipAnalyzerTest, TheStatisticsResetZeroesTheSipFigures) {
    InstallSipAnalyzer();
    Send(Invite(), kAlice, kBob, 1.0);
    EXPECT_EQ(SipStatistics().udpPackets.load(), 1);
    ResetStatistics();
    EXPECT_EQ(SipStatistics().udpPackets.load(), 0);
    ResetUDPAnalyzers();
}

} // namespace
