// The Alert and Alarm Summary heads and rows in each form.
#include "reports/AlertReportRows.h"
#include "media/AlertAlarm.h"
#include "reports/ReportFormat.h"
#include "reports/ReportManager.h"
#include "tests/reports/ReportTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(AlertReportRowsTest, HeadsNameTheEightColumns) {
    const ReportHeaderInfo info{"3.12.1", "Alarm Summary Report", testkit::kFixedStamp};
    EXPECT_EQ(CAlertReportRow::Header(true, kReportFormatTab, info),
              "Timestamp\tAlarm\tThreshold\tValue\tUser\tSource Address\tDest. Address\t"
              "Call/Conference ID\n");
    const std::string text = CAlertReportRow::Header(false, kReportFormatText, info);
    EXPECT_TRUE(text.starts_with(std::string("Vantora Alert Summary Report\r\nStarted: ") +
                                 testkit::kFixedStamp + "\r\n\r\nTimestamp                 Alert"));
    EXPECT_NE(text.find("\r\n---------                 -----      "), std::string::npos);
    EXPECT_TRUE(text.ends_with(std::string(18, '-') + std::string(8, ' ') + "\r\n"));
    const std::string html = CAlertReportRow::Header(false, kReportFormatHtml, info);
    EXPECT_NE(html.find("<title>Vantora Alert Summary Report - "), std::string::npos);
    EXPECT_NE(html.find("<u>Destination Address</u>"), std::string::npos);
    EXPECT_NE(html.find("width: 450pt"), std::string::npos);
}

TEST(AlertReportRowsTest, RowsCarryTheRecordInEachForm) {
    CAlertAlarm alert(CAlertAlarm::KIND_ALERT);
    alert.SetText("Jitter <high>\tfor\r\nlong");
    alert.SetThreshold(30);
    alert.SetValue(1234.5);
    alert.SetSourceID("sip:alice@example.com");
    alert.SetSourceAddress("192.0.2.1");
    alert.SetSourcePort(5060);
    alert.SetDestAddress("192.0.2.2");
    alert.SetCallID("abc@192.0.2.1");
    CAlertReportRow row;
    row.Fill(alert);
    EXPECT_EQ(row.Field(2), "30.00");
    EXPECT_EQ(row.Field(3), "1,234.50");
    EXPECT_EQ(row.Field(5), "192.0.2.1:5060");
    EXPECT_EQ(row.Field(6), "192.0.2.2");
    const std::string tab = row.Line(kReportFormatTab);
    EXPECT_EQ(std::count(tab.begin(), tab.end(), '\t'), 7);
    EXPECT_NE(tab.find("\tJitter <high> for  long\t"), std::string::npos);
    EXPECT_EQ(row.Line(kReportFormatText).size(), 192u + 2);
    const std::string html = row.Line(kReportFormatHtml);
    EXPECT_NE(html.find("Jitter &lt;high&gt;"), std::string::npos);
    EXPECT_TRUE(html.starts_with("<tr>\r\n"));
    EXPECT_TRUE(html.ends_with("</tr>\r\n"));
}

} // namespace
