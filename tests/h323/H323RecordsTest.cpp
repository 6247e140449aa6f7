#include "calls/Endpoint.h"
#include "capture/APO.h"
#include "core/Configuration.h"
#include "core/InstanceCounters.h"
#include "h323/H225Structure.h"
#include "h323/H245Structure.h"
#include "h323/H323Call.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

CAPO Flow(const char* source, int sourcePort, const char* dest, int destPort) {
    return CAPO(source, sourcePort, dest, destPort, 6, nullptr);
}

TEST(H323RecordsTest, EachDirectionHasItsOwnRecord) {
    CH323Call call;
    const CAPO out = Flow("192.0.2.1", 40000, "192.0.2.2", 1720);
    const CAPO back = Flow("192.0.2.2", 1720, "192.0.2.1", 40000);

    CH225_Information& first = call.H225Record(out);
    EXPECT_EQ(first.sourceAddress, "192.0.2.1");
    EXPECT_EQ(first.sourcePort, 40000u);
    EXPECT_EQ(first.destAddress, "192.0.2.2");
    EXPECT_EQ(first.destPort, 1720u);
    EXPECT_EQ(call.OppositeH225Record(out), nullptr);

    CH225_Information& answer = call.H225Record(back);
    EXPECT_NE(&answer, &first);
    EXPECT_EQ(&call.H225Record(out), &first); // a second packet reuses its direction's record
    EXPECT_EQ(call.OppositeH225Record(out), &answer);
    EXPECT_EQ(call.OppositeH225Record(back), &first);
    EXPECT_EQ(call.h225Records.size(), 2u);

    // A third party on the same ports is another direction.
    call.H225Record(Flow("192.0.2.3", 40000, "192.0.2.2", 1720));
    EXPECT_EQ(call.h225Records.size(), 3u);
    call.H245Record(out).roundTripDelayRequests = 2;
    call.RasRecord(back).messages[CRAS_Information::RCF] = 1;
    EXPECT_EQ(call.h245Records.size(), 1u);
    EXPECT_EQ(call.OppositeRasRecord(out), call.rasRecords.front().get());
}

TEST(H323RecordsTest, ARasResetKeepsTheAliases) {
    CRAS_Information record(Flow("192.0.2.5", 1719, "192.0.2.1", 1719));
    EXPECT_EQ(record.sourceAddress, "192.0.2.5");
    EXPECT_EQ(record.messages[CRAS_Information::GRQ], 0);
    record.messages[CRAS_Information::LRJ] = 3;
    record.sequenceNumbers[CRAS_Information::SEQ_IRR] = 77;
    record.rejectReasons[CRAS_Information::REJECT_DRJ] = 4;
    record.e164Alias = "5551000";
    record.h323IdAlias = "alice";
    record.arqBandwidth = 640;
    record.acfBandwidth = 320;
    record.protocolVersion = 4;
    record.Reset();
    EXPECT_TRUE(record.sourceAddress.empty());
    EXPECT_TRUE(record.destAddress.empty());
    EXPECT_EQ(record.sourcePort, 0u);
    EXPECT_EQ(record.messages[CRAS_Information::LRJ], 0);
    EXPECT_EQ(record.sequenceNumbers[CRAS_Information::SEQ_IRR], 0);
    EXPECT_EQ(record.rejectReasons[CRAS_Information::REJECT_DRJ], 0);
    EXPECT_EQ(record.arqBandwidth + record.acfBandwidth, 0u);
    EXPECT_EQ(record.protocolVersion, 0);
    EXPECT_EQ(record.e164Alias, "5551000");
    EXPECT_EQ(record.h323IdAlias, "alice");
}

TEST(H323RecordsTest, RecordsOwnTheirChannelsAndCountThemselves) {
    const auto created = ReadCounter(InstanceCounter::LogicalChannelsCreated);
    const auto deleted = ReadCounter(InstanceCounter::LogicalChannelsDeleted);
    const auto h225Deleted = ReadCounter(InstanceCounter::H225InformationsDeleted);
    const auto h245Deleted = ReadCounter(InstanceCounter::H245InformationsDeleted);
    const auto rasDeleted = ReadCounter(InstanceCounter::RasInformationsDeleted);
    {
        auto call = std::make_shared<CH323Call>();
        const CAPO flow = Flow("192.0.2.1", 40000, "192.0.2.2", 1720);
        CH225_Information& h225 = call->H225Record(flow);
        h225.forwardFastStart.push_back(std::make_unique<COLC>());
        h225.reverseFastStart.push_back(std::make_unique<COLC>());
        call->H245Record(flow).logicalChannels.push_back(std::make_unique<COLC>());
        call->RasRecord(flow);
        const COLC& channel = *call->H245Record(flow).logicalChannels.front();
        EXPECT_EQ(channel.sessionId, 0);
        EXPECT_EQ(channel.payloadType, 0);
        EXPECT_TRUE(channel.ackMediaControlAddress.empty());
        EXPECT_EQ(ReadCounter(InstanceCounter::LogicalChannelsCreated), created + 3);
    }
    // The call's end takes its records, and the records their channels, with it.
    EXPECT_EQ(ReadCounter(InstanceCounter::LogicalChannelsDeleted), deleted + 3);
    EXPECT_EQ(ReadCounter(InstanceCounter::H225InformationsDeleted), h225Deleted + 1);
    EXPECT_EQ(ReadCounter(InstanceCounter::H245InformationsDeleted), h245Deleted + 1);
    EXPECT_EQ(ReadCounter(InstanceCounter::RasInformationsDeleted), rasDeleted + 1);
}

