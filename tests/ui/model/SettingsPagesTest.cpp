// The "Logging", "Calls" and "Protocol Filters" pages without their controls: what each loads,
// every refusal in the page's order with its caption and text, and what a page that passes
// stores. A page that refuses stores nothing.
#include "ui/model/SettingsCallPageModel.h"
#include "ui/model/SettingsLogPageModel.h"
#include "ui/model/SettingsProtocolPageModel.h"

#include "core/Configuration.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using CallModel = CSettingsCallPageModel;
using LogModel = CSettingsLogPageModel;

TEST(SettingsLogPageTest, LoadsTheOptionsAndShowsEachConstraint) {
    CConfiguration options;
    options.SetLogFile("/var/log/probe.log");
    options.SetLogLevel(2);
    options.SetResetLogFile(false);
    options.SetDumpStatistics(300500);
    options.SetLogFileConstraint(3);
    options.SetLogFileTimeConstraint(0);
    const LogPageFields fields = LogModel::Load(options);
    EXPECT_EQ(fields, (LogPageFields{"/var/log/probe.log", 2, false, "00:05:00", 3, "00:00:00"}));
    EXPECT_EQ(LogModel::LevelItems()[0], std::string("All (slowest)"));
    EXPECT_EQ(LogModel::LevelItems()[5], std::string("Errors (fastest)"));

    options.SetLogFileSizeConstraint(100);
    options.SetLogFilePeriodConstraint(3600000);
    struct Case {
        int kind;
        LogConstraintView view;
    } cases[] = {
        {0, {}},
        {1, {true, "When file is", "MB in size", "Enter a value in megabytes.", "100"}},
        {2, {true, "Every interval of", "", "Enter an interval in 24 hour format.", "01:00:00"}},
        {3, {true, "At this time", "(Midnight)", "Enter a time in 24 hour format.", "00:00:00"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogModel::ShowConstraint(c.kind, options), c.view) << c.kind;
    options.SetLogFileTimeConstraint(3723000);
    EXPECT_EQ(LogModel::ShowConstraint(3, options).label2, "");
    EXPECT_EQ(LogModel::ShowConstraint(3, options).value, "01:02:03");
}

TEST(SettingsLogPageTest, RefusesInThePagesOrder) {
    const LogPageFields good{"probe.log", 4, true, "00:00:00", 1, "100"};
    struct Case {
        const char* name;
        LogPageFields fields;
        std::optional<SettingsRefusal> refusal;
    } cases[] = {
        {"all good", good, std::nullopt},
        {"no log file, no period",
         {"", 4, true, "", 1, "0"},
         SettingsRefusal{1107, "Missing Log File Name", "The log file name cannot be skipped."}},
        {"no period",
         {"probe.log", 4, true, "", 1, "0"},
         SettingsRefusal{1066, "Missing Frequency",
                         "The statistic dump frequency cannot be skipped."}},
        {"size 0",
         {"probe.log", 4, true, "0", 1, "0"},
         SettingsRefusal{1064, "Log Tab Validation Error",
                         "The file size must be between 1 and 2048"}},
        {"size 2049",
         {"probe.log", 4, true, "0", 1, "2049"},
         SettingsRefusal{1064, "Log Tab Validation Error",
                         "The file size must be between 1 and 2048"}},
        {"size letters",
         {"probe.log", 4, true, "0", 1, "abc"},
         SettingsRefusal{1064, "Log Tab Validation Error",
                         "The file size must be between 1 and 2048"}},
        {"size 2048", {"probe.log", 4, true, "0", 1, "2048"}, std::nullopt},
        {"period unreadable",
         {"probe.log", 4, true, "0", 2, "soon"},
         SettingsRefusal{1064, "Log Tab Validation Error",
                         "The period must be between 00:00:01 and 99:59:59"}},
        {"period a minute", {"probe.log", 4, true, "0", 2, "00:01:00"}, std::nullopt},
        {"time after midnight",
         {"probe.log", 4, true, "0", 3, "24:00:00"},
         SettingsRefusal{1064, "Log Tab Validation Error",
                         "The time must be between 00:00:00 and 23:59:59"}},
        {"time 23:59:59", {"probe.log", 4, true, "0", 3, "23:59:59"}, std::nullopt},
        {"time unreadable is midnight", {"probe.log", 4, true, "0", 3, "noon"}, std::nullopt},
        {"no constraint", {"probe.log", 4, true, "garbage", 0, "x"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogModel::Check(c.fields), c.refusal) << c.name;
}

TEST(SettingsLogPageTest, StoresTheFieldsAndSaysWhatChanged) {
    CConfiguration options;
    options.SetLogFile("probe.log");
    options.SetDumpStatistics(0);
    struct Case {
        LogPageFields fields;
        bool logFileChanged;
        bool dumpChanged;
        bool rollOverChanged;
        int constraint;
        int value; // the stored value of that constraint
    } cases[] = {
        {{"probe.log", 1, false, "00:05:00", 1, "50"}, false, true, true, 1, 50},
        {{"probe.log", 1, false, "00:05:00", 1, "50"}, false, false, false, 1, 50},
        {{"Probe.log", 1, false, "00:05:00", 2, "02:00:00"}, true, false, true, 2, 7200000},
        {{"Probe.log", 5, true, "0", 3, "noon"}, false, true, true, 3, 0},
        {{"Probe.log", 5, true, "unreadable", 0, "1"}, false, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        const LogPageChanges changes = LogModel::Store(c.fields, options);
        EXPECT_EQ(changes.logFileChanged, c.logFileChanged) << c.fields.logFile;
        EXPECT_EQ(changes.dumpChanged, c.dumpChanged) << c.fields.dump;
        EXPECT_EQ(changes.rollOverChanged, c.rollOverChanged) << c.fields.value;
        EXPECT_EQ(options.GetLogFile(), c.fields.logFile);
        EXPECT_EQ(options.GetLogLevel(), c.fields.level);
        EXPECT_EQ(options.GetResetLogFile(), c.fields.reset);
        EXPECT_EQ(options.GetLogFileConstraint(), c.constraint);
        const int stored[] = {0, options.GetLogFileSizeConstraint(),
                              options.GetLogFilePeriodConstraint(),
                              options.GetLogFileTimeConstraint()};
        EXPECT_EQ(stored[c.constraint], c.value) << c.fields.value;
    }
    EXPECT_EQ(options.GetDumpStatistics(), 0);
}

TEST(SettingsLogPageTest, OnlyAnExistingFileThatIsNoLogIsAskedAbout) {
    testkit::TempDir dir;
    std::ofstream(dir / "empty.log");
    std::ofstream(dir / "old.log") << "12/28/2026 07:16:52:123  OVERRIDE  --> ****\n";
    std::ofstream(dir / "notes.txt") << "my notes, not a log\n";
    std::ofstream(dir / "short.txt") << "12/28";
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        const char* name;
        bool may;
    } cases[] = {{"missing.log", true}, {"empty.log", true},  {"old.log", true},
                 {"notes.txt", false},  {"short.txt", false}, {"folder", false}};
    for (const Case& c : cases)
        EXPECT_EQ(LogModel::MayBecomeTheLog((dir / c.name).string()), c.may) << c.name;
    EXPECT_EQ(LogModel::ChangeLogFileQuestion("a.log", "b.log"),
              "Do you want to close the current log file:\na.log\nand open the new log "
              "file:\nb.log\nnow?");
}

TEST(SettingsLogPageTest, ReopeningTheLogWritesBothBanners) {
    testkit::TempDir dir;
    const std::string first = (dir / "first.log").string();
    const std::string second = (dir / "second.log").string();
    ASSERT_TRUE(OpenLogFile(first, true, 4));
    CConfiguration options;
    options.SetLogLevel(2);
    options.SetLogFileConstraint(0);
    LogModel::ReopenLog(second, options);
    LogDebug("after the move");
    CloseLogFile();
    const std::string closing = testkit::ReadFile(first);
    const std::string opening = testkit::ReadFile(second);
    EXPECT_NE(closing.find("*                           Closing Application Log              "
                           "             *"),
              std::string::npos)
        << closing;
    EXPECT_NE(opening.find("*                           Opening Application Log              "
                           "             *"),
              std::string::npos)
        << opening;
    EXPECT_NE(opening.find("V A N T O R A       V e r s i o n       3.12.1"), std::string::npos);
    EXPECT_NE(opening.find("after the move"), std::string::npos) << "level 2 is in force";
    EXPECT_TRUE(LogModel::MayBecomeTheLog(second));
}

TEST(SettingsCallPageTest, LoadsEveryBoxAsADecimal) {
    CConfiguration options;
    options.SetMaxCalls(12345);
    options.SetMaxRegistrations(7);
    options.SetCallStartupTimeout(1);
    options.SetCallIdleTimeoutBoth(2);
    options.SetCallIdleTimeoutEither(3);
    options.SetCallShutdownTimeout(4);
    options.SetDisplayTime(15);
    options.SetCallHistorySize(50);
    EXPECT_EQ(CallModel::Load(options),
              (CallModel::Fields{"12345", "7", "1", "2", "3", "4", "15", "50"}));
}

TEST(SettingsCallPageTest, RefusesEachBoxWithItsTextAndCaption) {
    const CallModel::Fields good{"100", "100", "0", "0", "0", "0", "15", "50"};
    const char* calls = "Calls Tab Validation Error";
    struct Case {
        CallModel::Box box;
        std::string text;
        std::optional<SettingsRefusal> refusal;
    } cases[] = {
        {CallModel::kMaxCalls, "",
         SettingsRefusal{1016, calls, "The maximum calls field may not be skipped."}},
        {CallModel::kMaxCalls, "0",
         SettingsRefusal{1016, calls, "The maximum calls field must be between 1 and 999999."}},
        {CallModel::kMaxCalls, "0000001",
         SettingsRefusal{1016, calls, "The maximum calls field must be between 1 and 999999."}},
        {CallModel::kMaxCalls, "999999", std::nullopt},
        {CallModel::kMaxRegistrations, "",
         SettingsRefusal{1020, calls, "The maximum registrations field may not be skipped."}},
        {CallModel::kMaxRegistrations, "0",
         SettingsRefusal{1020, "Registrations Tab Validation Error",
                         "The maximum registrations field must be between 1 and 50000."}},
        {CallModel::kMaxRegistrations, "1234567",
         SettingsRefusal{1020, calls,
                         "The maximum registrations field must be between 1 and 50000."}},
        {CallModel::kMaxRegistrations, "50001",
         SettingsRefusal{1020, "Registrations Tab Validation Error",
                         "The maximum registrations field must be between 1 and 50000."}},
        {CallModel::kStartupTimeout, "",
         SettingsRefusal{1013, calls, "The start-up timeout may not be skipped."}},
        {CallModel::kStartupTimeout, "3601",
         SettingsRefusal{1013, calls, "The start-up timeout field must be between 0 and 3600."}},
        {CallModel::kStartupTimeout, "3600", std::nullopt},
        {CallModel::kIdleBoth, "",
         SettingsRefusal{1014, calls, "The idle timeout (Both) may not be skipped."}},
        {CallModel::kIdleBoth, "3601",
         SettingsRefusal{1014, calls, "The idle timeout (Both) field must be between 0 and 3600."}},
        {CallModel::kIdleEither, "",
         SettingsRefusal{1018, calls, "The idle timeout (Either) may not be skipped."}},
        {CallModel::kIdleEither, "123456",
         SettingsRefusal{1018, calls,
                         "The idle timeout (Either) field must be between 0 and 3600."}},
        {CallModel::kShutdownTimeout, "",
         SettingsRefusal{1015, calls, "The shutdown timeout may not be skipped."}},
        {CallModel::kShutdownTimeout, "3601",
         SettingsRefusal{1015, calls, "The shutdown timeout field must be between 0 and 3600."}},
        {CallModel::kDisplayTime, "",
         SettingsRefusal{1017, calls, "The display time may not be skipped."}},
        {CallModel::kDisplayTime, "0",
         SettingsRefusal{1017, calls,
                         "The display time must be between 1 (don't linger) and 30 seconds."}},
        {CallModel::kDisplayTime, "31",
         SettingsRefusal{1017, calls,
                         "The display time must be between 1 (don't linger) and 30 seconds."}},
        {CallModel::kCallHistory, "",
         SettingsRefusal{1019, calls, "The call history field may not be skipped."}},
        {CallModel::kCallHistory, "1001",
         SettingsRefusal{1019, calls, "The call history field must be between 1 and 1000."}},
        {CallModel::kCallHistory, "1000", std::nullopt},
    };
    EXPECT_EQ(CallModel::Check(good), std::nullopt);
    for (const Case& c : cases) {
        CallModel::Fields fields = good;
        fields[c.box] = c.text;
        EXPECT_EQ(CallModel::Check(fields), c.refusal) << c.box << " '" << c.text << "'";
    }
    // The first box refused wins.
    CallModel::Fields two = good;
    two[CallModel::kCallHistory] = "";
    two[CallModel::kIdleBoth] = "";
    EXPECT_EQ(CallModel::Check(two)->field, 1014);
}

TEST(SettingsCallPageTest, StoresEveryBox) {
    CConfiguration options;
    CallModel::Store({"77", "88", "10", "20", "30", "40", "5", "60"}, options);
    EXPECT_EQ(options.GetMaxCallsSetting(), 77);
    EXPECT_EQ(options.GetMaxRegistrationsSetting(), 88);
    EXPECT_EQ(options.GetCallStartupTimeout(), 10);
    EXPECT_EQ(options.GetCallIdleTimeoutBoth(), 20);
    EXPECT_EQ(options.GetCallIdleTimeoutEither(), 30);
    EXPECT_EQ(options.GetCallShutdownTimeout(), 40);
    EXPECT_EQ(options.GetDisplayTime(), 5);
    EXPECT_EQ(options.GetCallHistorySize(), 60);
}

TEST(SettingsProtocolPageTest, LoadsAndStoresEveryCombinationAndLogsIt) {
    testkit::ScopedLogCapture log(LOG_DEBUG);
    const auto boxes = CSettingsProtocolPageModel::Boxes();
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].control, 1043);
    EXPECT_STREQ(boxes[3].caption, "Analyze Rogue Audio Streams");
    EXPECT_STREQ(boxes[4].group, "RTP Streams");
    CConfiguration options;
    for (int mask = 0; mask < 32; ++mask) {
        CSettingsProtocolPageModel::Checks checks{};
        for (size_t i = 0; i < checks.size(); ++i)
            checks[i] = (mask >> i) & 1;
        CSettingsProtocolPageModel::Store(checks, options);
        EXPECT_EQ(CSettingsProtocolPageModel::Load(options), checks) << mask;
    }
    EXPECT_EQ(log.Count("Vantora Options : Analyze SIP = "), 32);
    EXPECT_EQ(log.Count("Vantora Options : Analyze SIP = Yes, Analyze H.323 = Yes, Analyze Media "
                        "= Yes, Analyze Rogue Audio = Yes, Analyze Rogue Video = Yes"),
              1);
}

} // namespace
