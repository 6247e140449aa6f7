// The "Preferences", "Endpoints", "Advanced", "QoS" and "Database" pages without their
// controls: what each loads (stored values outside a list's items included), every refusal in
// the page's order with its caption and text, and what a page that passes stores.
#include "ui/model/SettingsAdvancedModel.h"
#include "ui/model/SettingsDatabasePageModel.h"
#include "ui/model/SettingsEndpointsModel.h"
#include "ui/model/SettingsNumberText.h"
#include "ui/model/SettingsPreferencesModel.h"
#include "ui/model/SettingsTelchemyModel.h"

#include "core/Configuration.h"
#include "core/SecretProtection.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Prefs = CSettingsPreferencesModel;
using Endpoints = CSettingsEndpointsModel;
using Advanced = CSettingsAdvancedModel;
using Qos = CSettingsTelchemyModel;
using DatabasePage = CSettingsDatabasePageModel;

TEST(SettingsNumberTextTest, ReadsLeadingDigitsAndHoldsTooLargeValuesAtTheBound) {
    struct Case {
        const char* text;
        int value;
        int64_t value64;
    } cases[] = {
        {"", 0, 0},
        {"abc", 0, 0},
        {"42", 42, 42},
        {"0042x", 42, 42},
        {" 7", 7, 7},
        {"-3", -3, -3},
        {"99999999999", 2147483647, 99999999999},
        {"99999999999999999999999", 2147483647, 9223372036854775807},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadSettingsNumber(c.text), c.value) << c.text;
        EXPECT_EQ(ReadSettingsNumber64(c.text), c.value64) << c.text;
    }
}

