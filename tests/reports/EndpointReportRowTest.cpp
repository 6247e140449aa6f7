// The Endpoint Summary: its head and rows in each form, and the rows the endpoint list leaves
// through the real "Action Queue" and Queue Writer thread when an endpoint makes room and when
// the program closes.
#include "reports/EndpointReportRow.h"

#include "calls/Endpoint.h"
#include "calls/SipCall.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "reports/ReportFormat.h"
#include "reports/ReportManager.h"
#include "reports/ReportRollupSink.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"
#include "tests/kit/TextParts.h"
#include "tests/reports/ReportTestKit.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using testkit::Split;

namespace fs = std::filesystem;

const ReportHeaderInfo kInfo{"3.12.1", "Endpoint Summary Report", testkit::kFixedStamp};

// The calendar second of a local time of day on 15 December 2012.
int64_t LocalSecond(int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = 112;
    local.tm_mon = 11;
    local.tm_mday = 15;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

TEST(EndpointReportRowTest, HeadInEachForm) {
    EXPECT_EQ(CEndpointReportRow::Header(kReportFormatTab, kInfo),
              "Endpoint ID\tIP Address\tMAC Address\tDescription\tDiscovered\tOnline\tPlaced\t"
              "Received\tSuccessful\tFailed\tRegistered With\n");

    const std::string text = CEndpointReportRow::Header(kReportFormatText, kInfo);
    const std::vector<std::string> lines = Split(text, "\r\n");
    ASSERT_EQ(lines.size(), 6u) << text;
    EXPECT_EQ(lines[0], "Vantora Endpoint Summary Report");
    EXPECT_EQ(lines[1], std::string("Started: ") + testkit::kFixedStamp);
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], std::string("ID") + std::string(29, ' ') + "IP Address      " +
                            "MAC Address  " + "Description" + std::string(20, ' ') +
                            "Discovered  " + "Online            " + "Placed     " + "Received   " +
                            "Successful " + "Failed     " + "Registered With   ");
    EXPECT_EQ(lines[4], std::string(30, '-') + " " + std::string(15, '-') + " " +
                            std::string(12, '-') + " " + std::string(30, '-') + " " +
                            std::string(11, '-') + " " + std::string(17, '-') + " " +
                            std::string(10, '-') + " " + std::string(10, '-') + " " +
                            std::string(10, '-') + " " + std::string(10, '-') + " " +
                            std::string(17, '-') + " ");
    EXPECT_EQ(lines[5], "");

    const std::string html = CEndpointReportRow::Header(kReportFormatHtml, kInfo);
    EXPECT_EQ(html.rfind("<html>\r\n", 0), 0u);
    EXPECT_NE(html.find("<title>Vantora Endpoint Summary Report - "), std::string::npos);
    EXPECT_NE(html.find("Vantora Version 3.12.1 Endpoint Summary Report<br>"), std::string::npos);
    // The heading row: eleven grey underlined cells in a row of their own.
    const std::string cells = html.substr(html.find("<table>\r\n") + 9);
    EXPECT_EQ(cells.rfind("<tr>\r\n", 0), 0u);
    EXPECT_EQ(testkit::CountOf(cells, "<td "), 11);
    EXPECT_EQ(testkit::CountOf(cells, "color=\"#808080\""), 11);
    EXPECT_NE(cells.find("<u>ID</u>"), std::string::npos);
    EXPECT_NE(cells.find("<u>Registered With</u>"), std::string::npos);
    EXPECT_NE(cells.find("width: 450pt;"), std::string::npos);
    EXPECT_TRUE(cells.ends_with("</tr>\r\n"));

    EXPECT_EQ(CEndpointReportRow::Header(7, kInfo), "");
}

class EndpointReportRowsTest : public ::testing::Test {
protected:
    void TearDown() override { Configuration.SetReplayMode(false); }

    // An endpoint whose texts come from the wire: too long for their columns, and holding TABs,
    // line breaks and markup.
    static std::shared_ptr<CEndpoint> WireEndpoint() {
        auto endpoint = std::make_shared<CEndpoint>(LocalSecond(9, 15, 2));
        endpoint->SetID("alice.liddell.of.wonderland.12345"
                        "67");                   // 35 characters
        endpoint->SetAddress("192.168.100.200"); // 15 characters
        endpoint->SetMACAddress("00:1A:2B:3C:4D:5E");
        endpoint->SetDescription("Phone\t<b>&\"x\"</b>\r\nv2");
        endpoint->SetRegisteredWith("registrar.example");
        endpoint->CountPlacedCall();
        endpoint->CountPlacedCall();
        endpoint->CountReceivedCall();
        return endpoint;
    }
};

