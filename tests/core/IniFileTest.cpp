#include "core/IniFile.h"

#include "core/IniDocument.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class IniFileTest : public ::testing::Test {
protected:
    CIniFile Ini(const std::string& section = "Options") {
        CIniFile ini(m_path.string());
        ini.SetSection(section);
        return ini;
    }

    testkit::TempDir m_dir;
    fs::path m_path = m_dir / "test.ini";
};

TEST_F(IniFileTest, MissingFileGivesEveryDefault) {
    CIniFile ini = Ini();
    std::string value;
    EXPECT_EQ(ini.GetString("Name", value, "fallback", 255), 0);
    EXPECT_EQ(value, "fallback");
    EXPECT_EQ(ini.GetInt("Count", 17), 17);
    EXPECT_TRUE(ini.GetBool("Flag", true));
    EXPECT_FALSE(ini.GetBool("Flag", false));
    EXPECT_DOUBLE_EQ(ini.GetDouble("Ratio", 2.5), 2.5);
    EXPECT_FALSE(ini.SectionExists("Options"));
    EXPECT_FALSE(fs::exists(m_path));
}

TEST_F(IniFileTest, NamesMatchWithoutRegardToCaseAndBlanksDoNotCount) {
    WriteText(m_path, "[Other]\nName=wrong\n[ OPTIONS ]\n  NAME  =  right value  \n");
    CIniFile ini = Ini("options");
    EXPECT_EQ(ini.GetString("name", "x"), "right value");
}

TEST_F(IniFileTest, FirstSectionAndFirstKeyOfANameWin) {
    WriteText(m_path, "[Options]\nKey=1\nkey=2\n[options]\nKey=3\nOnlyLater=4\n");
    CIniFile ini = Ini();
    EXPECT_EQ(ini.GetInt("Key", 0), 1);
    EXPECT_EQ(ini.GetInt("OnlyLater", -1), -1);
}

TEST_F(IniFileTest, SectionExistsRespectsCase) {
    WriteText(m_path, "[Configuration 1]\nA=1\n");
    CIniFile ini = Ini();
    EXPECT_TRUE(ini.SectionExists("Configuration 1"));
    EXPECT_FALSE(ini.SectionExists("configuration 1"));
    EXPECT_FALSE(ini.SectionExists("Configuration"));
    ini.SetSection("CONFIGURATION 1");
    EXPECT_EQ(ini.GetInt("a", 0), 1); // reads still reach it
}

TEST_F(IniFileTest, GetStringReportsWhetherTheValueDiffersAndCutsToTheBuffer) {
    WriteText(m_path, "[Options]\nSame=default\nOther=something\nEmpty=\nLong=abcdefghij\n");
    CIniFile ini = Ini();
    std::string value;
    EXPECT_EQ(ini.GetString("Same", value, "default", 255), 0);
    EXPECT_EQ(ini.GetString("Other", value, "default", 255), 1);
    EXPECT_EQ(value, "something");
    EXPECT_EQ(ini.GetString("Missing", value, "default", 255), 0);
    EXPECT_EQ(ini.GetString("Empty", value, "default", 255), 0);
    EXPECT_EQ(value, "default");
    ini.GetString("Long", value, "", 5);
    EXPECT_EQ(value, "abcd");
}

TEST_F(IniFileTest, GetBoolIsTrueOnlyForTheWordTrue) {
    const struct {
        const char* stored;
        bool expected;
    } cases[] = {
        {"TRUE", true}, {"True", true}, {"true", true},   {"tRuE", true},    {"1", false},
        {"yes", false}, {"on", false},  {"FALSE", false}, {"truely", false},
    };
    for (const auto& c : cases) {
        WriteText(m_path, std::string("[Options]\nFlag=") + c.stored + "\n");
        EXPECT_EQ(Ini().GetBool("Flag", !c.expected), c.expected) << c.stored;
    }
    WriteText(m_path, "[Options]\nFlag=\n");
    EXPECT_TRUE(Ini().GetBool("Flag", true));
    EXPECT_FALSE(Ini().GetBool("Flag", false));
}

