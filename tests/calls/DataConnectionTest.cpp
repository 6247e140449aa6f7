#include "calls/DataConnection.h"
#include "calls/DataConnectionList.h"
#include "capture/APO.h"
#include "capture/APOList.h"
#include "capture/IPThread.h"
#include "core/Configuration.h"
#include "core/InstanceCounters.h"
#include "core/Statistics.h"
#include "tests/calls/CallsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using testkit::CallsTest;
using testkit::Seconds;

// A connection that counts its capture saves.
class CountingConnection : public CDataConnection {
public:
    int SaveCapture(const char* /*path*/) override {
        ++captures;
        return 1;
    }
    using CDataConnection::DetachSoleFlows;
    int captures = 0;
};

std::shared_ptr<CAPO> MakeFlow(int sourcePort = 5060) {
    auto flow = std::make_shared<CAPO>("10.0.0.1", sourcePort, "10.0.0.2", 5060, 17, nullptr);
    flow->SetBusy(false);
    return flow;
}

void AddFlowRow(CAPO& flow, uint8_t marker) {
    const uint8_t bytes[3] = {marker, 2, 3};
    flow.AddPacket(bytes, 3, 2001, "frame", flow.GetSourceAddress(), flow.GetSourcePort(),
                   flow.GetDestAddress(), flow.GetDestPort(), Seconds(100), 1);
}

const uint8_t kMessage[4] = {'S', 'I', 'P', '/'};

using DataConnectionTest = CallsTest;

TEST_F(DataConnectionTest, StateTextsCoverTheNumberedStatesOnly) {
    const std::vector<std::pair<int, std::string>> cases = {{0, "Registering"},
                                                            {1, "Registered"},
                                                            {2, ""},
                                                            {3, ""},
                                                            {4, "Connecting"},
                                                            {5, "Re-Directing"},
                                                            {6, "Ringing"},
                                                            {7, "Connected"},
                                                            {8, "Busy"},
                                                            {9, "No Answer"},
                                                            {10, "Completed"},
                                                            {11, "Warning"},
                                                            {12, "Error"},
                                                            {13, "Not Available"},
                                                            {14, ""},
                                                            {15, "Unregistered"},
                                                            {16, ""},
                                                            {-1, ""}};
    CDataConnection connection;
    EXPECT_EQ(connection.GetState(), 4);
    EXPECT_EQ(connection.GetStateText(), "Connecting");
    for (const auto& [state, text] : cases) {
        connection.SetState(state);
        EXPECT_EQ(connection.GetState(), state);
        EXPECT_EQ(connection.GetStateText(), text) << state;
    }
    connection.SetStateText("Setup");
    EXPECT_EQ(connection.GetState(), -1);
    EXPECT_EQ(connection.GetStateText(), "Setup");
}

TEST_F(DataConnectionTest, AddPacketsRefusesMissingInput) {
    auto connection = std::make_shared<CDataConnection>();
    auto flow = MakeFlow();
    EXPECT_EQ(
        connection->AddPackets(nullptr, kMessage, 4, 3009, "INVITE", "a", 1, "b", 2, Seconds(1), 0),
        0);
    EXPECT_EQ(
        connection->AddPackets(flow, nullptr, 4, 3009, "INVITE", "a", 1, "b", 2, Seconds(1), 0), 0);
    EXPECT_EQ(
        connection->AddPackets(flow, kMessage, 0, 3009, "INVITE", "a", 1, "b", 2, Seconds(1), 0),
        0);
    EXPECT_EQ(connection->GetPacketRows().GetCount(), 0u);
    EXPECT_EQ(connection->GetFlowCount(), 0u);
}

// The message's row takes the addresses it is given, whether they are the flow's own texts,
// other texts or none.
TEST_F(DataConnectionTest, AddPacketsRowNamesTheAddressesItIsGiven) {
    auto flow = MakeFlow();
    const std::string sourceCopy = flow->GetSourceAddress();
    struct Case {
        const char* source;
        const char* dest;
        const char* rowSource;
        const char* rowDest;
    };
    const Case cases[] = {
        {flow->GetSourceAddress().c_str(), flow->GetDestAddress().c_str(), "10.0.0.1", "10.0.0.2"},
        {sourceCopy.c_str(), "192.0.2.7", "10.0.0.1", "192.0.2.7"},
        // The flow's texts in each other's places.
        {flow->GetDestAddress().c_str(), flow->GetSourceAddress().c_str(), "10.0.0.2", "10.0.0.1"},
        {nullptr, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        auto connection = std::make_shared<CDataConnection>();
        ASSERT_EQ(connection->AddPackets(flow, kMessage, 4, 3009, "INVITE", c.source, 5060, c.dest,
                                         5060, Seconds(100), 0),
                  1);
        const std::optional<CPacketRow> row = connection->GetPacketRows().At(0);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->SourceAddress(), c.rowSource);
        EXPECT_EQ(row->DestAddress(), c.rowDest);
    }
}

