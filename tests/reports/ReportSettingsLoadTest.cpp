// A reports settings file that is missing, unreadable or damaged: the defaults, one log line
// per load, and a file that no save replaces until the operator saves the settings sheet.
#include "reports/ReportManager.h"

#include "tests/kit/BadSettingsFiles.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using testkit::BadSettingsFile;

class ReportSettingsLoadTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    testkit::ScopedLogCapture log{LOG_INFO};
    CReportManager manager{CReportManager::kLocalMode, TimerClock::Steady(), dir.Path().string()};
};

TEST_F(ReportSettingsLoadTest, BadFilesGiveDefaultsOneLineAndStayAsTheyAre) {
    for (const BadSettingsFile& c : testkit::BadIniFiles("Options", "Interval")) {
        testkit::TempDir files;
        const fs::path file = files / "Reports.cfg";
        c.Make(file);
        const std::string before = testkit::Fingerprint(file);
        CReportManager loaded(CReportManager::kLocalMode, TimerClock::Steady(),
                              dir.Path().string());

        EXPECT_EQ(loaded.Load(file.string()), 1) << c.name;
        EXPECT_EQ(loaded.GetLoadStatus(), c.status) << c.name;
        EXPECT_EQ(log.Count("Reports: The reports settings file " + file.string()), 1)
            << c.name << ": one line per load, not per key";
        EXPECT_EQ(log.Count(c.problemPart), 1) << c.name;
        EXPECT_EQ(loaded.GetInterval(), c.numberRead ? 7 : 60) << c.name;
        EXPECT_EQ(loaded.GetVersion(), "3.12.1") << c.name;

        EXPECT_EQ(loaded.Save(file.string()), 0) << c.name;
        EXPECT_EQ(testkit::Fingerprint(file), before) << c.name;
    }
    EXPECT_EQ(log.Count("Reports: The report settings were not saved: "), 7);
}

TEST_F(ReportSettingsLoadTest, TheSheetsSaveReplacesADamagedFile) {
    const std::string path = (dir / "Reports.cfg").string();
    std::ofstream(path) << "[Options]\nInterval=90\n[Formats\n";
    manager.Load(path);
    ASSERT_EQ(manager.GetLoadStatus(), LoadStatus::Malformed);
    EXPECT_EQ(manager.GetInterval(), 90);
    EXPECT_NE(manager.GetLoadProblem().find("line 3 opens a section without closing it"),
              std::string::npos);

    manager.ClearLoadProblem();
    ASSERT_EQ(manager.Save(path), 1);
    CReportManager reloaded(CReportManager::kLocalMode, TimerClock::Steady(), dir.Path().string());
    reloaded.Load(path);
    EXPECT_EQ(reloaded.GetLoadStatus(), LoadStatus::Read) << reloaded.GetLoadProblem();
    EXPECT_EQ(reloaded.GetInterval(), 90);
    EXPECT_NE(testkit::ReadFile(path).find("\n; [Formats\n"), std::string::npos)
        << "the damaged line stays for the operator to see";
}

TEST_F(ReportSettingsLoadTest, AMissingFileIsToldAndWrittenAtTheFirstSave) {
    const std::string path = (dir / "Reports.cfg").string();
    manager.Load(path);
    EXPECT_EQ(manager.GetLoadStatus(), LoadStatus::Missing);
    EXPECT_EQ(log.Count("Reports: The reports settings file " + path +
                        " does not exist; the defaults are used"),
              1);
    ASSERT_EQ(manager.Save(path), 1);
    manager.Load(path);
    EXPECT_EQ(manager.GetLoadStatus(), LoadStatus::Read);
    EXPECT_EQ(manager.GetLoadProblem(), "");
}

} // namespace
