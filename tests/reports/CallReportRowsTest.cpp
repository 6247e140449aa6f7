// The rows of finished calls in the Call, Error, Watch Summary, CDR and RTCP XR Summary
// reports: their columns, widths and colours in each form, texts from the wire kept in their
// place, and the order in which a finished call queues them.
#include "reports/CallReportRows.h"
#include "calls/SipCall.h"
#include "calls/SkinnyCall.h"
#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "h323/H323Call.h"
#include "media/RTCP_Media_Channel.h"
#include "media/RTP_Media_Channel.h"
#include "reports/CDRReportRow.h"
#include "reports/CallSummary.h"
#include "reports/RTCPXRReportRow.h"
#include "reports/ReportFormat.h"
#include "reports/ReportManager.h"
#include "reports/ReportRollupSink.h"
#include "tests/kit/TestPaths.h"
#include "tests/kit/TextParts.h"
#include "tests/reports/ReportTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using testkit::Split;

int Count(const std::string& text, char c) {
    return static_cast<int>(std::count(text.begin(), text.end(), c));
}

CClock_Time At(int64_t seconds) {
    CClock_Time time;
    time.SetTime(seconds * 1000000);
    return time;
}

class CallReportRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        Configuration.SetReplayMode(true);
    }
    void TearDown() override {
        Configuration.SetReplayMode(false);
        unsetenv("TZ");
        tzset();
        DiskWritesStopped.store(false);
    }

    // A SIP call of 25 hours, 3 minutes and 4 seconds whose texts carry markup and breaks.
    static std::shared_ptr<CSipCall> HostileCall() {
        auto call = std::make_shared<CSipCall>();
        call->SetCallID("id\t<b>1</b>");
        call->SetSourceURI("sip:alice@example.com");
        call->SetDestURI("sip:bob@example.com");
        call->SetSourceName("<script>alert('x')</script>\r\nEve & co");
        call->SetSourceIP("192.0.2.1");
        call->SetDestIP("192.0.2.2");
        call->SetStartTimeSeconds(1355612462);
        call->SetAnswerTime(At(1355612464));
        call->SetDisconnectTime(At(1355612464 + 90184), TERMINATOR_DESTINATION);
        call->SetEndTimeSeconds(1355612464 + 90185);
        return call;
    }
};

TEST_F(CallReportRowsTest, CallRowsKeepTheirColumnsInEveryForm) {
    auto call = HostileCall();
    CCallSummary summary;
    summary.Build(call.get());

    const std::string text = CallReportRows::Row(summary, kReportFormatText, "#808080", 1);
    EXPECT_EQ(text.size(), static_cast<size_t>(CallReportRows::kTextRowWidth) + 2);
    EXPECT_TRUE(text.ends_with("\r\n"));
    EXPECT_EQ(text.find_first_of("\t\n"), text.size() - 1);
    // Column 1 is 9 wide: a value is cut at 8 so that a blank follows it.
    EXPECT_EQ(text.substr(0, 9), "25:03:04 ");
    EXPECT_EQ(text.substr(9, 20), "2012-12-15 23:01:02 ");

    const std::string tab = CallReportRows::Row(summary, kReportFormatTab, "#808080", 1);
    EXPECT_EQ(Count(tab, '\t'), 62);
    EXPECT_EQ(Count(tab, '\n'), 1);
    EXPECT_EQ(Split(tab, "\t")[12], "id <b>1</b>");

    const std::string html = CallReportRows::Row(summary, kReportFormatHtml, "#FF0000", 1);
    EXPECT_TRUE(html.starts_with("<tr>\r\n"));
    EXPECT_TRUE(html.ends_with("</tr>\r\n"));
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;  Eve &amp; co"),
              std::string::npos);
    EXPECT_NE(html.find("id\t&lt;b&gt;1&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(html.find("color=\"#FF0000\""), std::string::npos);
    EXPECT_EQ(CallReportRows::Row(summary, 7, "#808080", 1), "");
}