TEST(SettingsPreferencesTest, LoadsTheOptionsAndShowsAnUnknownFormatAsNeither) {
    CConfiguration options;
    const Prefs::Fields defaults = Prefs::Load(options, false);
    EXPECT_EQ(defaults.checks, (std::array<bool, 5>{false, true, true, false, false}));
    EXPECT_EQ(defaults.beginning, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(defaults.mediaFormat, Prefs::kRawData);
    EXPECT_EQ(defaults.numbers, (std::array<std::string, 3>{"10", "50", "50"}));

    options.SetAutoStart(true);
    options.SetCaseSensitiveWatchSearches(true);
    options.SetRegistrationsInsertTop(false);
    options.SetErrorsInsertTop(false);
    options.SetCaptureMediaFileSizeLimit(0);
    options.SetRebootStation(true);
    struct Case {
        int stored;
        Prefs::MediaFormat shown;
    } formats[] = {{12, Prefs::kRawData},
                   {34, Prefs::kPacketized},
                   {56, Prefs::kNoFormat},
                   {-7, Prefs::kNoFormat},
                   {99999, Prefs::kNoFormat}};
    for (const Case& c : formats) {
        options.SetCaptureMediaFormat(c.stored);
        EXPECT_EQ(Prefs::Load(options, false).mediaFormat, c.shown) << c.stored;
    }
    const Prefs::Fields fields = Prefs::Load(options, false);
    EXPECT_EQ(fields.checks, (std::array<bool, 5>{true, true, true, false, true}));
    EXPECT_EQ(fields.beginning, (std::array<bool, 4>{true, false, true, false}));
    EXPECT_EQ(fields.numbers[Prefs::kFileSizeLimit], "0");
    EXPECT_FALSE(fields.reboot) << "the reboot box is shown in quiet mode only";
    EXPECT_TRUE(Prefs::Load(options, true).reboot);
}

TEST(SettingsPreferencesTest, RefusesEachNumberWithItsText) {
    const char* caption = "Preferences Tab Validation Error";
    const char* early = "The early packet factor must be greater than 1% and less that 99%.";
    const char* late = "The Late packet factor must be greater than 1% and less that 1000%.";
    struct Case {
        Prefs::Number number;
        std::string text;
        std::optional<SettingsRefusal> refusal;
    } cases[] = {
        {Prefs::kFileSizeLimit, "",
         SettingsRefusal{1177, caption, "The file size limit may not be skipped."}},
        {Prefs::kFileSizeLimit, "0", std::nullopt},
        {Prefs::kFileSizeLimit, "999999999", std::nullopt},
        {Prefs::kEarlyFactor, "",
         SettingsRefusal{1178, caption, "The early packet factor may not be skipped."}},
        {Prefs::kEarlyFactor, "0", SettingsRefusal{1178, caption, early}},
        {Prefs::kEarlyFactor, "1", std::nullopt},
        {Prefs::kEarlyFactor, "99", std::nullopt},
        {Prefs::kEarlyFactor, "100", SettingsRefusal{1178, caption, early}},
        {Prefs::kEarlyFactor, "99999999999999", SettingsRefusal{1178, caption, early}},
        {Prefs::kLateFactor, "",
         SettingsRefusal{1179, caption, "The Late packet factor may not be skipped."}},
        {Prefs::kLateFactor, "0", SettingsRefusal{1179, caption, late}},
        {Prefs::kLateFactor, "1000", std::nullopt},
        {Prefs::kLateFactor, "1001", SettingsRefusal{1179, caption, late}},
    };
    const Prefs::Fields good = Prefs::Load(CConfiguration(), false);
    EXPECT_EQ(Prefs::Check(good), std::nullopt);
    for (const Case& c : cases) {
        Prefs::Fields fields = good;
        fields.numbers[c.number] = c.text;
        EXPECT_EQ(Prefs::Check(fields), c.refusal) << c.number << " '" << c.text << "'";
    }
    // The boxes are taken in their order: the first refused one is named.
    Prefs::Fields two = good;
    two.numbers[Prefs::kLateFactor] = "";
    two.numbers[Prefs::kEarlyFactor] = "0";
    EXPECT_EQ(Prefs::Check(two)->field, 1178);
}

TEST(SettingsPreferencesTest, StoresEveryChoiceAndNoFormatAs56) {
    CConfiguration options;
    Prefs::Fields fields = Prefs::Load(options, false);
    fields.checks = {true, false, false, true, true};
    fields.beginning = {false, true, false, true};
    fields.mediaFormat = Prefs::kNoFormat;
    fields.numbers = {"0", "1", "1000"};
    fields.reboot = true;
    Prefs::Store(fields, options, false);
    EXPECT_TRUE(options.GetAutoStart());
    EXPECT_FALSE(options.GetShowSettings());
    EXPECT_FALSE(options.GetStopAnalyzerOnImportEOF());
    EXPECT_TRUE(options.GetPersistentWatches());
    EXPECT_TRUE(options.GetCaseSensitiveWatchSearches());
    EXPECT_FALSE(options.GetCallsInsertTop());
    EXPECT_TRUE(options.GetRegistrationsInsertTop());
    EXPECT_FALSE(options.GetWatchesInsertTop());
    EXPECT_TRUE(options.GetErrorsInsertTop());
    EXPECT_EQ(options.GetCaptureMediaFormat(), 56);
    EXPECT_EQ(options.GetCaptureMediaFileSizeLimit(), 0);
    EXPECT_EQ(options.GetEarlyPacketFactor(), 1);
    EXPECT_EQ(options.GetLatePacketFactor(), 1000);
    EXPECT_FALSE(options.GetRebootStation()) << "outside quiet mode the option stays as it was";
    Prefs::Store(fields, options, true);
    EXPECT_TRUE(options.GetRebootStation());
    for (const auto& [format, value] : {std::pair{Prefs::kRawData, 12}, {Prefs::kPacketized, 34}}) {
        fields.mediaFormat = format;
        Prefs::Store(fields, options, false);
        EXPECT_EQ(options.GetCaptureMediaFormat(), value);
    }
}

TEST(SettingsEndpointsTest, LoadsTheCountsAndAnUnknownSortAsByTime) {
    CConfiguration options;
    options.SetMaxEndpoints(65536);
    options.SetEPHistorySize(3);
    options.SetTopTalkerCount(64);
    struct Case {
        int stored;
        int shown;
    } sorts[] = {{0, 0}, {1, 1}, {2, 2}, {5, 0}, {-1, 0}};
    for (const Case& c : sorts) {
        options.SetTopTalkerSort(c.stored);
        const Endpoints::Fields fields = Endpoints::Load(options);
        EXPECT_EQ(fields.counts, (std::array<std::string, 3>{"3", "65536", "64"}));
        EXPECT_EQ(fields.sort, c.shown) << c.stored;
    }
    EXPECT_EQ(Endpoints::SortItems()[0], std::string("By Time"));
    EXPECT_EQ(Endpoints::SortItems()[2], std::string("By Bandwidth"));
    // A stored sort of 5 shows "By Time", and applying stores 0.
    options.SetTopTalkerSort(5);
    Endpoints::Store(Endpoints::Load(options), options);
    EXPECT_EQ(options.GetTopTalkerSort(), 0);
}

TEST(SettingsEndpointsTest, RefusesEachCountInThePagesOrder) {
    const char* caption = "Endpoints Tab Validation Error";
    const char* history = "The Endpoint Call History buffer size must be between 1 and 64.";
    const char* maximum = "The maximum number of observed endpoints must be between 1 and 65,536.";
    const char* talkers = "The Top Talker Count size must be between 1 and 64.";
    struct Case {
        std::array<std::string, 3> counts;
        int sort;
        std::optional<SettingsRefusal> refusal;
    } cases[] = {
        {{"64", "65536", "64"}, 2, std::nullopt},
        {{"1", "1", "1"}, 0, std::nullopt},
        {{"0", "100", "10"}, 0, SettingsRefusal{1104, caption, history}},
        {{"65", "100", "10"}, 0, SettingsRefusal{1104, caption, history}},
        {{"", "100", "10"}, 0, SettingsRefusal{1104, caption, history}},
        {{"8", "65537", "10"}, 0, SettingsRefusal{1106, caption, maximum}},
        {{"8", "letters", "10"}, 0, SettingsRefusal{1106, caption, maximum}},
        {{"8", "99999999999999", "10"}, 0, SettingsRefusal{1106, caption, maximum}},
        {{"8", "100", "65"}, 0, SettingsRefusal{1108, caption, talkers}},
        {{"8", "100", "10"},
         Endpoints::kNoSort,
         SettingsRefusal{1180, "Missing Sort", "The Top Talker Sort cannot be skipped."}},
        // The first refused count is named, not a later one.
        {{"0", "0", "0"}, Endpoints::kNoSort, SettingsRefusal{1104, caption, history}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Endpoints::Check({c.counts, c.sort}), c.refusal)
            << c.counts[0] << "/" << c.counts[1] << "/" << c.counts[2] << "/" << c.sort;

    CConfiguration options;
    Endpoints::Store({{"64", "65536", "1"}, 2}, options);
    EXPECT_EQ(options.GetEPHistorySize(), 64);
    EXPECT_EQ(options.GetMaxEndpoints(), 65536);
    EXPECT_EQ(options.GetTopTalkerCount(), 1);
    EXPECT_EQ(options.GetTopTalkerSort(), 2);
}

TEST(SettingsAdvancedTest, LoadsTheOptionsAndAnUnknownModeAsAnalyzeNetwork) {
    CConfiguration options;
    EXPECT_EQ(Advanced::Load(options),
              (Advanced::Fields{"00:00:00", false, 0, "10000", "10000000"}));
    options.SetSessionTime(5400000);
    options.SetRequireEndSession(true);
    options.SetMaxFileCount(999999);
    options.SetMinDiskSpace(99999999999);
    struct Case {
        int stored;
        int shown;
    } modes[] = {{1, 0}, {2, 1}, {3, 2}, {5, 0}, {0, 0}, {-2, 0}};
    for (const Case& c : modes) {
        options.SetSessionMode(c.stored);
        EXPECT_EQ(Advanced::Load(options),
                  (Advanced::Fields{"01:30:00", true, c.shown, "999999", "99999999999"}))
            << c.stored;
    }
    // A stored mode of 5 shows "Analyze Network"; applying stores 1.
    options.SetSessionMode(5);
    Advanced::Store(Advanced::Load(options), options);
    EXPECT_EQ(options.GetSessionMode(), 1);
    EXPECT_EQ(Advanced::ModeItems()[1], std::string("Analyze & Record"));
}

TEST(SettingsAdvancedTest, RefusesInThePagesOrder) {
    const Advanced::Fields good{"00:00:00", false, 0, "10000", "10000000"};
    struct Case {
        const char* name;
        Advanced::Fields fields;
        std::optional<SettingsRefusal> refusal;
    } cases[] = {
        {"all good", good, std::nullopt},
        {"no duration, no files",
         {"", false, 0, "", "10000000"},
         SettingsRefusal{1174, "Missing Time", "The session timer cannot be skipped."}},
        {"unreadable duration", {"soon", false, 0, "1", "1"}, std::nullopt},
        {"no mode",
         {"00:00:00", false, Advanced::kNoMode, "", ""},
         SettingsRefusal{1178, "Missing Time", "The session mode cannot be skipped."}},
        {"no files before no disk",
         {"00:00:00", false, 0, "", ""},
         SettingsRefusal{1177, "Missing Parameter", "The Max File item cannot be skipped."}},
        {"six digits of files", {"00:00:00", false, 0, "999999", "1"}, std::nullopt},
        {"seven digits of files",
         {"00:00:00", false, 0, "1000000", "1"},
         SettingsRefusal{1177, "Missing Parameter", "The Max File must be less than 999,999."}},
        {"no disk",
         {"00:00:00", false, 0, "1", ""},
         SettingsRefusal{1179, "Missing Parameter", "The Min Disk Space item cannot be skipped."}},
        {"eleven digits of disk", {"00:00:00", false, 0, "1", "99999999999"}, std::nullopt},
        {"twelve digits of disk",
         {"00:00:00", false, 0, "1", "100000000000"},
         SettingsRefusal{1179, "Missing Parameter",
                         "The Min Disk Space must be less than 99,999,999,999."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Advanced::Check(c.fields), c.refusal) << c.name;
}

TEST(SettingsAdvancedTest, StoresTheDurationAsMillisecondsAndTheLimitsAs64Bits) {
    struct Case {
        const char* duration;
        int stored;
    } cases[] = {
        {"01:30:00", 5400000},   {"00:90:00", 5400000},   {"100:00:00", 0}, {"1:30", 0},
        {"00:00:10.500", 10500}, {"99:59:59", 359999000}, {"soon", 0},
    };
    CConfiguration options;
    for (const Case& c : cases) {
        Advanced::Store({c.duration, true, 2, "999999", "99999999999"}, options);
        EXPECT_EQ(options.GetSessionTime(), c.stored) << c.duration;
    }
    EXPECT_TRUE(options.GetRequireEndSession());
    EXPECT_EQ(options.GetSessionMode(), 3);
    EXPECT_EQ(options.GetMaxFileCount(), 999999);
    EXPECT_EQ(options.GetMinDiskSpace(), 99999999999);
}

TEST(SettingsTelchemyTest, LoadsTheOptionsAndAnUnknownRegionAsNorthAmerica) {
    CConfiguration options;
    EXPECT_EQ(Qos::Load(options), (Qos::Fields{0, true, {"10", "240", "60", "60", "80", "32"}}));
    EXPECT_EQ(Qos::Regions()[6].caption, std::string("Austrailia"));
    struct Case {
        int stored;
        int shown;
    } regions[] = {{0, 0}, {5, 5}, {6, 6}, {7, 0}, {9, 0}, {-1, 0}};
    for (const Case& c : regions) {
        options.SetTelchemyInternalizationCode(c.stored);
        EXPECT_EQ(Qos::Load(options).region, c.shown) << c.stored;
    }
    for (const auto& [mode, adaptive] : {std::pair{1, false}, {4, true}, {2, false}}) {
        options.SetJitterBufferMode(mode);
        EXPECT_EQ(Qos::Load(options).adaptive, adaptive) << mode;
    }
}

TEST(SettingsTelchemyTest, RefusesEachDelayInThePagesOrder) {
    const char* caption = "QoS Tab Validation Error";
    const char* minimum = "The Jitter Buffer Min must be between 1 and 10000.";
    const char* maximum = "The Jitter Buffer Max must be between Min and 10000.";
    const char* nominal = "The Jitter Buffer Nominal must be between Min and Max.";
    const char* fixed = "The Jitter Buffer Fixed Nominal must be between 1 and 10000.";
    const char* early = "The Jitter Buffer Early Packets must be between 1 and 10000 and Greater "
                        "Than Or Equal To The Nominal.";
    const char* oneWay = "The one way delay estimate must be between 0 and 250.";
    // Min, Max, Nominal, fixed Nominal, Early Packets, one-way delay.
    using Delays = std::array<std::string, Qos::kDelayCount>;
    struct Case {
        Delays delays;
        std::optional<SettingsRefusal> refusal;
    } cases[] = {
        {{"10", "240", "60", "60", "80", "32"}, std::nullopt},
        {{"10000", "10000", "10000", "10000", "10000", "250"}, std::nullopt},
        {{"0", "240", "60", "60", "80", "32"}, SettingsRefusal{1158, caption, minimum}},
        {{"", "240", "60", "60", "80", "32"}, SettingsRefusal{1158, caption, minimum}},
        {{"000010", "240", "60", "60", "80", "32"}, SettingsRefusal{1158, caption, minimum}},
        {{"10001", "20000", "60", "60", "80", "32"}, SettingsRefusal{1158, caption, minimum}},
        {{"50", "49", "50", "60", "80", "32"}, SettingsRefusal{1159, caption, maximum}},
        {{"50", "10001", "50", "60", "80", "32"}, SettingsRefusal{1159, caption, maximum}},
        {{"50", "100", "49", "60", "80", "32"}, SettingsRefusal{1160, caption, nominal}},
        {{"50", "100", "101", "60", "80", "32"}, SettingsRefusal{1160, caption, nominal}},
        {{"50", "100", "50", "", "80", "32"}, SettingsRefusal{1171, caption, fixed}},
        {{"50", "100", "50", "10001", "80", "32"}, SettingsRefusal{1171, caption, fixed}},
        {{"50", "100", "50", "60", "60", "32"}, std::nullopt},
        {{"50", "100", "50", "60", "59", "32"}, SettingsRefusal{1170, caption, early}},
        {{"50", "100", "50", "60", "10001", "32"}, SettingsRefusal{1170, caption, early}},
        {{"50", "100", "50", "60", "80", "0"}, std::nullopt},
        {{"50", "100", "50", "60", "80", "251"}, SettingsRefusal{1177, caption, oneWay}},
        {{"50", "100", "50", "60", "80", "99999999999"}, SettingsRefusal{1177, caption, oneWay}},
    };
    for (const bool adaptive : {true, false}) {
        // The adaptive values are checked whatever the mode.
        for (const Case& c : cases)
            EXPECT_EQ(Qos::Check({3, adaptive, c.delays}), c.refusal)
                << c.delays[0] << "/" << c.delays[1] << "/" << c.delays[2] << "/" << c.delays[3]
                << "/" << c.delays[4] << "/" << c.delays[5] << " adaptive " << adaptive;
    }
    EXPECT_EQ(Qos::Check({Qos::kNoRegion, true, cases[0].delays}),
              (SettingsRefusal{0, caption, "The Internatalization Code must be selected."}));
}

TEST(SettingsTelchemyTest, StoresTheBufferAndNotesAChangedRegion) {
    CConfiguration options;
    Qos::Store({2, false, {"20", "300", "100", "40", "90", "250"}}, options);
    EXPECT_EQ(options.GetTelchemyInternalizationCode(), 2);
    EXPECT_EQ(options.GetJitterBufferMode(), 1);
    EXPECT_EQ(options.GetJitterBufferMinValue(), 20);
    EXPECT_EQ(options.GetJitterBufferMaxValue(), 300);
    EXPECT_EQ(options.GetJitterBufferNominalValue(), 100);
    EXPECT_EQ(options.GetJitterBufferFixedNominalValue(), 40);
    EXPECT_EQ(options.GetJitterBufferMaxPackets(), 90);
    EXPECT_EQ(options.GetConversationalDelayFactor(), 250);
    Qos::Store({2, true, {"20", "300", "100", "40", "90", "0"}}, options);
    EXPECT_EQ(options.GetJitterBufferMode(), 4);

    const std::string note = "The Internationalization Settings Will Take Effect The Next Time "
                             "Vantora Is Started.";
    struct Case {
        int openedWith;
        int chosen;
        bool noted;
    } cases[] = {{0, 0, false}, {0, 3, true}, {6, 6, false}, {9, 0, true}};
    for (const Case& c : cases) {
        const std::optional<SettingsRefusal> said =
            Qos::RestartNote(c.openedWith, {c.chosen, true, {}});
        ASSERT_EQ(said.has_value(), c.noted) << c.openedWith << " to " << c.chosen;
        if (said) {
            EXPECT_EQ(said->text, note);
            EXPECT_EQ(said->caption, "Vantora");
        }
    }
}

TEST(SettingsDatabasePageTest, LoadsChecksAndStoresTheAccount) {
    CConfiguration options;
    EXPECT_EQ(DatabasePage::Load(options),
              (DatabasePage::Fields{false, "localhost", "3306", "", ""}));
    const char* caption = "Database Tab Validation Error";
    const char* range = "The database port must be between 1 and 65535.";
    struct Case {
        const char* server;
        const char* port;
        std::optional<SettingsRefusal> refusal;
    } cases[] = {
        {"localhost", "3306", std::nullopt},
        {"/run/mysqld/mysqld.sock", "1", std::nullopt},
        {"db.example", "65535", std::nullopt},
        {"", "3306", SettingsRefusal{1250, caption, "The database server may not be skipped."}},
        {"localhost", "", SettingsRefusal{1251, caption, "The database port may not be skipped."}},
        {"localhost", "0", SettingsRefusal{1251, caption, range}},
        {"localhost", "65536", SettingsRefusal{1251, caption, range}},
        {"localhost", "000003306", SettingsRefusal{1251, caption, range}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DatabasePage::Check({true, c.server, c.port, "u", "p"}), c.refusal)
            << c.server << ":" << c.port;

    DatabasePage::Store({true, "/tmp/db.sock", "3307", "probe", "s3cret"}, options);
    EXPECT_TRUE(options.GetDatabaseEnabled());
    EXPECT_EQ(options.GetDatabaseServer(), "/tmp/db.sock");
    EXPECT_EQ(options.GetDatabasePort(), 3307);
    EXPECT_EQ(options.GetDatabaseUser(), "probe");
    EXPECT_EQ(options.GetDatabasePassword(), "s3cret");
    EXPECT_EQ(DatabasePage::Load(options).password, "s3cret");
}

// A stored password the key cannot open reads as empty; the page left as it was keeps it in the
// file, as it was, and a password typed in replaces it.
TEST(SettingsDatabasePageTest, APasswordLeftAsItWasIsNotStoredAgain) {
    testkit::TempDir dir;
    SetSecretKeyFile((dir / "secret.key").string());
    const std::string sealed = "vsec1:c2VhbGVkIHVuZGVyIGFub3RoZXIga2V5IG9mIGFub3RoZXIgcHJvYmU=";
    std::ofstream(dir / "Vantora.cfg") << "[Configuration]\nDatabase Password=" << sealed << "\n";
    CConfiguration options;
    options.Load(std::string(), 1, dir.Path().string());
    EXPECT_EQ(options.GetDatabasePassword(), "");
    DatabasePage::Fields fields = DatabasePage::Load(options);
    fields.enabled = true;
    DatabasePage::Store(fields, options);
    options.ClearLoadProblem();
    ASSERT_NE(options.Save(), 0);
    EXPECT_NE(testkit::ReadFile(dir / "Vantora.cfg").find("Database Password=" + sealed),
              std::string::npos)
        << testkit::ReadFile(dir / "Vantora.cfg");

    fields.password = "typed-in-7Qx";
    DatabasePage::Store(fields, options);
    ASSERT_NE(options.Save(), 0);
    const std::string saved = testkit::ReadFile(dir / "Vantora.cfg");
    EXPECT_EQ(saved.find(sealed), std::string::npos);
    EXPECT_EQ(saved.find("typed-in-7Qx"), std::string::npos) << "stored protected";
    EXPECT_NE(saved.find("Database Password=vsec1:"), std::string::npos) << saved;
    SetSecretKeyFile(std::string());
}

} // namespace
