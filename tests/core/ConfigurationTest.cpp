#include "core/Configuration.h"

#include "core/IniFile.h"
#include "core/SecretProtection.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override { SetSecretKeyFile((m_keys / "secret.key").string()); }
    void TearDown() override { SetSecretKeyFile(""); }

    std::string Wd() const { return m_dir.Path().string(); }
    fs::path OptionsFile() const { return m_dir / "Vantora.cfg"; }
    void WriteOptions(const std::string& text) { WriteText(OptionsFile(), text); }
    int Load(CConfiguration& options, const std::string& commandLine = "", int instance = 1) {
        return options.Load(commandLine, instance, Wd());
    }

    testkit::TempDir m_dir;
    testkit::TempDir m_keyDir;
    fs::path m_keys = m_keyDir / "keys";
};

TEST_F(ConfigurationTest, StartValuesBeforeAnyLoad) {
    CConfiguration options;
    EXPECT_EQ(options.GetLogFile(), "Vantora.log");
    EXPECT_EQ(options.GetMonitorFile(), "");
    EXPECT_EQ(options.GetApplicationName(), "");
    EXPECT_EQ(options.GetPeerConfigFile(), "");
    EXPECT_EQ(options.GetReportsFile(), "Reports.cfg");
    EXPECT_EQ(options.GetRecordingFilename(), "Vantora_Recording.Vora");
    EXPECT_EQ(options.GetSNTPQueryInterval(), 60);
    EXPECT_EQ(options.GetQOSMeasurementMethod(), 0);
    EXPECT_EQ(options.GetLogLevel(), 4);
    EXPECT_EQ(options.GetPacketFilters(), 1496);
    EXPECT_EQ(options.GetMaxFileCount(), 10000);
    EXPECT_EQ(options.GetMinDiskSpace(), 10000000);
    EXPECT_TRUE(options.AnalyzeSIP());
    EXPECT_FALSE(options.GetDatabaseEnabled());
    EXPECT_EQ(options.GetPacketFilter(), CConfiguration::kDefaultPacketFilter);
    EXPECT_EQ(options.GetOptionsFilePath(), "Vantora.cfg");
    EXPECT_EQ(options.GetCurrentLogFile(), "Vantora.log");
    EXPECT_EQ(options.GetDumpFilesFolder(), "Dump Files");
    EXPECT_FALSE(options.IsCommandLineConfiguration());
}

