#include "calls/AddressList.h"
#include "calls/DataConnectionList.h"
#include "calls/Endpoint.h"
#include "calls/RegistrationTable.h"
#include "calls/SipCall.h"
#include "calls/SipCallList.h"
#include "calls/SkinnyCall.h"
#include "core/InstanceCounters.h"
#include "core/ViewMessages.h"
#include "tests/calls/CallsFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testkit::Seconds;

class CallClassesTest : public testkit::CallsTest {
protected:
    void SetUp() override {
        CallsTest::SetUp();
        RegistrationTable().RemoveAll();
        SipCallList().Clear();
        SkinnyAddressList().ClearUnlocked();
        g_SipCallsStarted = 0;
        g_SipCallsSucceeded = 0;
        g_SipCallsFailed = 0;
    }
    void TearDown() override {
        RegistrationTable().RemoveAll();
        SipCallList().Clear();
        SkinnyAddressList().ClearUnlocked();
        CallsTest::TearDown();
    }

    static std::shared_ptr<CSipCall> SipDialog(const std::string& callId) {
        auto call = std::make_shared<CSipCall>();
        call->SetCallID(callId);
        return call;
    }
};

TEST_F(CallClassesTest, ProtocolCodes) {
    EXPECT_EQ(CSipCall().GetProtocol(), 1);
    EXPECT_EQ(CSkinnyCall().GetProtocol(), 5);
}

TEST_F(CallClassesTest, ASecondSipRegisterReplacesTheFirstWithAnErrorLine) {
    auto first = std::make_shared<CSipCall>();
    first->SetSourceURI("sip:alice@example.com", 1);
    first->Register(Seconds(100));
    EXPECT_EQ(RegistrationTable().Find("sip:alice@example.com"), first);

    auto second = std::make_shared<CSipCall>();
    second->SetSourceURI("sip:alice@example.com", 1);
    second->Register(Seconds(200));
    EXPECT_EQ(log.Occurrences("already exists in the Registration Table for the key "
                              "'sip:alice@example.com'.  Unregistering old entry..."),
              1);
    EXPECT_EQ(first->GetState(), STATE_UNREGISTERED);
    EXPECT_TRUE(first->IsComplete());
    EXPECT_EQ(RegistrationTable().Find("sip:alice@example.com"), second);
    EXPECT_EQ(RegistrationTable().GetCount(), 1u);

    // The old object's late end must not take the newer registration's key.
    first->RegistrationError(408, "Timeout", Seconds(300));
    EXPECT_EQ(RegistrationTable().Find("sip:alice@example.com"), second);

    second->SetRegistrationPending(1);
    second->RegistrationError(403, "Forbidden", Seconds(300));
    EXPECT_FALSE(second->IsRegistrationPending());
    EXPECT_EQ(RegistrationTable().GetCount(), 0u);
}

TEST_F(CallClassesTest, AnOptionsOnlyDialogThatTimesOutSucceeds) {
    auto call = SipDialog("opt-1");
    call->others.requests = 1;
    call->CallFailed(17, "Call Startup Timeout", CClock_Time());
    EXPECT_FALSE(call->HasError());
    EXPECT_EQ(g_SipCallsSucceeded.load(), 1u);
    EXPECT_EQ(g_SipCallsFailed.load(), 0u);
    EXPECT_TRUE(call->IsComplete());
    EXPECT_EQ(sink->Count(UM_CALL_SUCCESS), 1u);
    EXPECT_EQ(sink->Count(UM_CALL_ERROR), 0u);
}

TEST_F(CallClassesTest, TimeoutsAndRepeatedFailuresDoNotCountAsFailedCalls) {
    struct Case {
        int code;
        bool earlierError;
        uint64_t counted;
    };
    for (const Case& c :
         {Case{486, false, 1}, Case{17, false, 0}, Case{18, false, 0}, Case{19, false, 0},
          Case{16, false, 1}, Case{20, false, 1}, Case{486, true, 0}}) {
        g_SipCallsFailed = 0;
        auto call = SipDialog("f");
        call->invites.requests = 1;
        if (c.earlierError)
            call->SetErrorFlag(1);
        call->CallFailed(c.code, "Failure", CClock_Time());
        EXPECT_EQ(g_SipCallsFailed.load(), c.counted) << c.code;
        EXPECT_EQ(call->GetState(), STATE_ERROR);
        EXPECT_EQ(call->GetErrorCode(), c.code);
        EXPECT_EQ(call->GetLastError(), "Failure");
    }
}