TEST_F(DataConnectionTest, AddPacketsTakesOverTheFlowsRowsAndCounters) {
    auto connection = std::make_shared<CDataConnection>();
    auto flow = MakeFlow();
    flow->SetMACs("00:11:22:AA:BB:CC", "00:11:22:DD:EE:FF");
    AddFlowRow(*flow, 1);
    AddFlowRow(*flow, 2);
    flow->traffic.ipDatagrams = 2;
    flow->traffic.udpBytes = 40;
    flow->traffic.tpktMessages = 1;

    ASSERT_EQ(connection->AddPackets(flow, kMessage, 4, 3009, "INVITE", "10.0.0.1", 5060,
                                     "10.0.0.2", 5060, Seconds(100.5), 7),
              1);
    CPacketRows& rows = connection->GetPacketRows();
    ASSERT_EQ(rows.GetCount(), 3u);
    EXPECT_EQ(rows.At(0)->bytes[0], 1);
    EXPECT_EQ(rows.At(1)->bytes[0], 2);
    const std::optional<CPacketRow> own = rows.At(2);
    EXPECT_EQ(own->sequenceNumber, 3);
    EXPECT_EQ(own->packetType, 3009);
    EXPECT_EQ(own->description, "INVITE");
    EXPECT_EQ(own->SourceAddress(), "10.0.0.1");
    EXPECT_EQ(own->destPort, 5060);
    EXPECT_EQ(own->adapterNumber, 7);
    EXPECT_EQ(own->bytes, std::vector<uint8_t>(kMessage, kMessage + 4));
    EXPECT_EQ(connection->GetLastRowValue(), 7);

    EXPECT_EQ(connection->GetTraffic().ipDatagrams, 2u);
    EXPECT_EQ(connection->GetTraffic().udpBytes, 40u);
    EXPECT_EQ(connection->GetTraffic().tpktMessages, 1u);
    EXPECT_EQ(flow->GetPacketRows().GetCount(), 0u);
    EXPECT_EQ(flow->traffic.ipDatagrams, 0u);

    // The MACs are watchable values, lower-cased.
    EXPECT_EQ(connection->GetLabel("00:11:22:aa:bb:cc"), "Source MAC Address");
    EXPECT_EQ(connection->GetLabel("00:11:22:dd:ee:ff"), "Dest MAC Address");
    EXPECT_EQ(connection->GetStartTime(), 100);
    EXPECT_EQ(connection->GetFirstPacketTime().GetTime(), 100500000);

    // A second message over the same flow attaches it once and moves the last packet time.
    connection->AddPackets(flow, kMessage, 4, 3009, "ACK", "a", 1, "b", 2, Seconds(102), 7);
    EXPECT_EQ(connection->GetFlowCount(), 1u);
    EXPECT_EQ(flow->GetUserCount(), 1u);
    EXPECT_EQ(connection->GetLastPacketTime().GetTime(), 102000000);
    EXPECT_EQ(connection->GetStartTime(), 100);
}

TEST_F(DataConnectionTest, TheSignallingFlowIsNotAttached) {
    auto connection = std::make_shared<CDataConnection>();
    auto flow = MakeFlow();
    connection->SetSignallingFlow(flow);
    connection->AddPackets(flow, kMessage, 4, 3009, "INVITE", "a", 1, "b", 2, Seconds(1), 0);
    EXPECT_EQ(connection->GetFlowCount(), 0u);
    EXPECT_EQ(flow->GetUserCount(), 0u);
}