TEST_F(IniFileTest, GetIntTakesTheLeadingDecimalNumber) {
    const struct {
        const char* stored;
        int expected;
    } cases[] = {
        {"42", 42},
        {"42abc", 42},
        {"abc", 0},
        {"-7", -7},
        {"+8", 8},
        {"0x10", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        WriteText(m_path, std::string("[Options]\nNumber=") + c.stored + "\n");
        EXPECT_EQ(Ini().GetInt("Number", 5), c.expected) << c.stored;
    }
    WriteText(m_path, "[Options]\nNumber=\n");
    EXPECT_EQ(Ini().GetInt("Number", 5), 5);
}

TEST_F(IniFileTest, DoublesUseTwoDecimals) {
    CIniFile ini = Ini();
    EXPECT_TRUE(ini.WriteDouble("Ratio", 2.5));
    EXPECT_EQ(ini.GetString("Ratio", ""), "2.50");
    EXPECT_DOUBLE_EQ(ini.GetDouble("Ratio", 0), 2.5);
    // The default goes through the same text, so it is rounded to two decimals too.
    EXPECT_DOUBLE_EQ(ini.GetDouble("Missing", 0.126), 0.13);

    const struct {
        const char* stored;
        double expected;
    } cases[] = {{"3.25x", 3.25}, {"abc", 0}, {"nan", 0}, {"inf", 0}, {"-1.5", -1.5}, {".5", 0.5}};
    for (const auto& c : cases) {
        WriteText(m_path, std::string("[Options]\nRatio=") + c.stored + "\n");
        EXPECT_DOUBLE_EQ(Ini().GetDouble("Ratio", 9), c.expected) << c.stored;
    }
}

TEST_F(IniFileTest, WritersSpellValuesInFixedForms) {
    CIniFile ini = Ini();
    ini.WriteInt("Int", -12);
    ini.WriteInt64("Big", 12345678901234LL);
    ini.WriteBool("Yes", true);
    ini.WriteBool("No", false);
    ini.WriteString("Text", "a b=c");
    EXPECT_EQ(testkit::ReadFile(m_path),
              "[Options]\nInt=-12\nBig=12345678901234\nYes=TRUE\nNo=FALSE\nText=a b=c\n");
}

TEST_F(IniFileTest, WritesReplaceInPlaceAppendToTheSectionAndKeepEverythingElse) {
    WriteText(m_path, "; comment\n[Options]\nA=1\n  b = 2  \n\n[Later]\nC=3\nrubbish line\n");
    CIniFile ini = Ini();
    EXPECT_TRUE(ini.WriteInt("B", 20));
    EXPECT_TRUE(ini.WriteInt("New", 4));
    ini.SetSection("Added");
    EXPECT_TRUE(ini.WriteString("D", "x"));
    // The replaced line keeps its own spelling up to the value: indentation, letter case, blanks.
    EXPECT_EQ(testkit::ReadFile(m_path), "; comment\n[Options]\nA=1\n  b = 20\nNew=4\n\n[Later]\n"
                                         "C=3\nrubbish line\n\n[Added]\nD=x\n");
}

TEST_F(IniFileTest, WindowsLineEndsAreKept) {
    WriteText(m_path, "[Options]\r\nA=1\r\n");
    CIniFile ini = Ini();
    EXPECT_EQ(ini.GetInt("A", 0), 1);
    ini.WriteInt("B", 2);
    EXPECT_EQ(testkit::ReadFile(m_path), "[Options]\r\nA=1\r\nB=2\r\n");
}

TEST_F(IniFileTest, DamagedLinesAreSkipped) {
    using namespace std::string_literals;
    WriteText(m_path, "[Options]\n=novalue\n\x01\xff garbage\nGood=1\n[Broken\nLost=2\n"
                      "[Options2]\nX=3\n\0\0\n"s);
    CIniFile ini = Ini();
    EXPECT_EQ(ini.GetInt("Good", 0), 1);
    EXPECT_EQ(ini.GetInt("Lost", -1), -1); // under a header without its bracket
    ini.SetSection("Options2");
    EXPECT_EQ(ini.GetInt("X", 0), 3);
}

TEST_F(IniFileTest, RefusesValuesThatWouldNotReadBackAsOneEntry) {
    WriteText(m_path, "[Options]\nA=1\n");
    CIniFile ini = Ini();
    EXPECT_FALSE(ini.WriteString("A", "2\n[Injected]\nB=3"));
    EXPECT_FALSE(ini.WriteString("A=B", "1"));
    EXPECT_FALSE(ini.WriteString("", "1"));
    ini.SetSection("Bad]Section");
    EXPECT_FALSE(ini.WriteString("A", "1"));
    EXPECT_EQ(testkit::ReadFile(m_path), "[Options]\nA=1\n");
}

TEST_F(IniFileTest, FailedWriteLeavesTheOldFileWhole) {
    const std::string original = "[Options]\nA=1\n";
    WriteText(m_path, original);
    CIniFile ini = Ini();
    ini.Open();
    ini.WriteString("Big", std::string(8192, 'x'));

    // Files may not grow past 100 bytes while the write runs.
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &limited);
    bool flushed = ini.Flush();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(flushed);
    EXPECT_EQ(testkit::ReadFile(m_path), original);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 1)
        << "the temporary file was left behind";
}