TEST(H323RecordsTest, StructureHoldersCountThemselves) {
    const auto h225 = ReadCounter(InstanceCounter::H225StructuresCreated);
    const auto h245 = ReadCounter(InstanceCounter::H245StructuresDeleted);
    {
        H225Structure decoding;
        EXPECT_EQ(decoding.pdu, 0);
        EXPECT_FALSE(decoding.value);
        H245Structure other;
        other.pdu = H245Structure::kOpenLogicalChannel;
    }
    EXPECT_EQ(ReadCounter(InstanceCounter::H225StructuresCreated), h225 + 1);
    EXPECT_EQ(ReadCounter(InstanceCounter::H245StructuresDeleted), h245 + 1);
}

class H323EndpointTest : public testing::Test {
protected:
    void SetUp() override {
        Configuration.SetMaxEndpoints(1024);
        Configuration.SetReplayMode(true);
    }
    void TearDown() override {
        for (const char* key : {"alice", "bob", "192.0.2.9"})
            EndpointList().Remove(key);
        Configuration.SetReplayMode(false);
    }

    static std::shared_ptr<CH323Call> Call() {
        auto call = std::make_shared<CH323Call>();
        call->SetSourceIP("192.0.2.1");
        call->SetDestIP("192.0.2.2");
        call->SetSourceH323ID("alice");
        call->SetDestH323ID("bob");
        call->sourceProductId = "Phone";
        call->sourceVersionId = "2.1";
        return call;
    }

    CAPO setup = CAPO("192.0.2.1", 40000, "192.0.2.2", 1720, 6, nullptr);
    CAPO connect = CAPO("192.0.2.2", 1720, "192.0.2.1", 40000, 6, nullptr);
    testkit::ScopedLogCapture log;
};

TEST_F(H323EndpointTest, EachSideGetsItsEndpointOncePerCall) {
    setup.SetMACs("00:11:22:33:44:55", "66:77:88:99:aa:bb");
    connect.SetMACs("66:77:88:99:aa:bb", "00:11:22:33:44:55");
    auto call = Call();
    call->UpdateSourceEndpoint(setup);
    EXPECT_EQ(call->sourceMAC, "00:11:22:33:44:55");
    EXPECT_EQ(call->sourceDescription, "Phone 2.1");
    ASSERT_TRUE(call->GetSourceEndpoint());
    const CEndpoint& alice = *call->GetSourceEndpoint();
    EXPECT_EQ(EndpointList().Find("alice").get(), &alice);
    EXPECT_EQ(alice.GetAddress(), "192.0.2.1");
    EXPECT_EQ(alice.GetID(), "alice");
    EXPECT_EQ(alice.GetDescription(), "Phone 2.1");
    EXPECT_EQ(alice.GetMACAddress(), "00:11:22:33:44:55");
    EXPECT_EQ(alice.GetProtocol(), "H.323");
    EXPECT_EQ(alice.GetPlaced(), 1);
    EXPECT_TRUE(alice.IsActive());
    EXPECT_TRUE(call->IsSourceEndpointDone());

    // A later message of the same side refreshes the texts and counts nothing more.
    call->sourceVersionId = "2.2";
    call->UpdateSourceEndpoint(setup);
    EXPECT_EQ(call->sourceDescription, "Phone 2.2");
    EXPECT_EQ(alice.GetPlaced(), 1);

    call->UpdateDestEndpoint(connect);
    ASSERT_TRUE(call->GetDestEndpoint());
    EXPECT_EQ(call->destMAC, "66:77:88:99:aa:bb");
    EXPECT_EQ(call->destDescription, " ");
    EXPECT_EQ(call->GetDestEndpoint()->GetReceived(), 1);
    EXPECT_EQ(call->GetDestEndpoint()->GetKind(), 1);

    // While alice talks, a second call of hers gets no endpoint; once it ends, the idle
    // endpoint joins the next call.
    auto second = Call();
    second->UpdateSourceEndpoint(setup);
    EXPECT_FALSE(second->GetSourceEndpoint());
    EXPECT_FALSE(second->IsSourceEndpointDone());
    call->CallSucceeded(CClock_Time(), 0);
    EXPECT_FALSE(alice.IsActive());
    second->UpdateSourceEndpoint(setup);
    EXPECT_EQ(second->GetSourceEndpoint().get(), &alice);
    EXPECT_EQ(alice.GetPlaced(), 2);
    second->CallFailed(20, "test", CClock_Time());
}

TEST_F(H323EndpointTest, ASideWithoutAliasesIsKeyedByItsAddress) {
    auto call = std::make_shared<CH323Call>();
    call->SetSourceIP("192.0.2.9");
    call->UpdateSourceEndpoint(setup);
    ASSERT_TRUE(call->GetSourceEndpoint());
    EXPECT_EQ(call->GetSourceEndpoint()->GetID(), "192.0.2.9");
    call->CallFailed(20, "test", CClock_Time());
}

} // namespace