TEST_F(DataConnectionTest, ANewFlowObjectForAHeldFiveTupleReplacesTheOldOne) {
    auto connection = std::make_shared<CDataConnection>();
    const int64_t adds = ReadCounter(InstanceCounter::DataConnectionApoListAdds);
    const int64_t removes = ReadCounter(InstanceCounter::DataConnectionApoListRemoves);
    auto first = MakeFlow();
    AddFlowRow(*first, 1);
    connection->AddPackets(first, kMessage, 4, 3009, "REGISTER", "a", 1, "b", 2, Seconds(1), 0);
    auto second = MakeFlow();
    AddFlowRow(*second, 2);
    second->traffic.ipDatagrams = 1;
    connection->AddPackets(second, kMessage, 4, 3009, "REGISTER", "a", 1, "b", 2, Seconds(2), 0);

    // One flow per 5-tuple: the newer object, with the rows of both taken over.
    ASSERT_EQ(connection->GetFlowCount(), 1u);
    EXPECT_EQ(connection->GetFlows().front(), second);
    EXPECT_EQ(first->GetUserCount(), 0u);
    EXPECT_EQ(second->GetUserCount(), 1u);
    EXPECT_EQ(connection->GetPacketRows().GetCount(), 4u);
    EXPECT_EQ(connection->GetPacketRows().At(2)->bytes[0], 2);
    EXPECT_EQ(connection->GetTraffic().ipDatagrams, 1u);
    EXPECT_EQ(ReadCounter(InstanceCounter::DataConnectionApoListAdds), adds + 2);
    EXPECT_EQ(ReadCounter(InstanceCounter::DataConnectionApoListRemoves), removes + 1);

    // Letting go of the replaced object again leaves its successor attached.
    EXPECT_EQ(first->RemoveUser(connection.get()), 0);
    EXPECT_EQ(connection->GetFlowCount(), 1u);

    // Another 5-tuple is another flow.
    connection->AddPackets(MakeFlow(5062), kMessage, 4, 3009, "REGISTER", "a", 1, "b", 2,
                           Seconds(3), 0);
    EXPECT_EQ(connection->GetFlowCount(), 2u);

    connection.reset();
    EXPECT_EQ(second->GetUserCount(), 0u);
    EXPECT_EQ(ReadCounter(InstanceCounter::DataConnectionApoListRemoves), removes + 3);
}

TEST_F(DataConnectionTest, AFlowThatStillServesAnotherConnectionSurvivesItsReplacement) {
    auto keeper = std::make_shared<CDataConnection>();
    auto refreshed = std::make_shared<CDataConnection>();
    auto shared = MakeFlow();
    keeper->AddPackets(shared, kMessage, 4, 3009, "INVITE", "a", 1, "b", 2, Seconds(1), 0);
    refreshed->AddPackets(shared, kMessage, 4, 3009, "REGISTER", "a", 1, "b", 2, Seconds(1), 0);
    APOList().Add(shared);

    refreshed->AddPackets(MakeFlow(), kMessage, 4, 3009, "REGISTER", "a", 1, "b", 2, Seconds(2), 0);
    EXPECT_EQ(shared->GetUserCount(), 1u);
    EXPECT_EQ(shared->GetFirstUser(), keeper.get());
    EXPECT_EQ(shared->GetOwner(), &APOList());
    EXPECT_EQ(keeper->GetFlows(), std::vector<std::shared_ptr<CAPO>>{shared});
    APOList().Remove(shared.get());
}

TEST_F(DataConnectionTest, FlowsFromEverNewSourcePortsAreBounded) {
    // REGISTERs forged from a new source port each: the connection lets go of the flow attached
    // longest ago, so a flood cannot pin a flow per datagram for the registration's life.
    auto connection = std::make_shared<CDataConnection>();
    std::vector<std::shared_ptr<CAPO>> flows;
    for (int port = 10000; port < 10000 + 3 * static_cast<int>(CDataConnection::kMaxFlows);
         ++port) {
        flows.push_back(MakeFlow(port));
        connection->AddPackets(flows.back(), kMessage, 4, 3009, "REGISTER", "a", port, "b", 5060,
                               Seconds(port), 0);
    }
    EXPECT_EQ(connection->GetFlowCount(), CDataConnection::kMaxFlows);
    EXPECT_EQ(flows.front()->GetUserCount(), 0u);
    EXPECT_EQ(flows.back()->GetUserCount(), 1u);
    const auto held = connection->GetFlows();
    EXPECT_EQ(
        std::count(held.begin(), held.end(), flows[flows.size() - CDataConnection::kMaxFlows]), 1);

    // A flow that speaks again is the newest once more: the flood passes it by.
    const auto regular = flows[flows.size() - CDataConnection::kMaxFlows];
    connection->AddPackets(MakeFlow(regular->GetSourcePort()), kMessage, 4, 3009, "REGISTER", "a",
                           1, "b", 2, Seconds(1), 0);
    connection->AddPackets(MakeFlow(20000), kMessage, 4, 3009, "REGISTER", "a", 1, "b", 2,
                           Seconds(2), 0);
    EXPECT_EQ(connection->GetFlowCount(), CDataConnection::kMaxFlows);
    EXPECT_EQ(regular->GetUserCount(), 0u); // replaced by the newer object of its 5-tuple
    const auto after = connection->GetFlows();
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const auto& flow) {
        return flow->GetSourcePort() == regular->GetSourcePort();
    }));
}

