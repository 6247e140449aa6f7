// The graph and meter settings file: what a read takes from the file and what it keeps, the
// file a write leaves, and files that are missing, damaged or hold numbers out of range.
#include "ui/model/GraphSettings.h"

#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A control's values as it copies them in before a read: none of them a default.
CGraphSettings CurrentValues(const std::string& path) {
    CGraphSettings settings;
    settings.SetFileName(path);
    settings.title = "Jitter";
    settings.label = "ms";
    settings.stepSize = 7;
    settings.autoScaling = false;
    settings.lowValue = 5;
    settings.highValue = 55;
    settings.warningLevel = 30;
    settings.errorLevel = 40;
    settings.graphBackColor = 1;
    settings.gridColor = 2;
    settings.lineColor = 3;
    settings.meterBackColor = 4;
    settings.barColor = 5;
    settings.barBackColor = 6;
    settings.warningColor = 7;
    settings.errorColor = 8;
    return settings;
}

TEST(GraphSettingsTest, AFileWithOneKeyGivesTheDefaultsAndKeepsTheTexts) {
    testkit::TempDir dir;
    const std::string path = (dir / "7.grf").string();
    std::ofstream(path) << "[General Settings]\nHigh Value=250.00\n";
    CGraphSettings settings = CurrentValues(path);
    ASSERT_EQ(settings.Read(), 1);
    EXPECT_EQ(settings.title, "Jitter");
    EXPECT_EQ(settings.label, "ms");
    EXPECT_DOUBLE_EQ(settings.highValue, 250.0);
    EXPECT_EQ(settings.stepSize, 2);
    EXPECT_TRUE(settings.autoScaling);
    EXPECT_EQ(settings.lowValue, 0.0);
    EXPECT_EQ(settings.warningLevel, 0.0);
    EXPECT_EQ(settings.errorLevel, 0.0);
    EXPECT_EQ(settings.graphBackColor, 0x000000u);
    EXPECT_EQ(settings.gridColor, 0x008000u);
    EXPECT_EQ(settings.lineColor, 0x80FF80u);
    EXPECT_EQ(settings.meterBackColor, 0x000000u);
    EXPECT_EQ(settings.barColor, 0x80FF80u);
    EXPECT_EQ(settings.barBackColor, 0x006000u);
    EXPECT_EQ(settings.warningColor, 0x00FFFFu);
    EXPECT_EQ(settings.errorColor, 0x0000FFu);
}

TEST(GraphSettingsTest, AMissingFileChangesNothing) {
    testkit::TempDir dir;
    CGraphSettings settings = CurrentValues((dir / "none.grf").string());
    EXPECT_EQ(settings.Read(), 0);
    EXPECT_EQ(settings.stepSize, 7);
    EXPECT_EQ(settings.highValue, 55.0);
}

TEST(GraphSettingsTest, WritesEveryKeyInItsSectionAndOrder) {
    testkit::TempDir dir;
    const std::string path = (dir / "7.mtr").string();
    CGraphSettings settings = CurrentValues(path);
    settings.highValue = 1234.5;
    EXPECT_EQ(settings.Write(), 1);
    EXPECT_EQ(testkit::ReadFile(path), "[General Settings]\nTitle=Jitter\nAuto Scaling=FALSE\n"
                                       "Low Value=5.00\nHigh Value=1234.50\nWarning Level=30.00\n"
                                       "Error Level=40.00\n\n[Graph Settings]\nStep Size=7\n"
                                       "BK Color=1\nGrid Color=2\nLine Color=3\n\n"
                                       "[Meter Settings]\nLabel=ms\nBK Color=4\nBar Color=5\n"
                                       "Bar BK Color=6\nWarning Color=7\nError Color=8\n");
    CGraphSettings again = CurrentValues(path);
    again.title = "other";
    again.highValue = 0;
    ASSERT_EQ(again.Read(), 1);
    EXPECT_EQ(again.title, "Jitter");
    EXPECT_DOUBLE_EQ(again.highValue, 1234.5);
    EXPECT_EQ(again.barBackColor, 6u);
}

