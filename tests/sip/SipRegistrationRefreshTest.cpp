// A registration refreshed over and over through the live path: the flow list makes a new flow
// object for every message the registration's own flows no longer catch, and the registration
// must keep one flow per 5-tuple, not one per message.
#include "sip/SipAnalyzer.h"

#include "capture/APOList.h"
#include "capture/LayerCodes.h"
#include "capture/PacketParameters.h"
#include "core/InstanceCounters.h"
#include "tests/sip/SipAnalyzerFixture.h"
#include "tests/sip/SipFlowDelivery.h"

#include <memory>
#include <set>
#include <string>

namespace {

using testkit::kAlice;
using testkit::SipParty;

const std::string kAor = "sip:alice@192.0.2.99";
const SipParty kRegistrar{"192.0.2.99", 5060, "sip:192.0.2.99"};

class SipRegistrationRefreshTest : public testkit::SipFlowListTest {
protected:
    // As the IP thread runs a datagram (see DeliverThroughFlowList).
    short Deliver(const std::string& text, const SipParty& from, const SipParty& to, double time) {
        return testkit::DeliverThroughFlowList(text, from, to, time, "00CC00000003");
    }

    // REGISTER number `cseq` and its 200, a few seconds after the one before.
    void Refresh(int cseq) {
        const double time = 10.0 + 5.0 * cseq;
        Deliver(testkit::SipText("REGISTER sip:192.0.2.99 SIP/2.0", "REGISTER", cseq, "reg-1", kAor,
                                 kAor, "Expires: 3600\r\n"),
                kAlice, kRegistrar, time);
        Deliver(testkit::SipResponse(200, "OK", "REGISTER", cseq, "reg-1", kAor, kAor,
                                     "Expires: 3600\r\n"),
                kRegistrar, kAlice, time + 0.05);
    }

    static int64_t LiveFlows() {
        return ReadCounter(InstanceCounter::ApoObjectsCreated) -
               ReadCounter(InstanceCounter::ApoObjectsDeleted);
    }
};

TEST_F(SipRegistrationRefreshTest, ARefreshOnANewFlowObjectReplacesTheOldOne) {
    Refresh(1);
    auto registration = Registration(kAor);
    ASSERT_TRUE(registration);
    ASSERT_EQ(registration->GetState(), STATE_REGISTERED);
    // The REGISTER's flow is the signalling flow; the 200's flow is attached.
    ASSERT_EQ(registration->GetFlowCount(), 1u);
    std::weak_ptr<CAPO> firstAnswerFlow = registration->GetFlows().front();

    Refresh(2);
    EXPECT_EQ(registration->GetFlowCount(), 2u);
    // The second 200 came on a new object for the same 5-tuple: the first one is let go.
    EXPECT_TRUE(firstAnswerFlow.expired());

    std::set<std::string> keys;
    for (const auto& flow : registration->GetFlows()) {
        EXPECT_EQ(flow->GetUserCount(), 1u);
        keys.insert(flow->GetKey());
    }
    EXPECT_EQ(keys, (std::set<std::string>{
                        CAPO::MakeKey(kAlice.address, 5060, kRegistrar.address, 5060, 17),
                        CAPO::MakeKey(kRegistrar.address, 5060, kAlice.address, 5060, 17)}));
}

TEST_F(SipRegistrationRefreshTest, AHundredThousandRefreshesKeepTheRegistrationTheSameSize) {
    constexpr int kRefreshes = 100000;
    Refresh(1);
    auto registration = Registration(kAor);
    ASSERT_TRUE(registration);
    const int64_t liveFlowsAtStart = LiveFlows();

    for (int cseq = 2; cseq <= kRefreshes; ++cseq) {
        Refresh(cseq);
        // The view messages hold the registration, not its flows; dropping them keeps the test
        // itself small.
        if (cseq % 1000 == 0)
            sink->Clear();
    }

    EXPECT_EQ(Registration(kAor), registration);
    EXPECT_EQ(registration->GetState(), STATE_REGISTERED);
    EXPECT_EQ(registration->GetCSeq(), kRefreshes);
    EXPECT_EQ(registration->registers.successes, static_cast<uint64_t>(kRefreshes));
    // One flow per direction, whatever the number of refreshes.
    EXPECT_EQ(registration->GetFlowCount(), 2u);
    EXPECT_LE(LiveFlows() - liveFlowsAtStart, 2);
    // A refresh starts the rows afresh: the last REGISTER and its 200, each with its frame.
    EXPECT_EQ(registration->GetPacketRows().GetCount(), 4u);
    EXPECT_EQ(registration->udpMessages, static_cast<uint64_t>(2 * kRefreshes));
}

} // namespace