TEST_F(CallClassesTest, ASipDialogLeavesTheCallListOnceWhenItEnds) {
    auto call = SipDialog("abc@host");
    call->CallStarted();
    EXPECT_EQ(g_SipCallsStarted.load(), 1u);
    EXPECT_EQ(SipCallList().Find("abc@host"), call);
    call->CallSucceeded(Seconds(10), 1);
    EXPECT_TRUE(call->IsComplete());
    EXPECT_EQ(SipCallList().Find("abc@host"), nullptr);
    call->CallSucceeded(Seconds(11), 1);
    call->Complete();
    EXPECT_EQ(sink->Count(UM_CALL_SUCCESS), 2u);
}

TEST_F(CallClassesTest, SipEndpointKeysDropOnlyAThreeLetterSchemeAndThePort) {
    const std::pair<const char*, const char*> cases[] = {
        {"sip:alice@example.com:5060", "alice@example.com"},
        {"  sip:bob@192.0.2.7", "bob@192.0.2.7"},
        {"sips:carol@example.com:5061", "sips:carol@example.com:5061"},
        {"tel:+15551234", "+15551234"},
        {"alice@example.com", "alice@example.com"},
        {"", ""},
    };
    for (const auto& [uri, key] : cases)
        EXPECT_EQ(CSipCall::EndpointKey(uri), key) << uri;
}

// The remembered response keeps its method name and reason apart whatever either holds.
TEST_F(CallClassesTest, TheLastResponseKeepsItsMethodNameAndReasonApart) {
    const struct {
        std::string methodName, reason;
    } cases[] = {
        {"INVITE", "Session Progress"},
        {"BYE", ""},
        {"", "OK"},
        {"", ""},
        {"INVITE", "INVITE"},
        {"REGISTER", "Unauthorized Request"},
    };
    CSipCall call;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.methodName + "|" + c.reason);
        call.SetLastResponse(3, c.methodName, 180, c.reason);
        EXPECT_EQ(call.GetLastResponseMethodName(), c.methodName);
        EXPECT_EQ(call.GetLastResponseReason(), c.reason);
        EXPECT_EQ(call.GetLastResponseMethod(), 3);
        EXPECT_EQ(call.GetLastResponseCode(), 180);
    }
    call.ClearLastResponse();
    EXPECT_EQ(call.GetLastResponseMethodName(), "");
    EXPECT_EQ(call.GetLastResponseReason(), "");
    EXPECT_EQ(call.GetLastResponseMethod(), CSipCall::kNoMethod);
}

TEST_F(CallClassesTest, ASipPartyGetsOneEndpointAtATime) {
    auto first = SipDialog("ep-1");
    first->SetSourceIP("192.0.2.1");
    first->SetSourceID("alice");
    first->SetSourceURI("sip:alice@ep.example:5060");
    const auto endpoint = EndpointList().Find("alice@ep.example");
    ASSERT_NE(endpoint, nullptr);
    EXPECT_EQ(first->GetSourceEndpoint(), endpoint);
    EXPECT_EQ(endpoint->GetAddress(), "192.0.2.1");
    EXPECT_EQ(endpoint->GetProtocol(), "SIP");
    EXPECT_EQ(endpoint->GetPlaced(), 1);

    // Busy in the first call: the second call of the same party goes without.
    auto second = SipDialog("ep-2");
    second->SetDestURI("sip:alice@ep.example");
    EXPECT_EQ(second->GetDestEndpoint(), nullptr);

    first->invites.requests = 1;
    first->CallFailed(486, "Busy Here", CClock_Time());
    EXPECT_FALSE(endpoint->IsActive());
    EXPECT_EQ(endpoint->GetFailed(), 1);
    EXPECT_EQ(first->GetSourceEndpoint(), nullptr);

    // A REGISTER creates no endpoint for an unknown party.
    auto registration = std::make_shared<CSipCall>();
    registration->SetSourceURI("sip:nobody@ep.example", 1);
    EXPECT_EQ(EndpointList().Find("nobody@ep.example"), nullptr);
    EndpointList().Remove("alice@ep.example");
}