TEST_F(CallReportRowsTest, RowColoursFollowTheError) {
    struct Case {
        bool error;
        int code;
        const char* colour;
    };
    for (const Case& c :
         {Case{false, 0, "#808080"}, Case{true, 9, "#000000"}, Case{true, 17, "#000000"},
          Case{true, 18, "#000000"}, Case{true, 19, "#000000"}, Case{true, 486, "#FF0000"}}) {
        CSipCall call;
        if (c.error)
            call.SetErrorFlag();
        call.SetErrorCode(c.code);
        EXPECT_STREQ(ReportRowColour(call), c.colour) << c.code;
    }
}

TEST_F(CallReportRowsTest, CallHeadsNameTheSixtyTwoColumns) {
    const ReportHeaderInfo info{"3.12.1", "Watch Summary Report", testkit::kFixedStamp};
    const std::string tab = CallReportRows::Header(kReportFormatTab, info);
    EXPECT_EQ(Count(tab, '\t'), 62);
    EXPECT_TRUE(tab.starts_with("Call Duration\tCall Started\tCall Stopped\tPass / Fail\t"));
    EXPECT_TRUE(tab.ends_with("Dest Video RTCP Reported Lost Packets\t\n"));

    const std::string text = CallReportRows::Header(kReportFormatText, info);
    const std::vector<std::string> lines = Split(text, "\n");
    ASSERT_EQ(lines.size(), 8u); // banner, empty line, five heading lines, nothing after
    EXPECT_EQ(lines[0], std::string("Vantora 3.12.1 Watch Summary Report  -  Started: ") +
                            testkit::kFixedStamp + "\r");
    for (size_t i = 2; i < 7; ++i)
        EXPECT_EQ(lines[i].size(), static_cast<size_t>(CallReportRows::kTextRowWidth) + 1) << i;
    EXPECT_TRUE(lines[2].starts_with("Call     Call                Call                Pass"));
    EXPECT_TRUE(lines[3].starts_with("Duration Started             Stopped             Fail"));
    EXPECT_TRUE(lines[6].starts_with("-------- ------------------- "));

    const std::string html = CallReportRows::Header(kReportFormatHtml, info);
    EXPECT_NE(html.find("<title>Vantora Watch Summary Report - 23:01:02 12.15.2012</title>"),
              std::string::npos);
    EXPECT_NE(html.find("<u>Source ID / E.164</u>"), std::string::npos);
    EXPECT_NE(html.find("width: 5000pt"), std::string::npos);
    EXPECT_TRUE(html.ends_with("</tr>\r\n"));
}

TEST_F(CallReportRowsTest, CdrRowsInEachForm) {
    auto call = HostileCall();
    call->SetStateText("A status longer than twenty-one characters");
    call->SetErrorFlag();
    call->SetErrorCode(500);
    CCDRReportRow row;
    row.Fill(*call);
    EXPECT_EQ(row.Field(1), "00:04:09 12.17.2012");
    EXPECT_EQ(row.Field(2), "23:01:02 12.15.2012");
    EXPECT_EQ(row.Field(3), "25:03:04");
    EXPECT_EQ(row.Field(4), "SIP");
    EXPECT_EQ(row.Field(5), "sip:alice@example.com");
    EXPECT_EQ(row.Field(10), "id\t<b>1</b>");

    const std::string text = row.Line(kReportFormatText);
    EXPECT_EQ(text.size(), 240u + 2);
    EXPECT_EQ(text.substr(0, 22), "A status longer than  ");
    const std::string tab = row.Line(kReportFormatTab);
    EXPECT_EQ(Count(tab, '\t'), 10);
    EXPECT_TRUE(tab.ends_with("\tid <b>1</b>\n"));
    const std::string html = row.Line(kReportFormatHtml);
    EXPECT_NE(html.find("<u>A status longer than twenty-one characters</u>"), std::string::npos);
    EXPECT_NE(html.find("color=\"#FF0000\""), std::string::npos);
    EXPECT_TRUE(html.ends_with("</tr>\r\n"));

    CSkinnyCall skinny;
    skinny.SetSourceID("2001");
    skinny.SetDestID("2002");
    skinny.SetCallReference(42);
    row.Fill(skinny);
    EXPECT_EQ(row.Field(4), "Skinny");
    EXPECT_EQ(row.Field(5), "2001");
    EXPECT_EQ(row.Field(7), "2002");
    EXPECT_EQ(row.Field(10), "42");
    EXPECT_NE(row.Line(kReportFormatHtml).find("color=\"#808080\""), std::string::npos);
}

