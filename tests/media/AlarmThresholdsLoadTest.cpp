// An alerts-and-alarms file that is missing, unreadable or damaged: the thresholds it could not
// give keep their values, one log line per load, and the file stays as it is until the
// operator saves the "Alerts and Alarms" sheet.
#include "media/AlarmThresholds.h"

#include "tests/kit/BadSettingsFiles.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using testkit::BadSettingsFile;

TEST(AlarmThresholdsLoadTest, BadFilesKeepTheDefaultsAndStayAsTheyAre) {
    testkit::ScopedLogCapture log(LOG_INFO);
    for (const BadSettingsFile& c : testkit::BadIniFiles("Alert Thresholds", "Audio Jitter")) {
        testkit::TempDir dir;
        const fs::path file = dir / "AlertsAlarms.cfg";
        c.Make(file);
        const std::string before = testkit::Fingerprint(file);

        CAlarmThresholds record;
        EXPECT_EQ(record.Load(file.string()), 1) << c.name;
        EXPECT_EQ(record.GetLoadStatus(), c.status) << c.name;
        EXPECT_EQ(log.Count("The alerts and alarms file " + file.string()), 1) << c.name;
        EXPECT_EQ(log.Count(c.problemPart), 1) << c.name;
        EXPECT_EQ(record.GetAlertThreshold(AlarmRow::AudioJitter), c.numberRead ? 7 : 20) << c.name;
        EXPECT_EQ(record.GetAlarmThreshold(AlarmRow::AudioJitter), 40) << c.name;

        EXPECT_FALSE(record.Save(file.string())) << c.name;
        EXPECT_EQ(testkit::Fingerprint(file), before) << c.name;
    }
    EXPECT_EQ(log.Count("The alerts and alarms were not saved: "), 7);
}

TEST(AlarmThresholdsLoadTest, TheSheetsSaveReplacesADamagedFile) {
    testkit::TempDir dir;
    const std::string path = (dir / "AlertsAlarms.cfg").string();
    std::ofstream(path) << "[Alarm Thresholds]\nAudio Jitter=55\nMOS=high\n";
    CAlarmThresholds record;
    record.Load(path);
    ASSERT_EQ(record.GetLoadStatus(), LoadStatus::Malformed);
    EXPECT_EQ(record.GetAlarmThreshold(AlarmRow::AudioJitter), 55);
    EXPECT_EQ(record.GetAlarmThreshold(AlarmRow::MOS), 20) << "keeps its value";

    record.ClearLoadProblem();
    ASSERT_TRUE(record.Save(path));
    CAlarmThresholds reloaded;
    reloaded.Load(path);
    EXPECT_EQ(reloaded.GetLoadStatus(), LoadStatus::Read) << reloaded.GetLoadProblem();
    EXPECT_EQ(reloaded, record);
}

TEST(AlarmThresholdsLoadTest, ACopyTakesTheThresholdsNotTheLoadProblem) {
    testkit::TempDir dir;
    const std::string path = (dir / "AlertsAlarms.cfg").string();
    std::ofstream(path) << "[Alerts And Alarms\n";
    g_AlarmThresholds.Load(path);
    // The sheet edits a copy and copies it back; the global record still guards the file.
    CAlarmThresholds page(g_AlarmThresholds);
    EXPECT_EQ(page.GetLoadStatus(), LoadStatus::Read);
    g_AlarmThresholds.Copy(page);
    EXPECT_FALSE(g_AlarmThresholds.Save(path));
    EXPECT_EQ(testkit::ReadFile(path), "[Alerts And Alarms\n");
    g_AlarmThresholds.ClearLoadProblem();
    EXPECT_TRUE(g_AlarmThresholds.Save(path));
    g_AlarmThresholds.SetDefaults();
}

} // namespace
