// An options file that is missing, unreadable or damaged: the defaults, one kept line for the
// log, and a file that the start-up's own saves leave exactly as it was.

#include "core/Configuration.h"

#include "core/SecretProtection.h"
#include "tests/kit/BadSettingsFiles.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

using testkit::BadSettingsFile;

class ConfigurationLoadProblemTest : public ::testing::Test {
protected:
    void SetUp() override { SetSecretKeyFile((m_keyDir / "secret.key").string()); }
    void TearDown() override { SetSecretKeyFile(""); }

    // What start-up does with the record: load, clear "Exited Cleanly" and save at once.
    int LoadAndSaveAsStartUp(CConfiguration& options, const fs::path& folder) {
        options.Load("", 1, folder.string());
        options.SetExitedCleanly(false);
        return options.Save();
    }

    testkit::TempDir m_keyDir;
    testkit::ScopedLogCapture m_log{LOG_INFO};
};

TEST_F(ConfigurationLoadProblemTest, BadFilesGiveDefaultsAndAreNeverOverwritten) {
    for (const BadSettingsFile& c : testkit::BadIniFiles("Configuration", "LogLevel")) {
        testkit::TempDir dir;
        const fs::path file = dir / "Vantora.cfg";
        c.Make(file);
        const std::string before = testkit::Fingerprint(file);

        CConfiguration options;
        EXPECT_EQ(LoadAndSaveAsStartUp(options, dir.Path()), 0) << c.name;
        EXPECT_EQ(options.GetLoadStatus(), c.status) << c.name;
        const std::string problem = options.GetLoadProblem();
        EXPECT_EQ(problem.find("The options file " + file.string()), 0u) << problem;
        EXPECT_NE(problem.find(c.problemPart), std::string::npos) << c.name << ": " << problem;
        EXPECT_EQ(options.GetLogLevel(), c.numberRead ? 7 : 4) << c.name;
        EXPECT_EQ(options.GetPacketFilters(), 1496) << c.name;
        EXPECT_EQ(testkit::Fingerprint(file), before) << c.name;
        // A shut-down save is refused the same way.
        options.SetExitedCleanly(true);
        EXPECT_EQ(options.Save(), 0) << c.name;
        EXPECT_EQ(testkit::Fingerprint(file), before) << c.name;
    }
    EXPECT_EQ(m_log.Count("The options were not saved: "), 2 * 7);
}

TEST_F(ConfigurationLoadProblemTest, LoadLogsNothingAndKeepsItsLineForStartUp) {
    testkit::TempDir dir;
    std::ofstream(dir / "Vantora.cfg") << "[Configuration]\nDisplay Time=soon\n";
    CConfiguration options;
    options.Load("", 1, dir.Path().string());
    EXPECT_EQ(m_log.Count("The options file"), 0) << "the log is not open at that point";
    EXPECT_EQ(options.GetDisplayTime(), 15);
    options.LogLoadProblem();
    EXPECT_EQ(m_log.Count("The options file " + (dir / "Vantora.cfg").string() +
                          " is damaged (the key 'Display Time' of [Configuration] holds 'soon', "
                          "which is not a number)"),
              1);
}

TEST_F(ConfigurationLoadProblemTest, TheOperatorsSaveReplacesADamagedFile) {
    testkit::TempDir dir;
    const fs::path file = dir / "Vantora.cfg";
    std::ofstream(file) << "[Configuration]\nLogLevel=2\ngarbage line\n";
    CConfiguration options;
    options.Load("", 1, dir.Path().string());
    ASSERT_EQ(options.GetLoadStatus(), LoadStatus::Malformed);
    EXPECT_EQ(options.GetLogLevel(), 2) << "the sound lines are read";
    ASSERT_EQ(options.Save(), 0);

    // The settings dialog closed with OK.
    options.SetLogLevel(3);
    options.ClearLoadProblem();
    EXPECT_EQ(options.GetLoadProblem(), "");
    ASSERT_EQ(options.Save(), 1);
    CConfiguration reloaded;
    reloaded.Load("", 1, dir.Path().string());
    EXPECT_EQ(reloaded.GetLogLevel(), 3);
}

TEST_F(ConfigurationLoadProblemTest, UnreadableFileStaysEvenAfterTheOperatorsSave) {
    for (const BadSettingsFile& c : testkit::UnreadableSettingsFiles()) {
        testkit::TempDir dir;
        const fs::path file = dir / "Vantora.cfg";
        c.Make(file);
        const std::string before = testkit::Fingerprint(file);
        CConfiguration options;
        options.Load("", 1, dir.Path().string());
        options.ClearLoadProblem();
        EXPECT_EQ(options.Save(), 0) << c.name;
        EXPECT_EQ(testkit::Fingerprint(file), before) << c.name;
    }
}

TEST_F(ConfigurationLoadProblemTest, MissingAndSoundFilesAreSavedAsBefore) {
    testkit::TempDir dir;
    const fs::path file = dir / "Vantora.cfg";
    CConfiguration options;
    ASSERT_EQ(LoadAndSaveAsStartUp(options, dir.Path()), 1);
    EXPECT_EQ(options.GetLoadStatus(), LoadStatus::Missing);
    EXPECT_EQ(options.GetLoadProblem(),
              "The options file " + file.string() + " does not exist; the defaults are used");
    EXPECT_NE(testkit::ReadFile(file).find("Exited Cleanly=FALSE\n"), std::string::npos);

    CConfiguration again;
    ASSERT_EQ(LoadAndSaveAsStartUp(again, dir.Path()), 1);
    EXPECT_EQ(again.GetLoadStatus(), LoadStatus::Read);
    EXPECT_EQ(again.GetLoadProblem(), "");
    EXPECT_EQ(m_log.Count("not saved"), 0);
}

TEST_F(ConfigurationLoadProblemTest, ARecordLoadedFromADamagedFileMaySaveElsewhere) {
    testkit::TempDir dir;
    std::ofstream(dir / "Vantora.cfg") << "[Configuration\n";
    CConfiguration options;
    options.Load("", 1, dir.Path().string());
    ASSERT_EQ(options.GetLoadStatus(), LoadStatus::Malformed);
    // A later load of another, sound folder takes the protection away with the old file.
    testkit::TempDir other;
    options.Load("", 1, other.Path().string());
    EXPECT_EQ(options.Save(), 1);
    EXPECT_EQ(testkit::ReadFile(dir / "Vantora.cfg"), "[Configuration\n");
}

} // namespace
