// The Rogue Audio and Rogue Video Summary rows and heads in each form.
#include "reports/RogueReportRows.h"
#include "core/Configuration.h"
#include "media/RTP_Media_Channel.h"
#include "reports/ReportFormat.h"
#include "reports/ReportManager.h"
#include "tests/reports/ReportTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

CClock_Time At(int64_t microseconds) {
    CClock_Time time;
    time.SetTime(microseconds);
    return time;
}

class RogueReportRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }
    // A stream of 25 hours, 3 minutes and 4.9 seconds that began 5.25 s past a minute.
    static void Fill(CRTP_Media_Channel& stream) {
        stream.mediaAddress = "192.0.2.1";
        stream.mediaPort = 40000;
        stream.destAddress = "192.0.2.2";
        stream.destPort = 6000;
        stream.codecDescription = "G.711 Ulaw 64k\t<x>";
        stream.packets = 12345;
        stream.lostPackets = 1234;
        stream.startTime = At(1355612405250000);
        stream.lastPacketTime = At(1355612405250000 + 90184900000);
    }
};

TEST_F(RogueReportRowsTest, AudioRowsInEachForm) {
    CRTP_Audio_Media_Channel stream;
    Fill(stream);
    CRogueStreamReportRow row(true);
    row.Fill(stream);
    const auto& f = row.Fields();
    ASSERT_EQ(f.size(), 16u);
    EXPECT_EQ(f[0], "25:03:04");
    EXPECT_EQ(f[1].substr(f[1].size() - 5), "05.25");
    EXPECT_EQ(f[3], "192.0.2.1::40000");
    EXPECT_EQ(f[4], "192.0.2.2::6000");
    EXPECT_EQ(f[6], "12345");
    EXPECT_EQ(f[9], "0.00");
    EXPECT_EQ(f[13], "0"); // no voice quality: R factor 0, MOS 0.000
    EXPECT_EQ(f[14], "0.000");
    EXPECT_EQ(f[15], "1,234");

    const std::string text = row.Line(kReportFormatText);
    EXPECT_EQ(text.size(), 14u * 12 + 2 * 23 + 2);
    EXPECT_NE(text.find("G.711 Ulaw  12345"), std::string::npos);
    const std::string tab = row.Line(kReportFormatTab);
    EXPECT_EQ(std::count(tab.begin(), tab.end(), '\t'), 15);
    EXPECT_NE(tab.find("\tG.711 Ulaw 64k <x>\t"), std::string::npos);
    const std::string html = row.Line(kReportFormatHtml);
    EXPECT_TRUE(html.starts_with("<tr>\r\n"));
    EXPECT_TRUE(html.ends_with("</tr>\r\n"));
    EXPECT_NE(html.find("G.711 Ulaw 64k\t&lt;x&gt;"), std::string::npos);
    EXPECT_NE(html.find("width: 300pt; border-style: none; border-width: medium; padding-left: "
                        "5.4pt; padding-right: 5.4pt; padding-top: 0in; padding-bottom: 0in\" "
                        "vAlign=\"bottom\" width=\"500\""),
              std::string::npos);
    EXPECT_EQ(html.find("#FF0000"), std::string::npos);
}

TEST_F(RogueReportRowsTest, VideoRowsHaveNoRFactorOrMos) {
    CRTP_Video_Media_Channel stream;
    Fill(stream);
    stream.lostPackets = -3;
    CRogueStreamReportRow row(false);
    row.Fill(stream);
    ASSERT_EQ(row.Fields().size(), 14u);
    EXPECT_EQ(row.Fields()[13], "-3");
    EXPECT_EQ(row.Line(kReportFormatText).size(), 12u * 12 + 2 * 23 + 2);
}

TEST_F(RogueReportRowsTest, HeadsInEachForm) {
    const ReportHeaderInfo audio{"3.12.1", "Audio Streams", testkit::kFixedStamp};
    const std::string tab = CRogueStreamReportRow::Header(true, kReportFormatTab, audio);
    EXPECT_EQ(tab, "Duration\tStarted\tStopped\tSource Address\tDest Address\tAudio Format\tAudio "
                   "Packets\tAudio Average Jitter (ms)\tAudio Lowest Jitter (ms)\tAudio Highest "
                   "Jitter (ms)\tAudio Average Interval (ms)\tAudio Lowest Interval (ms)\tAudio "
                   "Highest Interval (ms)\tAudio R Factor\tAudio MOS\tAudio Packets Lost\n");
    const ReportHeaderInfo video{"3.12.1", "Video Streams", testkit::kFixedStamp};
    const std::string videoTab = CRogueStreamReportRow::Header(false, kReportFormatTab, video);
    EXPECT_EQ(std::count(videoTab.begin(), videoTab.end(), '\t'), 13);
    EXPECT_TRUE(videoTab.ends_with("\tVideo Highest Interval (ms)\tVideo Packets Lost\n"));

    const std::string text = CRogueStreamReportRow::Header(true, kReportFormatText, audio);
    EXPECT_TRUE(text.starts_with(std::string("Vantora 3.12.1 Audio Streams  -  Started: ") +
                                 testkit::kFixedStamp + "\r\n\r\n"));
    EXPECT_NE(text.find("Duration    Started     Stopped     Source                 Dest      "
                        "             Audio       Audio"),
              std::string::npos);
    EXPECT_NE(text.find("----------- ----------- ----------- ---------------------- "),
              std::string::npos);
    const std::string html = CRogueStreamReportRow::Header(false, kReportFormatHtml, video);
    EXPECT_NE(html.find("<u>Video Lost Packets</u>"), std::string::npos);
    EXPECT_EQ(html.find("R Factor"), std::string::npos);
    EXPECT_TRUE(html.ends_with("</tr>\r\n"));
}

} // namespace