TEST(GraphSettingsTest, TheTwoBackgroundKeysAreApart) {
    testkit::TempDir dir;
    const std::string path = (dir / "3.grf").string();
    CGraphSettings settings = CurrentValues(path);
    settings.Write();
    settings.meterBackColor = 0x123456;
    settings.Write();
    CGraphSettings read = CurrentValues(path);
    ASSERT_EQ(read.Read(), 1);
    EXPECT_EQ(read.meterBackColor, 0x123456u);
    EXPECT_EQ(read.graphBackColor, 1u);
}

TEST(GraphSettingsTest, ValuesOfTheFileAsTheyRead) {
    struct Case {
        const char* name;
        const char* general; // the lines of [General Settings]
        const char* graph;   // of [Graph Settings]
        bool autoScaling;
        double low;
        double high;
        int step;
        ChartColor grid;
    } const cases[] = {
        {"true in any case", "Auto Scaling=tRuE\n", "", true, 0, 100, 2, 0x008000},
        {"1 is not true", "Auto Scaling=1\n", "", false, 0, 100, 2, 0x008000},
        {"a word is not true", "Auto Scaling=yes\n", "", false, 0, 100, 2, 0x008000},
        {"no number reads as 0", "High Value=abc\nLow Value=x\n", "", true, 0, 0, 2, 0x008000},
        {"high equal to low is kept", "Low Value=50\nHigh Value=50\n", "", true, 50, 50, 2,
         0x008000},
        {"beyond the page's range", "Low Value=-9e9\nHigh Value=1e300\n", "", true, -5000000,
         5000000, 2, 0x008000},
        {"not a number", "High Value=nan\n", "", true, 0, 0, 2, 0x008000},
        {"a step out of range stays for the control", "", "Step Size=-4\n", true, 0, 100, -4,
         0x008000},
        {"a colour beyond 24 bits", "", "Grid Color=-1\n", true, 0, 100, 2, 0xFFFFFF},
        {"a damaged line", "this is no key\nHigh Value=70\n", "", true, 0, 70, 2, 0x008000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempDir dir;
        const std::string path = (dir / "1.grf").string();
        std::ofstream(path) << "[General Settings]\n"
                            << c.general << "[Graph Settings]\n"
                            << c.graph;
        CGraphSettings settings = CurrentValues(path);
        ASSERT_EQ(settings.Read(), 1);
        EXPECT_EQ(settings.autoScaling, c.autoScaling);
        EXPECT_DOUBLE_EQ(settings.lowValue, c.low);
        EXPECT_DOUBLE_EQ(settings.highValue, c.high);
        EXPECT_EQ(settings.stepSize, c.step);
        EXPECT_EQ(settings.gridColor, c.grid);
    }
}

TEST(GraphSettingsTest, AFileThatIsNoSettingsFileIsRefusedAndSaid) {
    testkit::ScopedLogCapture log(LOG_INFO);
    testkit::TempDir dir;
    const std::string binary = (dir / "2.grf").string();
    std::ofstream(binary, std::ios::binary)
        << std::string("[General Settings]\nHigh\0Value=9\n", 30);
    std::filesystem::create_directory(dir / "3.grf");
    for (const std::string& path : {binary, (dir / "3.grf").string()}) {
        SCOPED_TRACE(path);
        CGraphSettings settings = CurrentValues(path);
        EXPECT_EQ(settings.Read(), 0);
        EXPECT_EQ(settings.highValue, 55.0);
        EXPECT_EQ(settings.stepSize, 7);
    }
    EXPECT_EQ(log.Count("cannot be used"), 2);
}

TEST(GraphSettingsTest, TheFileIsNamedAfterTheControl) {
    EXPECT_EQ(CGraphSettings::PathFor("/work", "%d.grf", 1263), "/work/1263.grf");
    EXPECT_EQ(CGraphSettings::PathFor("/work", "%d.mtr", 5), "/work/5.mtr");
}

} // namespace