TEST_F(EndpointReportRowsTest, RowsInEachFormCutAndEscapeTheirValues) {
    const auto endpoint = WireEndpoint();
    CEndpointReportRow row;
    row.Fill(*endpoint, endpoint->GetDiscovered() + 26 * 3600 + 3 * 60);
    EXPECT_EQ(row.Field(4), "09:15:02");
    EXPECT_EQ(row.Field(5), "02:03:00");

    // Fixed-width: the ID keeps one blank after its first 30 characters, the 15-character
    // address one blank, the 17-character MAC address shows 13 and runs into the description.
    EXPECT_EQ(row.Line(kReportFormatText),
              std::string("alice.liddell.of.wonderland.12 ") + "192.168.100.200 " +
                  "00:1A:2B:3C:4" + "Phone <b>&\"x\"</b>  v2" + std::string(10, ' ') +
                  "09:15:02    " + "02:03:00          " + "2          " + "1          " +
                  "0          " + "0          " + "registrar.example " + "\r\n");

    // Tab-separated: eleven fields, ten TABs, none after the last; the description's TAB and
    // line break are blanks.
    const std::string tab = row.Line(kReportFormatTab);
    ASSERT_TRUE(tab.ends_with("\n"));
    const std::vector<std::string> fields = Split(tab.substr(0, tab.size() - 1), "\t");
    ASSERT_EQ(fields.size(), 11u) << tab;
    EXPECT_EQ(fields[0], "alice.liddell.of.wonderland.1234567");
    EXPECT_EQ(fields[3], "Phone <b>&\"x\"</b>  v2");
    EXPECT_EQ(fields[6], "2");
    EXPECT_EQ(fields[7], "1");
    EXPECT_EQ(fields[10], "registrar.example");

    // HTML: a grey row of eleven cells whose texts cannot open or close markup.
    const std::string html = row.Line(kReportFormatHtml);
    EXPECT_EQ(html.rfind("<tr>\r\n", 0), 0u);
    EXPECT_TRUE(html.ends_with("</tr>\r\n"));
    EXPECT_EQ(testkit::CountOf(html, "<td "), 11);
    EXPECT_EQ(testkit::CountOf(html, "color=\"#808080\""), 11);
    EXPECT_NE(html.find("Phone\t&lt;b&gt;&amp;&quot;x&quot;&lt;/b&gt;  v2"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);

    EXPECT_EQ(row.Line(5), "");
}

TEST_F(EndpointReportRowsTest, DiscoveryTimeAndOnlineSpanByCase) {
    struct Case {
        const char* name;
        int64_t discovered;
        int64_t now;
        bool replay;
        const char* discoveredText;
        const char* online;
    };
    const int64_t at = LocalSecond(9, 15, 2);
    const Case cases[] = {
        {"a day is dropped", at, at + 26 * 3600 + 3 * 60, false, "09:15:02", "02:03:00"},
        {"a replay runs", at, at + 3600, true, "09:15:02", "00:00:00"},
        {"no discovery time", 0, at, false, "", "00:00:00"},
        {"discovered later than now", at + 90, at, false, "09:16:32", "00:00:00"},
        {"seconds only", at, at + 59, false, "09:15:02", "00:00:59"},
    };
    for (const Case& c : cases) {
        Configuration.SetReplayMode(c.replay);
        CEndpoint endpoint(c.discovered);
        CEndpointReportRow row;
        row.Fill(endpoint, c.now);
        EXPECT_EQ(row.Field(4), c.discoveredText) << c.name;
        EXPECT_EQ(row.Field(5), c.online) << c.name;
    }
}

TEST_F(EndpointReportRowsTest, WriterRefusesANullEndpointAndStoppedDiskWrites) {
    EXPECT_EQ(g_LocalReports.WriteEndpointReportRow(nullptr), 0);
    const auto endpoint = WireEndpoint();
    DiskWritesStopped.store(true);
    EXPECT_EQ(g_LocalReports.WriteEndpointReportRow(endpoint.get()), 0);
    DiskWritesStopped.store(false);
}

// The endpoint list and the real report files: an endpoint that makes room leaves its row, one
// that serves a call is never pushed out, and the close writes every listed endpoint before the
// trailer.
class EndpointListRowsTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    testkit::ScopedLogCapture log{LOG_TRACE};
    testkit::ScopedQueueWriter writer;
    fs::path file;

    void SetUp() override {
        ASSERT_TRUE(writer.Started());
        Configuration.SetDefaults();
        testkit::ResetReportManager(g_LocalReports, dir.Path());
        InstallReportRows();
        g_LocalReports.SetReportEnabled(ReportKind::EndpointSummary, true);
        g_LocalReports.SetReportFormat(ReportKind::EndpointSummary, kReportFormatText);
        file = dir / "Reports" / "EndpointSummary.txt";
    }
    void TearDown() override {
        testkit::ResetReportManager(g_LocalReports, dir.Path());
        Configuration.SetDefaults();
    }

    static std::shared_ptr<CEndpoint> Endpoint(const std::string& id) {
        auto endpoint = std::make_shared<CEndpoint>(LocalSecond(10, 0, 0));
        endpoint->SetID(id);
        endpoint->SetAddress("192.0.2.7");
        return endpoint;
    }
    // The IDs of the file's rows, in order (the text head and trailer left out).
    std::vector<std::string> RowIds() const {
        std::vector<std::string> ids;
        const std::vector<std::string> lines = Split(testkit::ReadFile(file), "\r\n");
        for (size_t i = 5; i < lines.size(); ++i) {
            if (lines[i].empty() || lines[i].rfind("Concluded: ", 0) == 0)
                continue;
            ids.push_back(lines[i].substr(0, lines[i].find(' ')));
        }
        return ids;
    }
};