TEST_F(DataConnectionTest, InterleavedFlowsStayAttachedOnceAndALetGoFlowAttachesAgain) {
    // More flows than the connection remembers without its map, their messages interleaved as
    // a call's media and control both ways are: each is attached once, counted once.
    auto connection = std::make_shared<CDataConnection>();
    const int64_t adds = ReadCounter(InstanceCounter::DataConnectionApoListAdds);
    std::vector<std::shared_ptr<CAPO>> flows;
    for (int port = 16384; port < 16384 + 12; ++port)
        flows.push_back(MakeFlow(port));
    for (int round = 0; round < 3; ++round) {
        for (const auto& flow : flows)
            connection->AddPackets(flow, kMessage, 4, 3009, "RTP", "a", 1, "b", 2, Seconds(round),
                                   0);
    }
    EXPECT_EQ(connection->GetFlowCount(), flows.size());
    EXPECT_EQ(ReadCounter(InstanceCounter::DataConnectionApoListAdds),
              adds + static_cast<int64_t>(flows.size()));
    for (const auto& flow : flows)
        EXPECT_EQ(flow->GetUserCount(), 1u);

    // A flow that lets the connection go (from any thread) is attached again by its next
    // message, not taken for attached.
    const auto& dropped = flows.back();
    EXPECT_EQ(dropped->RemoveUser(connection.get()), 1);
    EXPECT_EQ(connection->GetFlowCount(), flows.size() - 1);
    connection->AddPackets(dropped, kMessage, 4, 3009, "RTP", "a", 1, "b", 2, Seconds(4), 0);
    EXPECT_EQ(connection->GetFlowCount(), flows.size());
    EXPECT_EQ(dropped->GetUserCount(), 1u);

    // A replaced flow object is let go, and its successor is the one attached from then on.
    auto successor = MakeFlow(flows.front()->GetSourcePort());
    connection->AddPackets(successor, kMessage, 4, 3009, "RTP", "a", 1, "b", 2, Seconds(5), 0);
    EXPECT_EQ(flows.front()->GetUserCount(), 0u);
    connection->AddPackets(flows.front(), kMessage, 4, 3009, "RTP", "a", 1, "b", 2, Seconds(6), 0);
    EXPECT_EQ(flows.front()->GetUserCount(), 1u);
    EXPECT_EQ(successor->GetUserCount(), 0u);
    EXPECT_EQ(connection->GetFlowCount(), flows.size());
}

TEST_F(DataConnectionTest, RowsKeepTheFirstAndTheLastPacketsAndNumberOn) {
    auto connection = std::make_shared<CDataConnection>();
    auto flow = MakeFlow();
    const size_t bound = CDataConnection::kHeadRows + CDataConnection::kTailRows;
    const size_t added = bound + 500;
    for (size_t n = 1; n <= added; ++n)
        connection->AddPackets(flow, kMessage, 4, 3009, "REGISTER", "a", 1, "b", 2,
                               Seconds(static_cast<int64_t>(n)), 0);

    CPacketRows& rows = connection->GetPacketRows();
    ASSERT_EQ(rows.GetCount(), bound);
    EXPECT_EQ(connection->GetDroppedRowCount(), 500u);
    const std::vector<std::pair<size_t, int32_t>> numbers = {
        {0, 1},
        {CDataConnection::kHeadRows - 1, static_cast<int32_t>(CDataConnection::kHeadRows)},
        {CDataConnection::kHeadRows, static_cast<int32_t>(CDataConnection::kHeadRows + 501)},
        {bound - 1, static_cast<int32_t>(added)},
    };
    for (const auto& [position, sequence] : numbers) {
        SCOPED_TRACE(position);
        EXPECT_EQ(rows.At(position)->sequenceNumber, sequence);
        EXPECT_EQ(rows.At(position)->captureTime.GetSeconds(), sequence);
    }
}

TEST_F(DataConnectionTest, AValueKeepsItsFirstLabel) {
    CDataConnection connection;
    const int64_t before = ReadCounter(InstanceCounter::DataConnectionWatchesCreated);
    connection.SetSourceIP("10.1.2.3");
    connection.SetDestIP("10.1.2.3");
    EXPECT_EQ(connection.GetLabel("10.1.2.3"), "Source IP");
    EXPECT_EQ(connection.GetLabelCount(), 1u);
    EXPECT_EQ(ReadCounter(InstanceCounter::DataConnectionWatchesCreated), before + 1);
    EXPECT_EQ(connection.GetDestAddress(), "10.1.2.3");
}

