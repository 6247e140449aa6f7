#include "capture/LayerReports.h"

#include "capture/LayerCodes.h"
#include "core/Clock_Time.h"
#include "core/Statistics.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

namespace {

CClock_Time TimeOf(int64_t microseconds) {
    CClock_Time time;
    time.SetTime(microseconds);
    return time;
}

class QuietReports : public ::testing::Test {
protected:
    void SetUp() override {
        SetQuietReportingOverride(1);
        DataQueue().Flush();
    }
    void TearDown() override {
        SetQuietReportingOverride(-1);
        DataQueue().Flush();
    }
};

TEST(LayerCodesTest, AnalyzerNamesNeedTheExactCodeBitsTakeTheThousand) {
    struct Case {
        int code;
        const char* name;
        int bit;
    };
    const Case cases[] = {
        {1000, "Network Driver / Program Interface\n", 0},
        {2000, "Internet Protocol Analyzer\n", 1},
        {3000, "Transmission Control Protocol Analyzer\n", 2},
        {3500, "Unknown Protocol", 2},
        {4000, "User Datagram Protocol Analyzer\n", 32},
        {4001, "Unknown Protocol", 32},
        {5000, "T-Packet Protocol Analyzer\n", 4},
        {6000, "Registration Admission Status Protocol Analyzer\n", 64},
        {7000, "Q.931 / H.225 Call Signalling Protocol Analyzer\n", 8},
        {8000, "H.245 Call Signalling Protocol Analyzer\n", 16},
        {9000, "Real Time Protocol Analyzer\n", 128},
        {10000, "Real Time Control Protocol Analyzer\n", 256},
        {11000, "Internet Control Message Protocol Analyzer\n", 512},
        {12000, "Multipoint Gateway Control Protocol Analyzer\n", 2048},
        {13000, "Session Initiation Protocol Analyzer\n", 1024},
        {14000, "Post Office Protocol 3 Analyzer\n", 0},
        {15000, "Simple Mail Transfer Protocol Analyzer\n", 0},
        {16000, "HTTP Protocol Analyzer\n", 0},
        {17000, "HTTPS Protocol Analyzer\n", 0},
        {20000, "Unknown Protocol", 0},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(GetAnalyzerName(c.code), c.name) << c.code;
        EXPECT_EQ(GetProtocolBit(c.code), c.bit) << c.code;
    }
}

TEST(LayerCodesTest, LayerAndItemStrings) {
    std::string layer, item;
    EXPECT_TRUE(LoadLayerStrings(4001, layer, item));
    EXPECT_EQ(layer, "UDP");
    EXPECT_EQ(item, "Data");
    LoadLayerStrings(5003, layer, item);
    EXPECT_EQ(layer + "/" + item, "TPKT/Complete");
    LoadLayerStrings(13000, layer, item);
    EXPECT_EQ(layer, "SIP  ");
    EXPECT_FALSE(LoadLayerStrings(99001, layer, item));
    EXPECT_EQ(layer, "");
}

TEST(LayerReportsTest, ProgramErrorNamesTheAnalyzer) {
    testkit::ScopedLogCapture log;
    ReportProgramError(LAYER_UDP, kNullObjectError);
    ReportProgramError(3500, "x");
    EXPECT_EQ(log.Occurrences("[Error  ] --> \n\n*** PROGRAM ERROR ***\nUser Datagram Protocol "
                        "Analyzer\nProgram Error 16 - A Packet Entered This Layer With A Null "
                        "Object.\nThe Packet Will Be Ignored.\n"),
              1)
        << log.Text();
    EXPECT_EQ(log.Occurrences("*** PROGRAM ERROR ***\nUnknown Protocolx\n"), 1);
}

TEST(LayerReportsTest, ConnectionReportGolden) {
    const CClock_Time time = TimeOf(1234567);
    const std::string expected = "\n1234567\n" + time.FormatDateTime() +
                                 "\n10.0.0.1:05060::10.0.0.2:01720\nSomething Odd.\n\n";
    EXPECT_EQ(FormatConnectionReport("10.0.0.1", 5060, "10.0.0.2", 1720, time, "Something Odd."),
              expected);
    // Ports print as unsigned 16-bit numbers.
    EXPECT_NE(FormatConnectionReport("a", -1, "b", 70000, time, "x").find("a:65535::b:04464"),
              std::string::npos);
}

TEST(LayerReportsTest, LongReportsAreCut) {
    const std::string text(10000, 'x');
    const std::string report =
        FormatConnectionReport("10.0.0.1", 1, "10.0.0.2", 2, TimeOf(1), text.c_str());
    EXPECT_EQ(report.size(), kMaxReportLength);
}

TEST_F(QuietReports, QuietModeQueuesCrLfTextWithEscape) {
    ReportConnectionEvent(LAYER_UDP, "10.0.0.1", 5060, "10.0.0.2", 5060, TimeOf(5), "A\nB");
    ASSERT_EQ(DataQueue().GetCount(), 1u);
    const auto item = DataQueue().RemoveHead();
    const std::string expected = "\r\n5\r\n" + TimeOf(5).FormatDateTime() +
                                 "\r\n10.0.0.1:05060::10.0.0.2:05060\r\nA\r\nB\r\n\r\n\x1b";
    EXPECT_EQ(*item, expected);
}

TEST_F(QuietReports, DataQueueIsBounded) {
    for (size_t i = 0; i < kDataQueueLimit + 25; ++i)
        ReportConnectionEvent(LAYER_UDP, "10.0.0.1", 1, "10.0.0.2", 2, TimeOf(int64_t(i)), "t");
    EXPECT_EQ(DataQueue().GetCount(), kDataQueueLimit);
    // The oldest made room for the newest.
    const auto first = DataQueue().RemoveHead();
    EXPECT_EQ(first->rfind("\r\n25\r\n", 0), 0u) << *first;
}

TEST(LayerReportsTest, OutsideQuietModeNothingIsQueuedAndWarningsCount) {
    SetQuietReportingOverride(0);
    DataQueue().Flush();
    testkit::ScopedLogCapture log;
    const int64_t warnings = g_TotalWarnings.load();
    ReportConnectionWarning(LAYER_TCP, "10.0.0.1", 1, "10.0.0.2", 2, TimeOf(1), "Warned.");
    ReportConnectionEvent(LAYER_TCP, "10.0.0.1", 1, "10.0.0.2", 2, TimeOf(1), "Not warned.");
    EXPECT_EQ(g_TotalWarnings.load(), warnings + 1);
    EXPECT_EQ(DataQueue().GetCount(), 0u);
    EXPECT_EQ(log.Occurrences("Warned."), 1);
    EXPECT_EQ(log.Occurrences("10.0.0.1:00001::10.0.0.2:00002"), 2);
    SetQuietReportingOverride(-1);
}

} // namespace