// A VoIP-metrics block body as it comes on the wire.
std::array<uint8_t, 28> XrBlock() {
    std::array<uint8_t, 28> body{};
    body[0] = 64; // loss rate: 25.00 %
    body[1] = 0;  // discard rate
    body[4] = 0x04;
    body[5] = 0xD2; // burst duration 1234 ms
    body[12] = 138; // signal level -118 dB
    body[13] = 127; // noise level unavailable
    body[14] = 0xF6;
    body[16] = 127; // R factor unavailable
    body[17] = 93;
    body[18] = 41;   // MOS-LQ 4.1
    body[19] = 127;  // MOS-CQ unavailable
    body[20] = 0xB3; // enhanced, adaptive, rate 3
    body[26] = 0x03;
    body[27] = 0xE8; // absolute maximum 1000 ms
    return body;
}

TEST_F(CallReportRowsTest, RtcpXrRowsReadTheLastReport) {
    CSipCall call;
    call.SetSourceName("Alice");
    call.SetDestName("Bob");
    CRTCP_Media_Channel channel;
    channel.sourceAddress = "192.0.2.1";
    channel.sourcePort = 7001;
    channel.destAddress = "192.0.2.2";
    channel.destPort = 6001;
    channel.packets = 12345;

    CRTCPXRReportRow row;
    row.Fill(call, channel, CRTCPXRReportRow::kSourceParty, CRTCPXRReportRow::kAudio);
    EXPECT_EQ(row.Line(kReportFormatTab), std::string(29, '\t') + "\n");

    const std::array<uint8_t, 28> body = XrBlock();
    ASSERT_EQ(channel.xr.XRPacketReceived(0, body.size(), body.data(), At(1355612462), 0x11111111,
                                          0x22222222),
              1);
    row.Fill(call, channel, CRTCPXRReportRow::kDestParty, CRTCPXRReportRow::kVideo);
    const std::vector<std::string> expected = {
        "Bob", "Video", "192.0.2.1:7001", "192.0.2.2:6001", "12,345", "11111111", "22222222"};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(row.Field(static_cast<int>(i)), expected[i]) << i;
    EXPECT_EQ(row.Field(8), "25.00");
    EXPECT_EQ(row.Field(9), " 0.00");
    EXPECT_EQ(row.Field(12), "1,234");
    EXPECT_EQ(row.Field(16), "-118");
    EXPECT_EQ(row.Field(17), "(Unavailable)");
    EXPECT_EQ(row.Field(18), "-10");
    EXPECT_EQ(row.Field(20), "Unavailable");
    EXPECT_EQ(row.Field(21), "93");
    EXPECT_EQ(row.Field(22), "4.1");
    EXPECT_EQ(row.Field(23), "Unavailable");
    EXPECT_EQ(row.Field(24), "Enhanced");
    EXPECT_EQ(row.Field(25), "Adaptive");
    EXPECT_EQ(row.Field(26), "3");
    EXPECT_EQ(row.Field(29), "1,000");

    const std::string text = row.Line(kReportFormatText);
    EXPECT_EQ(text.size(), 701u + 2);
    const std::string html = row.Line(kReportFormatHtml);
    EXPECT_TRUE(html.starts_with("<tr>\r\n"));
    EXPECT_TRUE(html.ends_with("</tr>\r\n"));

    EXPECT_EQ(FormatXRLevel(0), "0");
    EXPECT_EQ(FormatXRLevel(126), "126");
    EXPECT_EQ(FormatXRLevel(255), "-1");
    EXPECT_EQ(FormatXRLevel(128), "-128");
}