// A value that differs from one labelled before only in its capitals is that value again,
// whichever of the two came first, unless searches are case sensitive.
TEST_F(DataConnectionTest, AValueInOtherCapitalsIsTheSameValueUnlessCaseSensitive) {
    for (const bool caseSensitive : {false, true}) {
        SCOPED_TRACE(caseSensitive);
        Configuration.SetCaseSensitiveWatchSearches(caseSensitive);
        CDataConnection lowerFirst;
        lowerFirst.SetLabelValue("Src. URI", "sip:alice@example.com");
        lowerFirst.SetLabelValue("Dest. URI", "sip:Alice@Example.com");
        EXPECT_EQ(lowerFirst.GetLabelCount(), caseSensitive ? 2u : 1u);
        EXPECT_EQ(lowerFirst.GetLabel("sip:alice@example.com"), "Src. URI");

        CDataConnection capitalsFirst;
        capitalsFirst.SetLabelValue("Src. URI", "sip:Alice@Example.com");
        capitalsFirst.SetLabelValue("Dest. URI", "sip:alice@example.com");
        EXPECT_EQ(capitalsFirst.GetLabelCount(), caseSensitive ? 2u : 1u);
        EXPECT_EQ(capitalsFirst.GetLabel("sip:alice@example.com"),
                  caseSensitive ? "Dest. URI" : "Src. URI");
    }
    Configuration.SetCaseSensitiveWatchSearches(false);
}

TEST_F(DataConnectionTest, ALabelledValueIsKeyedLowerCasedByteForByteUnlessCaseSensitive) {
    // Every ASCII byte from the space on, and bytes past ASCII, as the C library lowers them.
    std::string value;
    for (int c = 0x20; c < 0x7f; ++c)
        value += static_cast<char>(c);
    value += "\xC9\xE9\xFF";
    std::string lowered = value;
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_NE(lowered, value);
    for (const bool caseSensitive : {false, true}) {
        Configuration.SetCaseSensitiveWatchSearches(caseSensitive);
        CDataConnection connection;
        connection.SetLabelValue("Source ID", value);
        EXPECT_EQ(connection.GetLabel(caseSensitive ? value : lowered), "Source ID");
        EXPECT_EQ(connection.GetLabelCount(), 1u);
    }
}

struct WatchCase {
    bool caseSensitive;
    bool patterns;
    std::string watch;
    int matched;
    std::string field;
};

TEST_F(DataConnectionTest, WatchesMatchByCaseAndPatternOptions) {
    const std::vector<WatchCase> cases = {
        {false, false, "ALICE@Example.com", 1, "Source ID"},
        {true, false, "ALICE@Example.com", 0, ""},
        {true, false, "Alice@Example.com", 1, "Source ID"},
        {false, false, "192.168.7", 0, ""},
        {false, true, "192.168.7", 1, "Dest. IP"},
        {true, true, "ALICE", 0, ""},
        {false, true, "ALICE", 1, "Source ID"},
        {false, true, "nobody", 0, ""},
    };
    for (const auto& test : cases) {
        Configuration.SetCaseSensitiveWatchSearches(test.caseSensitive);
        Configuration.SetPatternMatchWatches(test.patterns);
        CDataConnection connection;
        connection.SetLabelValue("Source ID", "Alice@Example.com");
        connection.SetDestIP("192.168.7.20");
        const CWatchMap watches = {{test.watch, std::make_shared<int>(1)}};
        std::string field = "unset";
        std::string value;
        bool hasEntry = false;
        EXPECT_EQ(connection.MatchWatches(watches, field, value, hasEntry), test.matched)
            << test.watch << " case " << test.caseSensitive << " pattern " << test.patterns;
        if (test.matched) {
            EXPECT_EQ(field, test.field);
            EXPECT_EQ(value, test.watch);
            EXPECT_TRUE(hasEntry);
        }
    }
}

