// H.460.9 QoS reports in RAS disengages, imported through the whole analyzer as a capture. The
// two messages were built with the tests' PER encoder; tshark's h225/h460 dissector reads them
// (`tshark -r F -V`) as: a disengageRequest 10.0.0.5 -> 10.0.0.1 (requestSeqNum 2, conference
// 80507673-a1b4-0310-1501-266714353203, call reference 16) whose genericData holds four
// items: a qosMonitoringReportData (final, RTP 10.0.0.9:5004, cumulativeNumberOfPacketsLost
// 12, worstJitter 160, meanJitter 80, meanEstimatedEnd2EndDelay 45), a Call Party Category, a
// qosMonitoringExtendedRTPMetrics and a second qosMonitoringReportData (final, RTP
// 10.0.0.9:6004, lost 3, worstJitter 40, meanJitter 20, delay 45); and the disengageConfirm
// back whose first report is the single octet ff ("Malformed Packet: H.460") and whose second
// says RTP 10.0.0.9:5004, lost 7, worstJitter 20, meanJitter 10, delay 45.
#include "core/ViewMessages.h"
#include "h323/H323Call.h"
#include "h323/H323Statistics.h"
#include "shell/Installation.h"
#include "shell/VantoraDoc.h"
#include "tests/capture/FrameBuilder.h"
#include "tests/capture/LinkFrames.h"
#include "tests/h323/H323Messages.h"
#include "tests/kit/LogCapture.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <pcap/pcap.h>

#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kDisengageRequest =
    "3e00010400450050003180507673a1b40310150126671435320300102300028095044000090000400001001b2001"
    "31000a000009138c200a000009138d00202d52000c00a0005040000a0000400001001b200131000a000009138c20"
    "0a000009138d00202d52006300c600634000090000400002001b200131000a000009138c200a000009138d00202d"
    "52006300c600634000090000400001001b200131000a0000091774200a000009177500202d52000300280014";
constexpr std::string_view kDisengageConfirm =
    "4200010c04310240000900004000010001ff4000090000400001001b200131000a000009138c200a000009138d00"
    "202d5200070014000a";

class H4609ReplayTest : public HeadlessRunFixture<::testing::Test> {
protected:
    H4609ReplayTest() : HeadlessRunFixture(LOG_INFO) {}

    void SetUp() override {
        ResetForReplay();
        ASSERT_EQ(InstallAnalysis(), 0);
    }
    void TearDown() override {
        doc.StopAnalyzer(true);
        ClearReplayLists();
    }

    static testkit::TimedFrame RasFrame(std::initializer_list<uint8_t> source,
                                        std::initializer_list<uint8_t> dest, std::string_view hex,
                                        int64_t microseconds) {
        return {testkit::EthernetFrame(testkit::Ipv4Datagram(
                    17, source, dest, testkit::UdpDatagram(1719, 1719, h323test::Hex(hex)))),
                microseconds};
    }
};

TEST_F(H4609ReplayTest, TheReportsOfADisengageStayWithItsCall) {
    const auto path = dir / "h4609.pcap";
    ASSERT_TRUE(testkit::WriteLinkTypeFile(
        path, DLT_EN10MB,
        {RasFrame({10, 0, 0, 5}, {10, 0, 0, 1}, kDisengageRequest, 1700000000000000),
         RasFrame({10, 0, 0, 1}, {10, 0, 0, 5}, kDisengageConfirm, 1700000000100000)}));
    doc.ImportCaptureFile(path.string(), nullptr);
    EXPECT_GE(sink->Count(UM_IMPORT_EOF), 1u);
    doc.StopAnalyzer(false);

    const auto calls = sink->Objects<CH323Call, CVoIPCall>(UM_ADD_CALL);
    ASSERT_EQ(calls.size(), 1u);
    const CH323Call& call = *calls[0];
    EXPECT_EQ(call.disengages, 1);
    ASSERT_EQ(call.rasRecords.size(), 2u);
    const CRAS_Information& endpoint = *call.rasRecords.at(0);
    EXPECT_EQ(endpoint.sourceAddress, "10.0.0.5");
    EXPECT_EQ(endpoint.qosReports, 2);
    ASSERT_EQ(endpoint.qosChannels.size(), 1u);
    EXPECT_EQ(endpoint.qosChannels[0].rtpAddress, "10.0.0.9");
    EXPECT_EQ(endpoint.qosChannels[0].rtpPort, 6004);
    EXPECT_EQ(endpoint.qosChannels[0].packetsLost, 3);
    EXPECT_EQ(endpoint.qosChannels[0].worstJitter, 40);
    EXPECT_EQ(endpoint.qosChannels[0].meanJitter, 20);
    EXPECT_EQ(endpoint.qosChannels[0].meanDelay, 45);
    const CRAS_Information& gatekeeper = *call.rasRecords.at(1);
    EXPECT_EQ(gatekeeper.qosReports, 1);
    ASSERT_EQ(gatekeeper.qosChannels.size(), 1u);
    EXPECT_EQ(gatekeeper.qosChannels[0].rtpPort, 5004);
    EXPECT_EQ(gatekeeper.qosChannels[0].packetsLost, 7);
    EXPECT_EQ(gatekeeper.qosChannels[0].meanJitter, 10);
    // The report tshark finds malformed is a counted fault; the confirm is analysed anyway.
    EXPECT_EQ(H323Statistics().decodeErrors.load(), 1);
    EXPECT_EQ(call.GetStateText(), "Disengaged");
}

} // namespace
