// The heads of the RTCP XR Summary, CDR and QoS Compare Summary files in every form, byte for
// byte against the files in tests/data/reports/ (the time of the head masked there as
// "HH:MM:SS MM.DD.YYYY"), written through the real open of each kind.
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "reports/ReportFormat.h"
#include "reports/ReportKinds.h"
#include "reports/ReportManager.h"
#include "tests/kit/TestPaths.h"
#include "tests/reports/ReportTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* kMask = "HH:MM:SS MM.DD.YYYY";

std::string Masked(std::string text) {
    const std::string stamp = testkit::kFixedStamp;
    for (size_t at = text.find(stamp); at != std::string::npos; at = text.find(stamp, at))
        text.replace(at, stamp.size(), kMask);
    return text;
}

class ReportHeadsTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    ManualClock clock;
    CReportManager manager{CReportManager::kLocalMode, clock, dir.Path().string()};
    testkit::ScopedQueueWriter writer;

    void SetUp() override {
        ASSERT_TRUE(writer.Started());
        Configuration.Load(std::string(), 1, dir.Path().string());
        testkit::ResetReportManager(manager, dir.Path());
        manager.Load((dir / "Reports.cfg").string());
        SetMaxFileCount(10000);
        SetCreatedFileCount(0);
    }
    void TearDown() override { SetCreatedFileCount(0); }

    // The head the open of `kind` writes in `format`.
    std::string Head(ReportKind kind, int format) {
        manager.ResetReportFileName(kind);
        manager.SetReportFormat(kind, format);
        manager.QueueOpenReport(kind);
        if (!testkit::DrainActionQueue())
            return "(not drained)";
        const std::string content = testkit::ReadFile(manager.GetReportCurrentFileName(kind));
        manager.QueueCloseReport(kind);
        testkit::DrainActionQueue();
        return content;
    }
};

TEST_F(ReportHeadsTest, HeadsMatchTheirGoldenFiles) {
    struct Case {
        ReportKind kind;
        const char* name;
    };
    const Case kinds[] = {{ReportKind::RtcpXrSummary, "rtcpxr"},
                          {ReportKind::Cdr, "cdr"},
                          {ReportKind::QosCompareSummary, "qoscompare"}};
    const char* forms[] = {"html", "text", "tab"};
    // VANTORA_WRITE_GOLDEN=1 writes the files afresh (to be read before they are committed).
    const bool write = std::getenv("VANTORA_WRITE_GOLDEN") != nullptr;
    for (const Case& c : kinds) {
        for (int format = 0; format < 3; ++format) {
            const std::string head = Masked(Head(c.kind, format));
            const fs::path golden =
                testkit::TestData(std::string("reports/") + c.name + "-head." + forms[format]);
            if (write)
                std::ofstream(golden, std::ios::binary) << head;
            EXPECT_EQ(head, testkit::ReadFile(golden)) << golden;
        }
    }
}

TEST_F(ReportHeadsTest, TextHeadsLineUpTheirColumns) {
    struct Case {
        ReportKind kind;
        size_t width;
        long tabs;
    };
    for (const Case& c : {Case{ReportKind::RtcpXrSummary, 701, 29}, Case{ReportKind::Cdr, 240, 10},
                          Case{ReportKind::QosCompareSummary, 124, 37}}) {
        const std::string text = Head(c.kind, kReportFormatText);
        // Title, "Started:", an empty line, the column line and the rule line, each ending in
        // CR LF.
        std::vector<std::string> lines;
        size_t begin = 0;
        for (size_t at = text.find("\r\n"); at != std::string::npos;
             at = text.find("\r\n", begin)) {
            lines.push_back(text.substr(begin, at - begin));
            begin = at + 2;
        }
        ASSERT_EQ(lines.size(), 5u) << ReportIndex(c.kind);
        EXPECT_EQ(begin, text.size());
        EXPECT_EQ(lines[3].size(), c.width);
        EXPECT_EQ(lines[4].size(), c.width);
        const std::string tab = Head(c.kind, kReportFormatTab);
        EXPECT_EQ(std::count(tab.begin(), tab.end(), '\t'), c.tabs);
        EXPECT_TRUE(tab.ends_with("\n"));
    }
    // The CDR rule runs are shorter than their columns by different amounts.
    const std::string cdr = Head(ReportKind::Cdr, kReportFormatText);
    EXPECT_NE(cdr.find("\r\n---------------       ------------------- "), std::string::npos);
    // The one title that does not fit its column is cut.
    const std::string xr = Head(ReportKind::RtcpXrSummary, kReportFormatText);
    EXPECT_NE(xr.find("Residual Echo Return Loss Minimum Gap Size"), std::string::npos);
}

} // namespace