// Several values hold the watch text: the smallest value names the field, whatever the order
// they were labelled in, and a value labelled after a search takes its place in that order.
TEST_F(DataConnectionTest, APatternWatchTakesTheLabelOfTheSmallestMatchingValue) {
    Configuration.SetCaseSensitiveWatchSearches(false);
    Configuration.SetPatternMatchWatches(true);
    CDataConnection connection;
    connection.SetLabelValue("Dest. URI", "sip:zed@example.com");
    connection.SetLabelValue("Src. URI", "sip:mia@example.com");
    connection.SetLabelValue("Dest. Name", "Zed");
    const CWatchMap watches = {{"example", nullptr}};
    std::string field;
    std::string value;
    bool hasEntry = true;
    ASSERT_EQ(connection.MatchWatches(watches, field, value, hasEntry), 1);
    EXPECT_EQ(field, "Src. URI");
    EXPECT_EQ(value, "example");
    EXPECT_FALSE(hasEntry);
    connection.SetLabelValue("Call ID", "abc@example.com");
    connection.SetLabelValue("Src. Name", "SIP:mia@example.com");
    ASSERT_EQ(connection.MatchWatches(watches, field, value, hasEntry), 1);
    EXPECT_EQ(field, "Call ID");
    EXPECT_EQ(connection.GetLabelCount(), 4u);
    EXPECT_EQ(connection.GetLabel("sip:mia@example.com"), "Src. URI");
    EXPECT_EQ(connection.GetLabel("zed"), "Dest. Name");
    EXPECT_EQ(connection.GetLabel("Zed"), "");
}

TEST_F(DataConnectionTest, MessagesBothWaysLabelTheMACTextsOfEachFlowUnderTheCaseRule) {
    Configuration.SetCaseSensitiveWatchSearches(false);
    auto connection = std::make_shared<CDataConnection>();
    auto there = MakeFlow(5060);
    auto back = std::make_shared<CAPO>("10.0.0.2", 5060, "10.0.0.1", 5060, 17, nullptr);
    back->SetBusy(false);
    auto unnamed = MakeFlow(5062);
    there->SetMACs("00:11:22:AA:BB:CC", "00:11:22:DD:EE:FF");
    back->SetMACs("00:11:22:DD:EE:FF", "00:11:22:AA:BB:CC");
    const int64_t before = ReadCounter(InstanceCounter::DataConnectionWatchesCreated);
    for (int i = 0; i < 3; ++i) {
        connection->AddPackets(there, kMessage, 4, 3009, "INVITE", "a", 1, "b", 2, Seconds(1), 0);
        connection->AddPackets(back, kMessage, 4, 3009, "200", "b", 2, "a", 1, Seconds(2), 0);
    }
    // The first label of a value stays, whichever way the messages went since.
    EXPECT_EQ(connection->GetLabel("00:11:22:aa:bb:cc"), "Source MAC Address");
    EXPECT_EQ(connection->GetLabel("00:11:22:dd:ee:ff"), "Dest MAC Address");
    EXPECT_EQ(ReadCounter(InstanceCounter::DataConnectionWatchesCreated), before + 2);
    // A flow without MAC texts labels the empty text; one with new texts labels them.
    connection->AddPackets(unnamed, kMessage, 4, 3009, "ACK", "a", 1, "b", 2, Seconds(3), 0);
    EXPECT_EQ(connection->GetLabel(""), "Source MAC Address");
    there->SetMACs("00:11:22:AA:BB:CC", "00:11:22:00:00:01");
    connection->AddPackets(there, kMessage, 4, 3009, "BYE", "a", 1, "b", 2, Seconds(4), 0);
    EXPECT_EQ(connection->GetLabel("00:11:22:00:00:01"), "Dest MAC Address");
    // Under the case-sensitive rule the same texts are other values, labelled as they come.
    Configuration.SetCaseSensitiveWatchSearches(true);
    connection->AddPackets(back, kMessage, 4, 3009, "200", "b", 2, "a", 1, Seconds(5), 0);
    EXPECT_EQ(connection->GetLabel("00:11:22:DD:EE:FF"), "Source MAC Address");
    EXPECT_EQ(connection->GetLabel("00:11:22:AA:BB:CC"), "Dest MAC Address");
    Configuration.SetCaseSensitiveWatchSearches(false);
}

TEST_F(DataConnectionTest, AWatchWithoutEntryReportsNoEntry) {
    CDataConnection connection;
    connection.SetSourceIP("10.0.0.9");
    std::string field, value;
    bool hasEntry = true;
    EXPECT_EQ(connection.MatchWatches({{"10.0.0.9", nullptr}}, field, value, hasEntry), 1);
    EXPECT_FALSE(hasEntry);
}

TEST_F(DataConnectionTest, CompleteRunsOnceAndSavesOnlyWatchedOrFailedCaptures) {
    struct Case {
        bool watched, error, captureWatches, captureErrors;
        int captures;
    };
    const std::vector<Case> cases = {
        {false, false, true, true, 0}, {true, false, true, false, 1}, {true, false, false, true, 0},
        {false, true, false, true, 1}, {false, true, true, false, 0}, {true, true, true, true, 1},
    };
    for (const auto& test : cases) {
        Configuration.SetCaptureWatches(test.captureWatches);
        Configuration.SetCaptureErrors(test.captureErrors);
        auto connection = std::make_shared<CountingConnection>();
        if (test.watched)
            connection->SetWatched();
        if (test.error)
            connection->AddError("486 Busy Here");
        connection->Complete();
        connection->Complete();
        EXPECT_TRUE(connection->IsComplete());
        EXPECT_EQ(connection->captures, test.captures);
        EXPECT_GT(connection->GetEndTime(), 0);
    }
}

