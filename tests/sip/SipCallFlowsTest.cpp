// A call's messages through the live path: the IP thread lists a SIP flow only when its layer
// asks for it, which the SIP analyzer never does, so every message of the call makes a flow
// object of its own. The call takes each one's rows and keeps one flow per 5-tuple.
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
#include <vector>

namespace {

using testkit::kAlice;
using testkit::kBob;
using testkit::SipParty;

const std::string kCallId = "flows-1@192.0.2.10";

class SipCallFlowsTest : public testkit::SipFlowListTest {
protected:
    // As the IP thread runs a datagram: find or make the flow, store the frame as its row,
    // run the analyzer, dispose of the flow by the result. The flow is kept for the test.
    short Deliver(const std::string& text, const SipParty& from, const SipParty& to, double time) {
        std::shared_ptr<CAPO> flow;
        const short result =
            testkit::DeliverThroughFlowList(text, from, to, time, "00BB00000002", &flow);
        delivered.push_back(std::move(flow));
        return result;
    }

    static int64_t Created() { return ReadCounter(InstanceCounter::ApoObjectsCreated); }
    static int64_t LiveFlows() {
        return ReadCounter(InstanceCounter::ApoObjectsCreated) -
               ReadCounter(InstanceCounter::ApoObjectsDeleted);
    }

    std::vector<std::weak_ptr<CAPO>> delivered;
};

TEST_F(SipCallFlowsTest, EveryMessageMakesAFlowAndTheCallKeepsOnePerDirection) {
    const std::string alice = kAlice.uri;
    const std::string bob = kBob.uri;
    const int64_t liveAtStart = LiveFlows();
    const int64_t createdAtStart = Created();

    EXPECT_EQ(Deliver(testkit::SipRequest("INVITE", 1, kCallId, alice, bob), kAlice, kBob, 1.0),
              -1);
    auto call = Call(kCallId);
    ASSERT_TRUE(call);
    std::weak_ptr<CAPO> signalling = call->GetSignallingFlow();
    EXPECT_EQ(signalling.lock(), delivered.back().lock());

    struct Step {
        std::string text;
        bool fromCaller;
    };
    const Step steps[] = {
        {testkit::SipResponse(100, "Trying", "INVITE", 1, kCallId, alice, bob), false},
        {testkit::SipResponse(180, "Ringing", "INVITE", 1, kCallId, alice, bob), false},
        {testkit::SipResponse(200, "OK", "INVITE", 1, kCallId, alice, bob), false},
        {testkit::SipRequest("ACK", 1, kCallId, alice, bob), true},
        {testkit::SipRequest("BYE", 2, kCallId, alice, bob), true},
    };
    double time = 1.0;
    for (const Step& step : steps) {
        const int64_t createdBefore = Created();
        time += 0.25;
        EXPECT_EQ(Deliver(step.text, step.fromCaller ? kAlice : kBob,
                          step.fromCaller ? kBob : kAlice, time),
                  0)
            << step.text;
        // A flow object of its own, which the list does not keep.
        EXPECT_EQ(Created(), createdBefore + 1) << step.text;
        EXPECT_EQ(APOList().GetCount(), 0u) << step.text;
        // The call is the one user of the flow it took the message's rows from.
        const std::shared_ptr<CAPO> flow = delivered.back().lock();
        ASSERT_TRUE(flow) << step.text;
        EXPECT_EQ(flow->GetUserCount(), 1u) << step.text;
        EXPECT_EQ(flow->GetFirstUser(), call.get()) << step.text;
    }
    EXPECT_EQ(Created(), createdAtStart + 6);

    // The signalling flow, and the newest flow of each direction; the older ones are let go.
    EXPECT_EQ(call->GetSignallingFlow(), signalling.lock());
    ASSERT_EQ(call->GetFlowCount(), 2u);
    std::set<std::string> keys;
    for (const auto& flow : call->GetFlows())
        keys.insert(flow->GetKey());
    EXPECT_EQ(keys,
              (std::set<std::string>{CAPO::MakeKey(kAlice.address, 5060, kBob.address, 5060, 17),
                                     CAPO::MakeKey(kBob.address, 5060, kAlice.address, 5060, 17)}));
    // 100, 180 and 200 came from Bob, ACK and BYE from Alice: the last of each is held.
    size_t held = 0;
    for (size_t i = 0; i < delivered.size(); ++i)
        held += delivered[i].expired() ? 0 : 1;
    EXPECT_EQ(held, 3u);
    EXPECT_FALSE(delivered[3].expired()); // the 200
    EXPECT_FALSE(delivered[5].expired()); // the BYE
    EXPECT_TRUE(delivered[1].expired());
    EXPECT_TRUE(delivered[4].expired());

    EXPECT_EQ(Deliver(testkit::SipResponse(200, "OK", "BYE", 2, kCallId, alice, bob), kBob, kAlice,
                      time + 0.25),
              0);
    EXPECT_TRUE(delivered[3].expired());
    EXPECT_EQ(call->GetState(), STATE_COMPLETED);

    // Once the call is gone, so are all its flows.
    SipCallList().Clear();
    sink->Clear();
    call.reset();
    EXPECT_EQ(LiveFlows(), liveAtStart);
}

} // namespace
