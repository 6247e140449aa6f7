// The call-signalling analyzer on the messages of a real call (wiki__rtp_example.raw.pcap) and
// on broken variants of them.
#include "tests/h323/H323AnalyzerFixture.h"

#include "calls/DataConnection.h"

#include <gtest/gtest.h>

namespace {

using h323test::Bytes;
using h323test::Hex;

class H225AnalyzerTest : public H323AnalyzerFixture {};

std::vector<int> RowCodes(CH323Call& call) {
    std::vector<int> codes;
    for (size_t i = 0; i < call.GetPacketRows().GetCount(); ++i)
        codes.push_back(call.GetPacketRows().At(i)->packetType);
    return codes;
}

TEST_F(H225AnalyzerTest, TheCapturedCallFillsItsCall) {
    auto call = SetUpCall();
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->GetState(), STATE_CONNECTED);
    EXPECT_EQ(call->GetStateText(), "Connected");
    EXPECT_EQ(call->GetCallID(), h323test::kCallIdentifier);
    EXPECT_EQ(call->GetConferenceID(), h323test::kConferenceId);
    EXPECT_EQ(call->GetSourceH323ID(), "m.jemec");
    EXPECT_EQ(call->GetDisplay(), "M.JEMEC"); // the Connect's display is the last one
    EXPECT_EQ(call->GetSourceProductID(), "Callgen323 pogacsam");
    EXPECT_EQ(call->GetSourceVersionID(), "0.9alpha4");
    EXPECT_EQ(call->GetDestProductID(), "310i");
    EXPECT_EQ(call->callReference, "30708");
    EXPECT_EQ(call->GetSourceAddress(), "10.1.3.143");
    EXPECT_EQ(call->GetSourceSignalingPort(), 32803);
    EXPECT_EQ(call->GetDestAddress(), "10.1.6.18");
    EXPECT_EQ(call->GetDestSignalingPort(), 1720);
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_START).GetTime(), At(0.019061).GetTime());
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_INITIAL_RESPONSE).GetTime(), At(0.241725).GetTime());
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_RINGING).GetTime(), At(0.419123).GetTime());
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_CONNECTED).GetTime(), At(1.046808).GetTime());
    EXPECT_EQ(RowCodes(*call), (std::vector<int>{7006, 7002, 7001, 7003}));
    EXPECT_EQ(call->GetPacketRows().At(1)->description, "H.225 Call Proceed");
    EXPECT_EQ(
        (std::vector<int>{call->setups, call->callProceedings, call->alertings, call->connects}),
        (std::vector<int>{1, 1, 1, 1}));
    // Found by its conference key, its call-identifier key and its H.245 address.
    EXPECT_EQ(
        H323CallList().FindByKey(std::string("30708::") + std::string(h323test::kConferenceId)),
        call);
    EXPECT_EQ(
        H323CallList().FindByKey(std::string("30708::") + std::string(h323test::kCallIdentifier)),
        call);
    EXPECT_EQ(H323CallList().Find("10.1.3.143", 32804, "10.1.6.18", 1232), call);
    EXPECT_EQ(g_ActiveH323Calls.load(), 1);
    EXPECT_EQ(H323Statistics().h225Packets.load(), 4);
    EXPECT_EQ(H323Statistics().protocolFaults.load(), 0) << log.Text();
}

TEST_F(H225AnalyzerTest, ADuplicateSetupOnlyAddsARow) {
    auto call = SetUpCall();
    EXPECT_EQ(H225(*caller, h323test::kSetup, 2), 0);
    EXPECT_EQ(CallOf(*caller), call);
    EXPECT_EQ(call->setups, 1);
    EXPECT_EQ(RowCodes(*call).size(), 5u);
    EXPECT_EQ(log.Occurrences("A Setup For A New Call Was Received But The Call Was Already In "
                              "The Call List"),
              1);
    EXPECT_EQ(g_ActiveH323Calls.load(), 1);
}

TEST_F(H225AnalyzerTest, ReleaseCompleteCompletesUnderBothEndSessionSettings) {
    for (const bool requireEndSession : {false, true}) {
        SCOPED_TRACE(requireEndSession);
        ClearLists();
        Configuration.SetRequireEndSession(requireEndSession);
        auto call = SetUpCall();
        ASSERT_NE(call, nullptr);
        // One H.245 record, which has not ended its session yet.
        H245(*calleeH245, h323test::kMasterSlaveAck, 1.4);
        EXPECT_EQ(H225(*callee, h323test::kReleaseComplete, 5), 1);
        EXPECT_EQ(call->GetStateText(), "Released");
        EXPECT_EQ(call->answeringReleaseReason.present, 1);
        EXPECT_EQ(call->answeringReleaseReason.value, 12); // undefinedReason
        EXPECT_EQ(call->IsComplete(), !requireEndSession);
        if (requireEndSession) {
            // The End Session of the one H.245 record completes it.
            H245(*calleeH245, "4a40", 5.1);
            EXPECT_TRUE(call->IsComplete());
        }
        EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_END).GetTime(), At(5).GetTime());
        EXPECT_EQ(g_ActiveH323Calls.load(), 0);
    }
}

TEST_F(H225AnalyzerTest, AReplayFollowsACallFromALaterMessage) {
    // The capture began after the Setup: the Connect starts the call, the caller being the
    // Connect's receiver.
    EXPECT_EQ(H225(*callee, h323test::kConnect, 1), 1);
    auto call = CallOf(*callee);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->GetStateText(), "Connected");
    EXPECT_EQ(call->GetSourceAddress(), "10.1.3.143");
    EXPECT_EQ(call->GetSourceSignalingPort(), 32803);
    EXPECT_EQ(call->GetCallID(), h323test::kCallIdentifier);
    EXPECT_EQ(H323Statistics().missedCalls.load(), 1);
    EXPECT_EQ(log.Occurrences("H.225: Missed Setup, Starting Call With Connect"), 1);

    // Live, such a message belongs to no followed call and is dropped.
    ClearLists();
    Configuration.SetReplayMode(false);
    EXPECT_EQ(H225(*callee, h323test::kAlerting, 1), 0);
    EXPECT_EQ(CallOf(*callee), nullptr);
    EXPECT_EQ(H323CallList().GetCount(), 0u);
}