TEST_F(DataConnectionTest, AnEndBeforeTheStartIsSwappedAndLogged) {
    Configuration.SetReplayMode(true);
    auto connection = std::make_shared<CountingConnection>();
    auto flow = MakeFlow();
    connection->AddPackets(flow, kMessage, 4, 3009, "INVITE", "a", 1, "b", 2, Seconds(2000000000),
                           0);
    connection->SetEndTimeSeconds(1000000000);
    connection->Complete();
    EXPECT_EQ(connection->GetStartTime(), 1000000000);
    EXPECT_EQ(connection->GetEndTime(), 2000000000);
    EXPECT_EQ(log.Occurrences("Completed ("), 1);
    EXPECT_EQ(log.Occurrences(") Before It Started ("), 1);
}

TEST_F(DataConnectionTest, ReplayTimesComeFromTheRows) {
    Configuration.SetReplayMode(true);
    auto connection = std::make_shared<CDataConnection>();
    auto flow = MakeFlow();
    connection->AddPackets(flow, kMessage, 4, 3009, "INVITE", "a", 1, "b", 2, Seconds(500), 0);
    connection->AddPackets(flow, kMessage, 4, 3009, "BYE", "a", 1, "b", 2, Seconds(530), 0);
    connection->Complete();
    EXPECT_EQ(connection->GetStartTime(), 500);
    EXPECT_EQ(connection->GetEndTime(), 530);
}

// Without rows a replayed connection ends at the capture's last frame read, never at the
// machine's clock, also when it ends after the run has stopped.
TEST_F(DataConnectionTest, AReplayedConnectionWithoutRowsEndsAtTheLastFrameRead) {
    Configuration.SetReplayMode(true);
    auto connection = std::make_shared<CDataConnection>();
    g_FirstPacketTime.store(Seconds(500).GetTime());
    g_LastPacketTime.store(Seconds(560).GetTime() + 250000);
    Configuration.SetReplayMode(false);
    connection->Complete();
    EXPECT_EQ(connection->GetStartTime(), 560);
    EXPECT_EQ(connection->GetEndTime(), 560);
    g_FirstPacketTime.store(0);
    g_LastPacketTime.store(0);
}

TEST_F(DataConnectionTest, ASharedFlowOutlivesOneConnectionsEnd) {
    CAPOList flows;
    auto flow = MakeFlow();
    ASSERT_EQ(flows.Add(flow), 1);
    auto first = std::make_shared<CDataConnection>();
    auto second = std::make_shared<CDataConnection>();
    first->AddPackets(flow, kMessage, 4, 3009, "INVITE", "a", 1, "b", 2, Seconds(1), 0);
    second->AddPackets(flow, kMessage, 4, 3009, "INVITE", "a", 1, "b", 2, Seconds(1), 0);
    ASSERT_EQ(flow->GetUserCount(), 2u);

    first->Complete();
    EXPECT_EQ(flows.GetCount(), 1u);
    first.reset();
    EXPECT_EQ(flows.GetCount(), 1u);
    EXPECT_EQ(flow->GetUserCount(), 1u);

    second->Complete();
    EXPECT_EQ(flows.GetCount(), 0u);
    second.reset();
    EXPECT_EQ(flow->GetUserCount(), 0u);
}

TEST_F(DataConnectionTest, AQuietModeEndKeepsTheSharedSignallingFlow) {
    SetQuietReportingOverride(1);
    CAPOList flows;
    auto flow = MakeFlow();
    ASSERT_EQ(flows.Add(flow), 1);
    std::weak_ptr<CAPO> watched = flow;
    auto first = std::make_shared<CDataConnection>();
    auto second = std::make_shared<CDataConnection>();
    first->SetSignallingFlow(flow);
    second->SetSignallingFlow(flow);
    flow.reset();
    first->Complete();
    first.reset();
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(flows.GetCount(), 1u);
    EXPECT_EQ(second->GetSignallingFlow(), watched.lock());
}

