#include "h323/H323Call.h"
#include "calls/H323CallList.h"
#include "calls/RegistrationTable.h"
#include "core/Statistics.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class H323CallTest : public testing::Test {
protected:
    void SetUp() override {
        RegistrationTable().RemoveAll();
        H323CallList().Clear();
        g_ActiveH323Calls = 0;
        g_H323CallsFailed = 0;
    }
    void TearDown() override {
        RegistrationTable().RemoveAll();
        H323CallList().Clear();
    }

    static std::shared_ptr<CH323Call> Registration(const char* endpoint) {
        auto call = std::make_shared<CH323Call>();
        call->SetSourceIP(endpoint);
        call->sourceSignalingPort = 1719;
        call->SetRegistrar("192.0.2.1");
        call->registrarPort = 1719;
        return call;
    }
    testkit::ScopedLogCapture log;
};

TEST_F(H323CallTest, ARegistrationKeyIsLookedUpBeforeItIsAdded) {
    auto first = Registration("192.0.2.5");
    first->Register(CClock_Time());
    EXPECT_EQ(first->GetProtocol(), 0);
    EXPECT_EQ(first->RegistrationKey(), "192.0.2.5:1719::192.0.2.1:1719");
    EXPECT_EQ(RegistrationTable().FindByAddresses("192.0.2.1", 1719, "192.0.2.5", 1719), first);

    auto second = Registration("192.0.2.5");
    second->Register(CClock_Time());
    EXPECT_FALSE(second->HoldsRegistration());
    EXPECT_EQ(log.Occurrences("already exists in the Registration Table"), 1);
    // The refused object's end leaves the first one's key alone.
    second->Unregister(CClock_Time());
    EXPECT_EQ(RegistrationTable().Find(first->RegistrationKey()), first);
    first->RegistrationError(9, "Registration Expired", CClock_Time());
    EXPECT_EQ(RegistrationTable().GetCount(), 0u);
}

TEST_F(H323CallTest, TheActiveCountFallsOnlyForCallsThatRaisedIt) {
    auto registration = Registration("192.0.2.5");
    registration->Register(CClock_Time());
    registration->Unregister(CClock_Time());
    EXPECT_EQ(g_ActiveH323Calls.load(), 0);

    auto call = std::make_shared<CH323Call>();
    call->CallStarted();
    EXPECT_EQ(g_ActiveH323Calls.load(), 1);
    call->CallFailed(17, "Call Startup Timeout", CClock_Time());
    call->CallFailed(18, "Call Idle Timeout", CClock_Time());
    call->Complete();
    EXPECT_EQ(g_ActiveH323Calls.load(), 0);
    EXPECT_EQ(g_H323CallsFailed.load(), 0u);
}

TEST_F(H323CallTest, H245AddressesKeyTheCallUntilItCompletes) {
    auto call = std::make_shared<CH323Call>();
    const uint8_t address[4] = {192, 0, 2, 9};
    call->AddH245Address(address, 1720);
    EXPECT_EQ(H323CallList().FindByKey("192.0.2.9:1720"), call);
    call->Complete();
    EXPECT_EQ(H323CallList().FindByKey("192.0.2.9:1720"), nullptr);
}

TEST_F(H323CallTest, PartyNamesFollowTheirOrder) {
    CH323Call call;
    call.SetSourceIP("192.0.2.5");
    EXPECT_EQ(call.GetSourceName(), "192.0.2.5");
    call.SetDisplay("Front desk");
    EXPECT_EQ(call.GetSourceName(), "Front desk");
    call.SetCallingPartyNumber("5551000");
    EXPECT_EQ(call.GetSourceName(), "5551000");
    call.SetSourceE164("1000");
    EXPECT_EQ(call.GetSourceName(), "1000");
    call.SetSourceH323ID("desk");
    EXPECT_EQ(call.GetSourceName(), "desk");
}

} // namespace
