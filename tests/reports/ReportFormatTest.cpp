// The pieces every report file shares: time stamps, the HTML cell and the trailers.
#include "reports/ReportFormat.h"
#include "tests/reports/ReportTestKit.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

TEST(ReportFormatTest, TimeStampsOfTheClockAndOfAFixedTime) {
    EXPECT_EQ(ReportTimeStamp(testkit::FixedReportTime()), testkit::kFixedStamp);
    EXPECT_EQ(ReportTimeOfDay(testkit::FixedReportTime()), 23 * 3600000 + 60000 + 2000);
    const ReportTime now = ReportTimeNow();
    ASSERT_TRUE(now.valid);
    EXPECT_TRUE(
        std::regex_match(ReportTimeStamp(now), std::regex(R"(\d\d:\d\d:\d\d \d\d\.\d\d\.\d{4})")));
    ReportTime broken;
    broken.valid = false;
    EXPECT_EQ(ReportTimeStamp(broken), "");
}

TEST(ReportFormatTest, TrailersByForm) {
    EXPECT_EQ(ReportTrailer(kReportFormatText, "S"), "\r\nConcluded: S\r\n");
    EXPECT_EQ(ReportTrailer(kReportFormatTab, "S"), "");
    EXPECT_EQ(ReportTrailer(9, "S"), "");
    EXPECT_EQ(ReportTrailer(kReportFormatHtml, "S"),
              "</table>\r\n<p>\r\n<font face=\"Palatino Linotype\" size=\"3\" "
              "color=\"#000080\">Concluded: S<p></font>\r\n</body>\r\n</html>\r\n");
}

TEST(ReportFormatTest, HtmlCellCarriesItsWidthsColourAndValue) {
    const std::string cell = ReportHtmlHeadingCell("Total", 80, 75);
    EXPECT_EQ(cell.rfind("  <td style=\"width: 80pt; border-style: none;", 0), 0u);
    EXPECT_NE(cell.find("vAlign=\"bottom\" width=\"75\" height=\"15\">    <font face="),
              std::string::npos);
    EXPECT_NE(cell.find("COLOR: #808080; FONT-FAMILY: Arial; mso-bidi-font-size: 10.0pt\">\r\n"),
              std::string::npos);
    EXPECT_NE(cell.find("\r\n    <u>Total</u>\r\n"), std::string::npos);
    EXPECT_TRUE(cell.ends_with("    </o:p>\r\n    </span></font>\r\n  </td>\r\n"));
}

TEST(ReportFormatTest, PreambleAndBanner) {
    const std::string html = ReportHtmlPreamble("3.12.1", "Title", "Heading", "S");
    EXPECT_EQ(html.rfind("<html>\r\n<head>\r\n<meta http-equiv=\"Content-Language\" "
                         "content=\"en-us\">\r\n",
                         0),
              0u);
    EXPECT_NE(html.find("<title>Vantora Title - S</title>\r\n<body>\r\n"), std::string::npos);
    EXPECT_NE(html.find(">Vantora Version 3.12.1 Heading<br></font>\r\n"), std::string::npos);
    EXPECT_TRUE(html.ends_with(">Started: S<p></font>\r\n<table>\r\n"));
    EXPECT_EQ(ReportTextBanner("3.12.1", "Audio Streams", "S"),
              "Vantora 3.12.1 Audio Streams  -  Started: S\r\n\r\n");
}

} // namespace