TEST_F(CallClassesTest, SipPartyNamesPreferTheIdThenTheNameThenTheCallId) {
    auto call = SipDialog("cid");
    call->SetSourceIP("192.0.2.1");
    EXPECT_EQ(call->GetSourceName(), "cid");
    call->SetSourceName("Alice");
    EXPECT_EQ(call->GetSourceName(), "Alice");
    call->SetSourceID("1001");
    EXPECT_EQ(call->GetSourceName(), "1001");
    EXPECT_EQ(std::make_shared<CSipCall>()->GetDestName(), "");
}

TEST_F(CallClassesTest, SkinnyFlowKeysPutTheCallManagerSideFirst) {
    EXPECT_EQ(CSkinnyCall::FlowKey("192.0.2.10", 2000, "192.0.2.20", 51000),
              "192.0.2.10::2000:192.0.2.20:51000");
    EXPECT_EQ(CSkinnyCall::FlowKey("192.0.2.20", 51000, "192.0.2.10", 2000),
              "192.0.2.10::2000:192.0.2.20:51000");
    EXPECT_EQ(CSkinnyCall::FlowKey("192.0.2.20", 51000, "192.0.2.10", 2001), "");
}

TEST_F(CallClassesTest, ASkinnyCallStandsInTheSkinnyListUntilItEnds) {
    auto call = std::make_shared<CSkinnyCall>();
    call->SetSourceIP("192.0.2.20");
    call->SetDestIP("192.0.2.10");
    call->sourceSignalingPort = 51000;
    call->destSignalingPort = 2000;
    call->CallStarted();
    EXPECT_EQ(call->GetFlowKey(), "192.0.2.10::2000:192.0.2.20:51000");
    EXPECT_EQ(SkinnyAddressList().Find(call->GetFlowKey()), call);
    call->CallFailed(486, "Busy", CClock_Time());
    EXPECT_EQ(SkinnyAddressList().GetCount(), 0u);
    EXPECT_TRUE(call->IsComplete());

    auto keyless = std::make_shared<CSkinnyCall>();
    keyless->sourceSignalingPort = 1;
    keyless->destSignalingPort = 2;
    keyless->CallStarted();
    EXPECT_EQ(keyless->GetFlowKey(), "");
    EXPECT_EQ(SkinnyAddressList().GetCount(), 0u);
}

TEST_F(CallClassesTest, RegistrationTableKeepsTheFirstEntryAndFindsBothOrders) {
    CRegistrationTable table;
    auto first = std::make_shared<CSipCall>();
    auto second = std::make_shared<CSipCall>();
    const int64_t added = ReadCounter(InstanceCounter::RegistrationsAdded);
    const int64_t removed = ReadCounter(InstanceCounter::RegistrationsRemoved);
    const std::string key = CRegistrationTable::AddressKey("192.0.2.5", 1719, "192.0.2.1", 1719);
    EXPECT_EQ(key, "192.0.2.5:1719::192.0.2.1:1719");
    EXPECT_EQ(table.Add(key, first), 1);
    EXPECT_EQ(table.Add(key, second), 0);
    EXPECT_EQ(table.Add("", second), 0);
    EXPECT_EQ(table.Add("k", nullptr), 0);
    EXPECT_EQ(ReadCounter(InstanceCounter::RegistrationsAdded), added + 1);
    EXPECT_EQ(table.Find(key), first);
    EXPECT_EQ(table.Find(""), nullptr);
    EXPECT_EQ(table.FindByAddresses("192.0.2.5", 1719, "192.0.2.1", 1719), first);
    EXPECT_EQ(table.FindByAddresses("192.0.2.1", 1719, "192.0.2.5", 1719), first);
    EXPECT_EQ(table.FindByAddresses("192.0.2.1", 1719, "192.0.2.6", 1719), nullptr);
    EXPECT_EQ(table.Contains(first.get()), 1);
    EXPECT_EQ(table.Contains(second.get()), 0);

    EXPECT_EQ(table.Remove("absent"), nullptr);
    EXPECT_EQ(table.Remove(key, second.get()), nullptr);
    EXPECT_EQ(ReadCounter(InstanceCounter::RegistrationsRemoved), removed);
    EXPECT_EQ(table.Remove(key), first);
    EXPECT_EQ(ReadCounter(InstanceCounter::RegistrationsRemoved), removed + 1);

    table.Add(key, first);
    std::weak_ptr<CSipCall> alive = first;
    EXPECT_EQ(table.RemoveAll(), 1);
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_FALSE(alive.expired());
}

} // namespace