TEST_F(EndpointListRowsTest, EndpointsThatMakeRoomAndThoseListedAtTheCloseLeaveTheirRows) {
    Configuration.SetMaxEndpoints(2);
    CEndpointList list;
    CSipCall call;
    g_LocalReports.QueueOpenReport(ReportKind::EndpointSummary);
    ASSERT_TRUE(testkit::DrainActionQueue());

    auto first = Endpoint("first");
    ASSERT_EQ(list.Add("first", first, &call), 1);
    ASSERT_EQ(list.Add("second", Endpoint("second"), nullptr), 1);
    // The oldest serves a call: the newcomer is not listed and nothing is written.
    EXPECT_EQ(list.Add("third", Endpoint("third"), nullptr), 0);
    first->CountPlacedCall();
    first->CallSucceeded(&call);
    // Now idle, it makes room and leaves its row with its values at that moment.
    ASSERT_EQ(list.Add("fourth", Endpoint("fourth"), nullptr), 1);
    ASSERT_TRUE(testkit::DrainActionQueue());
    EXPECT_EQ(RowIds(), std::vector<std::string>{"first"});
    const std::string content = testkit::ReadFile(file);
    EXPECT_NE(content.find("first" + std::string(26, ' ') + "192.0.2.7"), std::string::npos);
    EXPECT_NE(content.find("1          0          1          0"), std::string::npos) << content;

    // The close: every listed endpoint, in key order, before the trailer.
    list.WriteReportRows();
    g_LocalReports.QueueCloseEndpointReport();
    ASSERT_TRUE(testkit::DrainActionQueue());
    EXPECT_EQ(RowIds(), (std::vector<std::string>{"first", "fourth", "second"}));
    const std::string closed = testkit::ReadFile(file);
    EXPECT_LT(closed.find("second "), closed.find("Concluded: "));
    EXPECT_TRUE(testkit::FileEndsWith(file, std::string("\r\n\r\nConcluded: ") +
                                                testkit::kFixedStamp + "\r\n"));
}

TEST_F(EndpointListRowsTest, NothingIsWrittenUnselectedOrWithoutAFile) {
    Configuration.SetMaxEndpoints(1);
    CEndpointList list;
    // Selected but never opened: the rows are dropped and the close writes none.
    ASSERT_EQ(list.Add("a", Endpoint("a"), nullptr), 1);
    ASSERT_EQ(list.Add("b", Endpoint("b"), nullptr), 1);
    list.WriteReportRows();
    ASSERT_TRUE(testkit::DrainActionQueue());
    EXPECT_FALSE(fs::exists(file));

    // Open but no longer selected: an endpoint that makes room leaves no row.
    g_LocalReports.QueueOpenReport(ReportKind::EndpointSummary);
    ASSERT_TRUE(testkit::DrainActionQueue());
    g_LocalReports.SetReportEnabled(ReportKind::EndpointSummary, false);
    ASSERT_EQ(list.Add("c", Endpoint("c"), nullptr), 1);
    ASSERT_TRUE(testkit::DrainActionQueue());
    EXPECT_TRUE(RowIds().empty()) << testkit::ReadFile(file);
}

} // namespace