TEST_F(IniFileTest, WriteIntoAMissingFolderFails) {
    CIniFile ini((m_dir / "no such folder" / "x.ini").string());
    ini.SetSection("Options");
    EXPECT_FALSE(ini.WriteInt("A", 1));
}

TEST_F(IniFileTest, UnreadableFileIsNeverOverwritten) {
    fs::create_directory(m_path); // a folder where the file should be
    CIniFile ini = Ini();
    EXPECT_FALSE(ini.WriteInt("A", 1));
    EXPECT_FALSE(ini.Open());
    EXPECT_TRUE(fs::is_directory(m_path));
}

TEST_F(IniFileTest, ReplacingKeepsModeAndLinks) {
    WriteText(m_path, "[Options]\nA=1\n");
    fs::permissions(m_path, fs::perms(0640));
    fs::path link = m_dir / "link.ini";
    fs::create_symlink(m_path, link);
    CIniFile ini(link.string());
    ini.SetSection("Options");
    ASSERT_TRUE(ini.WriteInt("A", 2));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(testkit::ReadFile(m_path), "[Options]\nA=2\n");
    EXPECT_EQ(fs::status(m_path).permissions() & fs::perms::all, fs::perms(0640));
}

TEST_F(IniFileTest, OpenWorksOnOneCopyUntilFlush) {
    WriteText(m_path, "[Options]\nA=1\n");
    CIniFile ini = Ini();
    ASSERT_TRUE(ini.Open());
    ini.WriteInt("A", 2);
    ini.WriteInt("B", 3);
    EXPECT_EQ(ini.GetInt("A", 0), 2);
    EXPECT_EQ(Ini().GetInt("A", 0), 1) << "written before Flush";
    ASSERT_TRUE(ini.Flush());
    EXPECT_EQ(testkit::ReadFile(m_path), "[Options]\nA=2\nB=3\n");
}

TEST_F(IniFileTest, OpenOnAMissingFileCreatesItAtFlush) {
    CIniFile ini = Ini();
    ASSERT_TRUE(ini.Open());
    ASSERT_TRUE(ini.Flush());
    EXPECT_FALSE(fs::exists(m_path)) << "nothing written, nothing created";
    ini.WriteBool("A", true);
    ASSERT_TRUE(ini.Flush());
    EXPECT_EQ(testkit::ReadFile(m_path), "[Options]\nA=TRUE\n");
}

TEST_F(IniFileTest, ThreadsWritingOneFileLoseNoKey) {
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            CIniFile ini = Ini();
            for (int k = 0; k < kKeys; ++k)
                ini.WriteInt("T" + std::to_string(t) + "K" + std::to_string(k), k);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    CIniFile ini = Ini();
    ini.Open();
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(ini.GetInt("T" + std::to_string(t) + "K" + std::to_string(k), -1), k);
    }
}

TEST(IniDocumentTest, SetOnAnEmptyDocumentStartsTheFirstSection) {
    CIniDocument document;
    EXPECT_TRUE(document.Set("S", "K", "V"));
    EXPECT_EQ(document.Text(), "[S]\nK=V\n");
    EXPECT_EQ(document.SectionNames(), std::vector<std::string>{"S"});
}

} // namespace