TEST_F(ConfigurationTest, LoadAndSaveOfAnEmptyFileWritesEveryKeyWithItsDefault) {
    CConfiguration options;
    WriteOptions("");
    ASSERT_EQ(Load(options), 1);
    ASSERT_EQ(options.Save(), 1);
    std::string expected = testkit::ReadFile(testkit::TestData("core/default-options.cfg"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(testkit::ReadFile(OptionsFile()), ReplaceAll(expected, "@WD@", Wd()));
    EXPECT_EQ(CConfiguration::SaveOrder().size(), 144u);
}

TEST_F(ConfigurationTest, MissingFileGivesDefaultsAndTheFirstSaveCreatesIt) {
    CConfiguration options;
    Load(options);
    EXPECT_FALSE(fs::exists(OptionsFile()));
    EXPECT_EQ(options.GetLogFile(), Wd() + "/Vantora.log");
    EXPECT_EQ(options.GetCurrentLogFile(), Wd() + "/Vantora.log");
    EXPECT_EQ(options.GetMonitorFile(), Wd() + "/default.mon");
    EXPECT_EQ(options.GetApplicationName(), "Demonstration");
    EXPECT_EQ(options.GetSNTPQueryInterval(), 0);
    EXPECT_EQ(options.GetRecordingFilename(), "VantoraRecording.Vora");
    EXPECT_EQ(options.GetOptionsFilePath(), Wd() + "/Vantora.cfg");
    EXPECT_EQ(options.GetSection(), "Configuration");
    EXPECT_EQ(options.GetWorkingDirectory(), Wd());
    ASSERT_EQ(options.Save(), 1);
    EXPECT_TRUE(fs::exists(OptionsFile()));
}

TEST_F(ConfigurationTest, ValuesAreReadWithTheirTypes) {
    WriteOptions("[Configuration]\n"
                 "LogLevel=2\n"
                 "Display Time=abc\n"
                 "Maximum Calls=25calls\n"
                 "Analyze SIP=yes\n"
                 "Analyze H.323=1\n"
                 "Analyze Media=True\n"
                 "AutoStart=true\n"
                 "Database Enabled=FALSE\n"
                 "Max File Count=123456789012\n"
                 "Min Disk Space=lots\n"
                 "SNMP Send Community=private\n"
                 "Application Name=" +
                 std::string(300, 'n') + "\nPacket Filter=" + std::string(5000, 'f') + "\n");
    CConfiguration options;
    Load(options);
    EXPECT_EQ(options.GetLogLevel(), 2);
    // A number key without a number falls back to its default (and marks the file damaged).
    EXPECT_EQ(options.GetDisplayTime(), 15);
    EXPECT_EQ(options.GetMaxCalls(), 25);
    EXPECT_FALSE(options.AnalyzeSIP());
    EXPECT_FALSE(options.AnalyzeH323());
    EXPECT_TRUE(options.AnalyzeMedia());
    EXPECT_TRUE(options.GetAutoStart());
    EXPECT_FALSE(options.GetDatabaseEnabled());
    EXPECT_EQ(options.GetMaxFileCount(), 123456789012LL);
    EXPECT_EQ(options.GetMinDiskSpace(), 10000000);
    EXPECT_EQ(options.GetSNMPSendCommunity(), "private");
    EXPECT_EQ(options.GetApplicationName(), std::string(254, 'n'));
    EXPECT_EQ(options.GetPacketFilter(), std::string(4095, 'f'));
    EXPECT_TRUE(options.GetShowSettings()); // missing: its default
}

TEST_F(ConfigurationTest, FileKeysKeepExistingFilesOnly) {
    fs::path elsewhere = m_dir / "elsewhere";
    fs::create_directory(elsewhere);
    WriteText(elsewhere / "my.log", "");
    WriteText(m_dir / "relative.lst", "");
    WriteOptions("[Configuration]\n"
                 "LogFile=" +
                 (elsewhere / "my.log").string() +
                 "\n"
                 "ReportsFile=" +
                 (elsewhere / "missing.cfg").string() +
                 "\n"
                 "Watches File=relative.lst\n"
                 "ColumnsFile=\n");
    CConfiguration options;
    Load(options);
    EXPECT_EQ(options.GetLogFile(), (elsewhere / "my.log").string());
    EXPECT_EQ(options.GetCurrentLogFile(), (elsewhere / "my.log").string());
    EXPECT_EQ(options.GetReportsFile(), Wd() + "/Reports.cfg");
    EXPECT_EQ(options.GetWatchesFile(), "relative.lst");
    EXPECT_EQ(options.GetColumnsFile(), Wd() + "/Columns.cfg");
}

TEST_F(ConfigurationTest, CommandLineChoosesTheFileAndTheFlag) {
    WriteText(m_dir / "site.cfg", "[Configuration]\nLogLevel=1\n");
    WriteText(m_dir / "my-queue.cfg", "[Configuration]\nLogLevel=3\n");
    WriteOptions("[Configuration]\nLogLevel=5\n");
    const struct {
        std::string commandLine;
        std::string file;
        bool flag;
        int level;
    } cases[] = {
        {"", "Vantora.cfg", false, 5},
        {"-q", "Vantora.cfg", true, 5},
        {"-beacon@127.0.0.1:998 2", "Vantora.cfg", true, 5},
        {(m_dir / "site.cfg").string(), "site.cfg", true, 1},
        {"site.cfg", "site.cfg", true, 1},
        {(m_dir / "none.cfg").string(), "Vantora.cfg", false, 5},
        // A path that holds "-q" is a path, not quiet mode.
        {(m_dir / "my-queue.cfg").string(), "my-queue.cfg", true, 3},
    };
    for (const auto& c : cases) {
        CConfiguration options;
        Load(options, c.commandLine);
        EXPECT_EQ(options.GetOptionsFilePath(), (m_dir / c.file).string()) << c.commandLine;
        EXPECT_EQ(options.IsCommandLineConfiguration(), c.flag) << c.commandLine;
        EXPECT_EQ(options.GetLogLevel(), c.level) << c.commandLine;
    }
    CConfiguration options;
    Load(options, "-beacon@127.0.0.1:998 2");
    EXPECT_EQ(options.GetCommandLineOptions().daemonPort, 998);
    EXPECT_EQ(options.GetCommandLineOptions().daemonInstance, 2);
}

TEST_F(ConfigurationTest, LaterInstancesUseTheirOwnSectionAndNames) {
    WriteOptions("[Configuration]\nLogLevel=1\n[Configuration 1]\nLogLevel=3\n");
    CConfiguration options;
    Load(options, "", 2);
    EXPECT_EQ(options.GetSection(), "Configuration 1");
    EXPECT_EQ(options.GetLogLevel(), 3);
    EXPECT_EQ(options.GetOptionsFilePath(), Wd() + "/Vantora.cfg");
    const std::pair<std::string, std::string> names[] = {
        {options.GetLogFile(), "Vantora1.log"},
        {options.GetMonitorFile(), "default1.mon"},
        {options.GetReportsFile(), "Reports1.cfg"},
        {options.GetColumnsFile(), "Columns1.cfg"},
        {options.GetAddressFiltersFile(), "Addresses1.flt"},
        {options.GetAlertsAndAlarmsFile(), "AlertsAlarms1.cfg"},
        {options.GetWatchesFile(), "Watches1.lst"},
        {options.GetStaticPeerAddressesFile(), "PeerAddresses1.lst"},
        {options.GetCallFiltersFile(), "CallFilters1.lst"},
        {options.GetPeerConfigFile(), "Vantora.prs"},
    };
    for (const auto& [got, name] : names)
        EXPECT_EQ(got, Wd() + "/" + name);
    EXPECT_EQ(options.GetRecordingFilename(), "VantoraRecording1.Vora");

    options.SetLogLevel(2);
    ASSERT_EQ(options.Save(), 1);
    CIniFile first(OptionsFile().string());
    first.SetSection("Configuration");
    EXPECT_EQ(first.GetInt("LogLevel", 0), 1) << "the first instance's section is left alone";
    CIniFile second(OptionsFile().string());
    second.SetSection("Configuration 1");
    EXPECT_EQ(second.GetInt("LogLevel", 0), 2);

    CConfiguration third;
    Load(third, "", 3);
    EXPECT_EQ(third.GetSection(), "Configuration 2");
    EXPECT_EQ(third.GetLogFile(), Wd() + "/Vantora2.log");
}

TEST_F(ConfigurationTest, AdapterListIsParsedAndWrittenBack) {
    WriteOptions("[Configuration]\nNetwork Adapter= a ,b,a,12\n");
    CConfiguration options;
    Load(options);
    EXPECT_EQ(options.GetNetworkAdapters(), "a,b");
    EXPECT_EQ(options.GetNetworkAdapterCount(), 2u);
    size_t position = 0;
    EXPECT_EQ(options.GetFirstNetworkAdapter(position), "a");
    EXPECT_EQ(options.GetNextNetworkAdapter(position), "b");
    EXPECT_EQ(options.GetNextNetworkAdapter(position), "");

    EXPECT_FALSE(options.AddNetworkAdapter("a"));
    EXPECT_TRUE(options.AddNetworkAdapter("c"));
    EXPECT_TRUE(options.RemoveNetworkAdapter("a"));
    EXPECT_FALSE(options.RemoveNetworkAdapter("a"));
    ASSERT_EQ(options.Save(), 1);
    CIniFile ini(OptionsFile().string());
    ini.SetSection("Configuration");
    EXPECT_EQ(ini.GetString("Network Adapter", ""), "b,c");

    options.ClearNetworkAdapters();
    EXPECT_EQ(options.GetFirstNetworkAdapter(position), "");
}

TEST_F(ConfigurationTest, EdgeListsKeepEmptyEntriesAndLoseTheTrailingComma) {
    WriteOptions("[Configuration]\nNetwork Edge Public Address=1.2.3.4,,5.6.7.8,\n"
                 "Network Edge Private Address=10.0.0.1\n");
    CConfiguration options;
    Load(options);
    CDirectionList publicList = options.GetNetworkEdgePublicAddresses();
    ASSERT_EQ(publicList.GetCount(), 3u);
    EXPECT_EQ(publicList[0], "1.2.3.4");
    EXPECT_EQ(publicList[1], "");
    EXPECT_EQ(publicList[2], "5.6.7.8");
    EXPECT_EQ(options.GetNetworkEdgePrivateAddresses().GetCount(), 1u);
    // Unchanged, the list stays as the user wrote it.
    ASSERT_EQ(options.Save(), 1);
    CIniFile ini(OptionsFile().string());
    ini.SetSection("Configuration");
    EXPECT_EQ(ini.GetString("Network Edge Public Address", ""), "1.2.3.4,,5.6.7.8,");
    // Changed, it is written joined: the empty entry kept, no comma after the last.
    publicList.AddTail("9.9.9.9");
    options.SetNetworkEdgePublicAddresses(publicList);
    ASSERT_EQ(options.Save(), 1);
    EXPECT_EQ(ini.GetString("Network Edge Public Address", ""), "1.2.3.4,,5.6.7.8,9.9.9.9");
    EXPECT_EQ(ini.GetString("Network Edge Private Address", ""), "10.0.0.1");
}

// The user's options file is written back only where a value changed: each changed key in
// place, everything else (comments, order, unknown keys, spelling, values the program reads
// differently) byte for byte; a value longer than its field is never written.
TEST_F(ConfigurationTest, SaveWritesOnlyWhatChanged) {
    const std::string userFile = "; the site's options\r\n"
                                 "[Configuration]\r\n"
                                 "LogFile=Vantora.log\r\n"
                                 "  LogLevel = 04\r\n"
                                 "# kept for the old probe\r\n"
                                 "Exited Cleanly=TRUE\r\n"
                                 "Network Adapter= lo ,lo\r\n"
                                 "Analyze SIP=yes\r\n"
                                 "Site Key=unknown to us\r\n"
                                 "AutoStart=true\r\n"
                                 "[Other]\r\n"
                                 "X=1\r\n";
    const std::string longName(300, 'n');
    const std::string withLongValue = "[Configuration]\nApplication Name=" + longName +
                                      "\nPacket Filter=" + std::string(5000, 'f') + "\n";
    const struct {
        const char* name;
        std::string before;
        std::function<void(CConfiguration&)> change;
        int saved;
        std::string after; // empty: the same bytes as before
    } cases[] = {
        {"nothing changed", userFile, [](CConfiguration&) {}, 1, ""},
        {"a start and a clean end", userFile,
         [](CConfiguration& options) {
             options.SetExitedCleanly(false);
             ASSERT_EQ(options.Save(), 1);
             options.SetExitedCleanly(true);
         },
         1, ""},
        {"a value set to what it was", userFile,
         [](CConfiguration& options) {
             options.SetLogLevel(4);
             options.SetAutoStart(true);
             options.SetNetworkAdapters("lo");
         },
         1, ""},
        {"one value changed", userFile, [](CConfiguration& options) { options.SetLogLevel(2); }, 1,
         ReplaceAll(userFile, "  LogLevel = 04", "  LogLevel = 2")},
        {"a key the file lacks", userFile,
         [](CConfiguration& options) { options.SetDisplayTime(20); }, 1,
         ReplaceAll(userFile, "AutoStart=true\r\n", "AutoStart=true\r\nDisplay Time=20\r\n")},
        {"over-long values as loaded", withLongValue,
         [](CConfiguration& options) { options.SetExitedCleanly(true); }, 1, ""},
        {"an over-long value set", userFile,
         [longName](CConfiguration& options) {
             options.SetApplicationName(longName);
             options.SetLogLevel(1);
         },
         0, ReplaceAll(userFile, "  LogLevel = 04", "  LogLevel = 1")},
    };
    for (const auto& c : cases) {
        WriteOptions(c.before);
        CConfiguration options;
        Load(options);
        c.change(options);
        EXPECT_EQ(options.Save(), c.saved) << c.name;
        EXPECT_EQ(testkit::ReadFile(OptionsFile()), c.after.empty() ? c.before : c.after) << c.name;
    }

    // What the load cut is said, and the cut value is what the program uses.
    WriteOptions(withLongValue);
    CConfiguration options;
    Load(options);
    EXPECT_EQ(options.GetApplicationName(), std::string(254, 'n'));
    const std::vector<std::string> lines = options.GetLongValueLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "The option \"Application Name\" holds 300 characters, more than the 254 "
                        "it can hold: the first 254 are used, and the options file keeps the "
                        "whole value");
    EXPECT_NE(lines[1].find("\"Packet Filter\" holds 5000 characters, more than the 4095"),
              std::string::npos);
}

TEST_F(ConfigurationTest, KeysThatAreNeverWrittenStayAsTheUserPutThem) {
    WriteOptions("; site notes\n[Configuration]\nMultiple Adapters=true\nSNMP Debug=yes please\n"
                 "Custom Key=kept\n[Other]\nX=1\n");
    CConfiguration options;
    Load(options);
    EXPECT_TRUE(options.GetMultipleAdapterSupport());
    options.SetMultipleAdapterSupport(false);
    ASSERT_EQ(options.Save(), 1);
    std::string text = testkit::ReadFile(OptionsFile());
    EXPECT_NE(text.find("Multiple Adapters=true\n"), std::string::npos);
    EXPECT_NE(text.find("SNMP Debug=yes please\n"), std::string::npos);
    EXPECT_NE(text.find("Custom Key=kept\n"), std::string::npos);
    EXPECT_EQ(text.rfind("; site notes\n", 0), 0u);
    EXPECT_NE(text.find("[Other]\nX=1\n"), std::string::npos);
}

TEST_F(ConfigurationTest, FoldersAreMadeAtLoad) {
    CConfiguration options;
    Load(options);
    const std::pair<std::string, const char*> folders[] = {
        {options.GetTraceFilesFolder(), "Trace Files"},
        {options.GetRecordFilesFolder(), "Record Files"},
        {options.GetDumpFilesFolder(), "Dump Files"},
        {options.GetCaptureFilesFolder(), "Capture Files"},
        {options.GetAudioCaptureFilesFolder(), "Audio Capture Files"},
        {options.GetVideoCaptureFilesFolder(), "Video Capture Files"},
        {options.GetReportsFolder(), "Reports"},
    };
    for (const auto& [path, name] : folders) {
        EXPECT_EQ(path, Wd() + "/" + name + "/");
        EXPECT_TRUE(fs::is_directory(path)) << path;
    }
    EXPECT_EQ(options.GetPeerReportsFolder(), "PeerReports");
    EXPECT_FALSE(fs::exists(m_dir / "PeerReports"));
}

TEST_F(ConfigurationTest, LogOptionsLines) {
    CConfiguration options;
    EXPECT_EQ(options.OptionsLogLines(),
              std::vector<std::string>{
                  "Vantora Options : Analyze SIP = Yes, Analyze H.323 = Yes, Analyze Media = Yes, "
                  "Analyze Rogue Audio = Yes, Analyze Rogue Video = Yes"});
    options.SetMultipleAdapterSupport(true);
    EXPECT_EQ(options.OptionsLogLines().size(), 2u);
    EXPECT_EQ(options.OptionsLogLines()[1], "Multiple Adapter Support - Enabled");

    options.SetMultipleAdapterSupport(false);
    options.SetAnalyzeSIP(false);
    options.SetAnalyzeH323(false);
    options.SetAnalyzeMedia(false);
    options.SetAnalyzeRogueAudio(false);
    options.SetAnalyzeRogueVideo(false);
    EXPECT_EQ(options.OptionsLogLines(),
              std::vector<std::string>{
                  "Vantora Options : Analyze SIP = No, Analyze H.323 = No, Analyze Media = No, "
                  "Analyze Rogue Audio = No, Analyze Rogue Video = No"});
    options.SetSMTPPassword("hunter2");
    for (const std::string& line : options.OptionsLogLines())
        EXPECT_EQ(line.find("hunter2"), std::string::npos);
}

TEST_F(ConfigurationTest, MaxCallsDuringReplay) {
    CConfiguration options;
    options.SetMaxCalls(7);
    EXPECT_EQ(options.GetMaxCalls(), 7);
    options.SetReplayMode(true);
    EXPECT_EQ(options.GetMaxCalls(), CConfiguration::kReplayMaxCalls);
    EXPECT_EQ(options.GetMaxCallsSetting(), 7);
    options.SetReplayMode(false);
    EXPECT_EQ(options.GetMaxCalls(), 7);
}

// The object limits of a live run: a file without them follows as much as a replay does, and a
// limit written in the file is kept as written, the rogue streams following at twice the calls.
TEST_F(ConfigurationTest, ObjectLimitsFitAMonitorAndKeepWhatTheFileSays) {
    struct Case {
        const char* file;
        int calls;
        int registrations;
        int rogueStreams;
        int endpoints;
    };
    const Case cases[] = {
        {"", 10000, 10000, 20000, 1024},
        {"[Configuration]\n", 10000, 10000, 20000, 1024},
        {"[Configuration]\nMaximum Calls=1\nMaximum Registrations=1\n", 1, 1, 2, 1024},
        {"[Configuration]\nMaximum Calls=250\nMax Endpoints=64\n", 250, 10000, 500, 64},
        {"[Configuration]\nMaximum Calls=0\nMaximum Registrations=0\n", 0, 0, 0, 1024},
        {"[Configuration]\nMaximum Calls=50000\nMaximum Registrations=20000\n", 50000, 20000,
         100000, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteOptions(c.file);
        CConfiguration options;
        ASSERT_EQ(Load(options), 1);
        EXPECT_EQ(options.GetMaxCalls(), c.calls);
        EXPECT_EQ(options.GetMaxRegistrations(), c.registrations);
        EXPECT_EQ(options.GetMaxRogueStreams(), c.rogueStreams);
        EXPECT_EQ(options.GetMaxEndpoints(), c.endpoints);
        // Saved and loaded again, the limits stay what they were.
        ASSERT_EQ(options.Save(), 1);
        CConfiguration again;
        ASSERT_EQ(Load(again), 1);
        EXPECT_EQ(again.GetMaxCalls(), c.calls);
        EXPECT_EQ(again.GetMaxRegistrations(), c.registrations);
    }
    EXPECT_EQ(CConfiguration::kDefaultMaxCalls, CConfiguration::kReplayMaxCalls);
}

TEST_F(ConfigurationTest, OutOfRangeLogSettingsFallBackToTheirDefaults) {
    WriteOptions("[Configuration]\nLogFile Contraint=9\nLogFile Size Contraint (mb)=0\n"
                 "LogFile Period Contraint=10\nLogFile Time Contraint=-5\n");
    CConfiguration options;
    Load(options);
    EXPECT_EQ(options.GetLogFileConstraint(), 1);
    EXPECT_EQ(options.GetLogFileSizeConstraint(), 100);
    EXPECT_EQ(options.GetLogFilePeriodConstraint(), 3600000);
    EXPECT_EQ(options.GetLogFileTimeConstraint(), 0);

    WriteOptions("[Configuration]\nLogFile Contraint=3\nLogFile Size Contraint (mb)=2048\n"
                 "LogFile Period Contraint=60000\nLogFile Time Contraint=86399000\n");
    Load(options);
    EXPECT_EQ(options.GetLogFileConstraint(), 3);
    EXPECT_EQ(options.GetLogFileSizeConstraint(), 2048);
    EXPECT_EQ(options.GetLogFilePeriodConstraint(), 60000);
    EXPECT_EQ(options.GetLogFileTimeConstraint(), 86399000);
}

TEST_F(ConfigurationTest, PasswordIsNeverWrittenInClear) {
    CConfiguration options;
    Load(options);
    options.SetSMTPPassword("hunter2");
    options.SetDatabasePassword("db-secret");
    ASSERT_EQ(options.Save(), 1);
    std::string text = testkit::ReadFile(OptionsFile());
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_EQ(text.find("db-secret"), std::string::npos);
    EXPECT_NE(text.find("SMTP Password=vsec1:"), std::string::npos);
    EXPECT_NE(text.find("Database Password=vsec1:"), std::string::npos);
    EXPECT_EQ(fs::status(m_keys / "secret.key").permissions() & fs::perms::all, fs::perms(0600));

    CConfiguration reloaded;
    Load(reloaded);
    EXPECT_EQ(reloaded.GetSMTPPassword(), "hunter2");
    EXPECT_EQ(reloaded.GetDatabasePassword(), "db-secret");
}

// The database has no account of its own: without one in the options it is not configured.
TEST_F(ConfigurationTest, DatabaseAccountComesOnlyFromTheOptions) {
    CConfiguration options;
    Load(options);
    EXPECT_EQ(options.GetDatabaseServer(), "localhost");
    EXPECT_EQ(options.GetDatabasePort(), 3306);
    EXPECT_EQ(options.GetDatabaseUser(), "");
    EXPECT_EQ(options.GetDatabasePassword(), "");
}

TEST_F(ConfigurationTest, PasswordInClearIsReadAndProtectedAtTheNextSave) {
    WriteOptions("[Configuration]\nSMTP Password=old plain\n");
    CConfiguration options;
    Load(options);
    EXPECT_EQ(options.GetSMTPPassword(), "old plain");
    ASSERT_EQ(options.Save(), 1);
    EXPECT_EQ(testkit::ReadFile(OptionsFile()).find("old plain"), std::string::npos);
}

TEST_F(ConfigurationTest, PasswordThatCannotBeOpenedIsKeptUntilReplaced) {
    CConfiguration options;
    Load(options);
    options.SetSMTPPassword("hunter2");
    ASSERT_EQ(options.Save(), 1);
    CIniFile ini(OptionsFile().string());
    ini.SetSection("Configuration");
    std::string sealed = ini.GetString("SMTP Password", "");

    fs::permissions(m_keys / "secret.key", fs::perms(0644)); // refused from now on
    CConfiguration reloaded;
    Load(reloaded);
    EXPECT_EQ(reloaded.GetSMTPPassword(), "");
    EXPECT_EQ(reloaded.Save(), 1);
    EXPECT_EQ(ini.GetString("SMTP Password", ""), sealed);

    // A new password that cannot be protected is not saved, and never in clear.
    reloaded.SetSMTPPassword("new one");
    EXPECT_EQ(reloaded.Save(), 0);
    EXPECT_EQ(testkit::ReadFile(OptionsFile()).find("new one"), std::string::npos);
    EXPECT_EQ(ini.GetString("SMTP Password", ""), sealed);

    reloaded.SetSMTPPassword("");
    EXPECT_EQ(reloaded.Save(), 1);
    EXPECT_EQ(ini.GetString("SMTP Password", "none"), "none") << "cleared on purpose";
}

TEST_F(ConfigurationTest, SaveReportsAFileItCannotWrite) {
    CConfiguration options;
    Load(options);
    fs::create_directory(OptionsFile()); // a folder where the file should be
    EXPECT_EQ(options.Save(), 0);

    CConfiguration other;
    fs::path gone = m_dir / "gone";
    other.Load("", 1, gone.string());
    fs::remove_all(gone);
    EXPECT_EQ(other.Save(), 0);
    EXPECT_FALSE(fs::exists(gone));
}

TEST_F(ConfigurationTest, ValueWithALineBreakIsRefusedAndTheRestSaved) {
    CConfiguration options;
    Load(options);
    options.SetCustomerID("acme\n[Configuration]\nDatabase Enabled=TRUE");
    options.SetLogLevel(1);
    EXPECT_EQ(options.Save(), 0);
    CConfiguration reloaded;
    Load(reloaded);
    EXPECT_EQ(reloaded.GetLogLevel(), 1);
    EXPECT_FALSE(reloaded.GetDatabaseEnabled());
    EXPECT_EQ(reloaded.GetCustomerID(), "");
}

TEST_F(ConfigurationTest, ReadersNeverSeeAHalfChangedText) {
    CConfiguration options;
    const std::string shortText = "public";
    const std::string longText(3000, 'x');
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                std::string value = options.GetSNMPSendCommunity();
                if (value != shortText && value != longText)
                    ++bad;
                int port = options.GetLowPortLimit();
                if (port != 1024 && port != 5000)
                    ++bad;
                options.GetNetworkAdapters();
            }
        });
    }
    for (int i = 0; i < 20000; ++i) {
        options.SetSNMPSendCommunity(i % 2 ? longText : shortText);
        options.SetLowPortLimit(i % 2 ? 5000 : 1024);
        options.SetNetworkAdapters(i % 2 ? "eth0,eth1" : "eth2");
    }
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST_F(ConfigurationTest, KeyTableHasOneRowPerKeyName) {
    std::set<std::string> names;
    for (int key = 0; key < static_cast<int>(CConfiguration::Key::Count); ++key)
        EXPECT_TRUE(
            names.insert(CConfiguration::Info(static_cast<CConfiguration::Key>(key)).name).second);
    EXPECT_EQ(names.size(), 147u);
}

} // namespace