TEST_F(H225AnalyzerTest, AZeroConferenceIdWarnsAndTheCallIsStillKeyed) {
    auto flow = Flow("192.168.0.208", 56837, "192.168.0.1", 1720);
    flow->SetType(FLOW_H225);
    EXPECT_EQ(H225(*flow, h323test::kSetupZeroConference), 1);
    auto call = CallOf(*flow, 1);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->GetConferenceID(), "");
    EXPECT_EQ(call->GetCallingPartyNumber(), "17");
    EXPECT_EQ(H323CallList().FindByKey("1::" + std::string(32, '0')), call);
    EXPECT_EQ(log.Occurrences("The Conference ID In The ASN.1 Is Equal To Zero."), 1);
}

struct FaultCase {
    const char* name;
    std::string bytes;
    const char* report;
    short result;
};

// The Setup with its user-user element's length and contents changed.
std::string SetupWith(std::string_view userUser) {
    std::string setup(h323test::kSetup);
    return setup.substr(0, setup.find("7e0085")) + std::string(userUser);
}

std::vector<FaultCase> FaultCases() {
    return {
        {"empty", "", "The Protocol Discriminator Is Missing From The Q.931 Message.", 0},
        {"discriminator_only", "08", "The Call Reference Length Is Not Equal To 2", 0},
        {"wrong_discriminator", "090277f405", "The Protocol Discriminator Is Missing", 0},
        {"call_reference_length_1", "080177f405", "The Call Reference Length Is Not Equal To 2", 0},
        {"four_octets", "080277f4", "The Q.931 Message Ends Before Its Message Type.", 0},
        {"unknown_type", "080277f444", "An Unknown Q.931 Message Was Received :  - 44", 0},
        {"forbidden_type", "080277f479",
         "A Forbidden Q.931 Message Was Received : Conjestion Control", 0},
        {"zero_call_reference", "0802000005",
         "The Call Reference Value Is Equal To Zero In The Q.931 Message.", 0},
        {"user_user_cut_short", SetupWith("7e00"),
         "The User To User Information Element Of The Q.931 Message Is Cut Short.", 0},
        {"user_user_discriminator", SetupWith("7e000304aabb"), "Expected : 05 - Received : 04", 0},
        {"user_user_length_zero", SetupWith("7e000005"), "A Zero Length H.225 Protocol Indicator",
         0},
        {"undecodable", SetupWith("7e000405ffffff"),
         "An Error Occured When Decoding An H.225 ASN.1 Message.", 1},
        {"user_user_past_the_end", SetupWith("7e0fff0520"),
         "An Error Occured When Decoding An H.225 ASN.1 Message.", 1},
    };
}

class H225FaultTest : public H323AnalyzerFixture,
                      public ::testing::WithParamInterface<FaultCase> {};

TEST_P(H225FaultTest, IsACountedFaultAndNoCall) {
    const FaultCase& c = GetParam();
    // The payload sits in a buffer of its own size: a read past it is a sanitizer finding.
    const Bytes bytes = Hex(c.bytes);
    CPacket packet(bytes.data(), bytes.size());
    EXPECT_EQ(H225Analyzer(&packet, caller.get()), c.result);
    EXPECT_GE(log.Occurrences(c.report), 1) << log.Text();
    EXPECT_GE(H323Statistics().protocolFaults.load(), 1);
    EXPECT_EQ(H323CallList().GetCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(BadInput, H225FaultTest, ::testing::ValuesIn(FaultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(H225AnalyzerTest, AUserUserLengthPastTheEndDecodesWhatIsThere) {
    // The Setup's element claims 0x0fff octets; the payload holds the whole value all the same.
    std::string setup(h323test::kSetup);
    setup.replace(setup.find("7e0085"), 6, "7e0fff");
    EXPECT_EQ(H225(*caller, setup), 1);
    ASSERT_NE(CallOf(*caller), nullptr);
    EXPECT_EQ(CallOf(*caller)->GetSourceH323ID(), "m.jemec");
}

TEST_F(H225AnalyzerTest, AMessageOfItsHeaderOnlyIsRecordedInItsCall) {
    auto call = SetUpCall();
    EXPECT_EQ(H225(*callee, "0802f7f47d", 2), 1); // Status
    EXPECT_EQ(H225(*callee, "0802f7f462", 3), 1); // Facility
    EXPECT_EQ(RowCodes(*call).size(), 6u);
    EXPECT_EQ(log.Occurrences("The User To User Information Element Is Missing"), 0);
    // With an element but no user-user information it warns, unless it is a Status.
    EXPECT_EQ(H225(*callee, "0802f7f46228024142", 4), 1);
    EXPECT_EQ(log.Occurrences("The User To User Information Element Is Missing From This Q.931 "
                              "Message (Facility)"),
              1);
}

TEST(H225MessageKindTest, NamesEveryType) {
    EXPECT_STREQ(H225MessageKind(0x5A).shortName, "Rel Comp");
    EXPECT_EQ(H225MessageKind(0x5A).code, 7010);
    EXPECT_STREQ(H225MessageKind(0x31).forbiddenName, "Retrieve");
    EXPECT_EQ(H225MessageKind(0x44).code, 7099);
}

} // namespace