// The RTCP stream beside a rogue stream: the row names no party but the rogue, its media is the
// stream's class, and the rest reads as a call's row does.
TEST_F(CallReportRowsTest, RtcpXrRowsOfRogueStreams) {
    CRTCP_Media_Channel channel;
    channel.sourceAddress = "192.0.2.1";
    channel.sourcePort = 5201;
    channel.destAddress = "192.0.2.2";
    channel.destPort = 5229;
    channel.packets = 2;
    const auto audio = std::make_shared<CRTP_Audio_Media_Channel>();
    const auto video = std::make_shared<CRTP_Video_Media_Channel>();

    CRTCPXRReportRow row;
    row.Fill(*audio, channel);
    EXPECT_EQ(row.Line(kReportFormatTab), std::string(29, '\t') + "\n");

    const std::array<uint8_t, 28> body = XrBlock();
    ASSERT_EQ(channel.xr.XRPacketReceived(0, body.size(), body.data(), At(1355612462), 0x3C831436,
                                          0xB50CD87C),
              1);
    struct Case {
        const CRTP_Media_Channel* stream;
        const char* media;
    };
    for (const Case& c : {Case{audio.get(), "Audio"}, Case{video.get(), "Video"}}) {
        row.Fill(*c.stream, channel);
        const std::vector<std::string> expected = {
            "Rogue", c.media, "192.0.2.1:5201", "192.0.2.2:5229", "2", "3C831436", "B50CD87C"};
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(row.Field(static_cast<int>(i)), expected[i]) << c.media << " " << i;
        EXPECT_EQ(row.Field(8), "25.00");
        EXPECT_EQ(row.Field(22), "4.1");
        EXPECT_EQ(row.Line(kReportFormatText).size(), 701u + 2);
    }
}

// The rows a finished call queues, read off the "Action Queue" with no Queue Writer serving it.
class RollupRowsTest : public CallReportRowsTest {
protected:
    testkit::TempDir dir;

    void SetUp() override {
        CallReportRowsTest::SetUp();
        g_ActionQueue.Start();
        g_ActionQueue.Flush();
        testkit::ResetReportManager(g_LocalReports, dir.Path());
        for (ReportKind kind :
             {ReportKind::CallSummary, ReportKind::ErrorSummary, ReportKind::WatchSummary,
              ReportKind::Cdr, ReportKind::RtcpXrSummary})
            g_LocalReports.SetReportEnabled(kind, true);
    }
    void TearDown() override {
        g_ActionQueue.Flush();
        testkit::ResetReportManager(g_LocalReports, dir.Path());
        CallReportRowsTest::TearDown();
    }
    // The sub-codes of the line items queued, in queue order.
    static std::vector<int> QueuedLines() {
        std::vector<int> kinds;
        while (auto item = g_ActionQueue.Get(std::chrono::milliseconds(0))) {
            if (item->GetType() == CActionItem::kWriteReportLine)
                kinds.push_back(item->GetSubCode());
        }
        return kinds;
    }
};

TEST_F(RollupRowsTest, AWatchedFailedCallGivesCdrCallWatchAndErrorRowsInThatOrder) {
    CReportRollupSink sink;
    auto call = HostileCall();
    call->SetWatched();
    call->SetErrorFlag();
    sink.WriteReportRows(*call);
    EXPECT_EQ(QueuedLines(), (std::vector<int>{10, 0, 2, 1}));

    // Without the watch and the error: the CDR and Call Summary rows only.
    auto plain = HostileCall();
    sink.WriteReportRows(*plain);
    EXPECT_EQ(QueuedLines(), (std::vector<int>{10, 0}));

    // A kind not selected gets no row; no row at all once disk writes stopped.
    g_LocalReports.SetReportEnabled(ReportKind::Cdr, false);
    sink.WriteReportRows(*plain);
    EXPECT_EQ(QueuedLines(), (std::vector<int>{0}));
    DiskWritesStopped.store(true);
    sink.WriteReportRows(*call);
    EXPECT_TRUE(QueuedLines().empty());
}

TEST_F(RollupRowsTest, ARegistrationWritesNoRow) {
    InstallReportRows();
    auto registration = std::make_shared<CSipCall>();
    registration->SetCallID("register-1");
    registration->UpdateQualityMetrics(1);
    ClearCallRollupSinks();
    EXPECT_TRUE(QueuedLines().empty());
}

} // namespace