TEST_F(DataConnectionTest, ErrorsAreCountedAndKeptInOrder) {
    const int64_t created = ReadCounter(InstanceCounter::DataConnectionErrorsCreated);
    const int64_t deleted = ReadCounter(InstanceCounter::DataConnectionErrorsDeleted);
    {
        CDataConnection connection;
        EXPECT_FALSE(connection.HasError());
        connection.AddError("first");
        connection.AddError("second");
        EXPECT_TRUE(connection.HasError());
        EXPECT_EQ(connection.GetLastError(), "second");
        EXPECT_EQ(connection.GetErrors().size(), 2u);
    }
    EXPECT_EQ(ReadCounter(InstanceCounter::DataConnectionErrorsCreated), created + 2);
    EXPECT_EQ(ReadCounter(InstanceCounter::DataConnectionErrorsDeleted), deleted + 2);
}

using DataConnectionListTest = CallsTest;

TEST_F(DataConnectionListTest, AddAndRemoveReportTheirCodes) {
    CDataConnectionList list("ActiveList");
    auto connection = std::make_shared<CDataConnection>();
    EXPECT_EQ(list.Add(nullptr), 0);
    EXPECT_EQ(list.Add(connection), 1);
    EXPECT_EQ(list.Add(connection), 0);
    EXPECT_EQ(log.Occurrences("ActiveList::Add: Error can't add to list."), 1);
    EXPECT_TRUE(list.Contains(connection.get()));
    EXPECT_EQ(list.Remove(connection.get()), 1);
    EXPECT_EQ(list.Remove(connection.get()), 0);
    EXPECT_EQ(list.Remove(nullptr), 0);
    EXPECT_EQ(log.Occurrences("ActiveList::Remove: Error not in list."), 1);
    EXPECT_EQ(list.GetAdded(), 1u);
    EXPECT_EQ(list.GetRemoved(), 1u);
}

TEST_F(DataConnectionListTest, AListKeepsItsConnectionAliveUntilLetGo) {
    CDataConnectionList list;
    auto connection = std::make_shared<CDataConnection>();
    std::weak_ptr<CDataConnection> watched = connection;
    list.Add(connection);
    connection.reset();
    EXPECT_FALSE(watched.expired());
    list.Add(std::make_shared<CDataConnection>());
    const auto position = list.Find(watched.lock().get());
    ASSERT_EQ(position, 0u);
    EXPECT_EQ(list.RemoveAt(position), 1);
    EXPECT_TRUE(watched.expired());
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetAdded(), 0u);
}

TEST_F(DataConnectionListTest, ReportLinesUseThousandsAndTheDefaultName) {
    CDataConnectionList list;
    for (int i = 0; i < 3; ++i)
        list.Add(std::make_shared<CDataConnection>());
    const auto lines = list.ReportLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "**    3 Added To CDataConnectionList List");
    EXPECT_EQ(lines[1], "**    0 Removed From CDataConnectionList List");
}

} // namespace

namespace {

TEST_F(DataConnectionListTest, TheDumpListsEveryViewList) {
    InstallConnectionListStatistics();
    WatchConnectionList().Add(std::make_shared<CDataConnection>());
    const auto lines = StatisticsDumpLines(std::time(nullptr), MemoryStatus());
    const auto has = [&lines](const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    };
    EXPECT_TRUE(has("**    1 Added To WatchList List"));
    EXPECT_TRUE(has("**    0 Removed From RegistrationList List"));
    WatchConnectionList().Clear();
}

} // namespace

namespace {

// The connections' clock, read from outside.
struct ClockReader : CDataConnection {
    using CDataConnection::NowSeconds;
};

// "Use GMT Time": the clock a live call is timed by reads as GMT in any zone (the zone given as a
// POSIX rule, so no zone file is needed), and the local clock without the option.
TEST(DataConnectionClockTest, TheLiveClockReadsAsGmtInAnyZone) {
    const char* before = std::getenv("TZ");
    const std::string saved = before != nullptr ? before : "";
    struct Case {
        const char* zone;
        int64_t offset; // seconds east of GMT
    };
    for (const Case& c : {Case{"XYZ-2", 7200}, Case{"ABC+5", -18000}, Case{"UTC0", 0}}) {
        setenv("TZ", c.zone, 1);
        tzset();
        Configuration.SetUseGMTTime(true);
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        const int64_t gmt = ClockReader::NowSeconds();
        EXPECT_NEAR(static_cast<double>(gmt), static_cast<double>(now - c.offset), 1.0) << c.zone;
        Configuration.SetUseGMTTime(false);
        EXPECT_NEAR(static_cast<double>(ClockReader::NowSeconds()), static_cast<double>(now), 1.0)
            << c.zone;
    }
    Configuration.SetUseGMTTime(true);
    if (before != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
