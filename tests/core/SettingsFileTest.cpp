// Reading settings files that may be missing, unreadable or damaged, and judging what was read.

#include "core/SettingsFile.h"

#include "core/IniDocument.h"
#include "core/IniFile.h"
#include "tests/kit/BadSettingsFiles.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

using testkit::BadSettingsFile;

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

TEST(SettingsFileTest, ReadTellsMissingFromUnreadable) {
    testkit::TempDir dir;
    WriteText(dir / "plain.cfg", "[A]\nB=1\n");
    SettingsFileText plain = ReadSettingsFile((dir / "plain.cfg").string());
    EXPECT_EQ(plain.status, LoadStatus::Read);
    EXPECT_EQ(plain.text, "[A]\nB=1\n");

    SettingsFileText missing = ReadSettingsFile((dir / "missing.cfg").string());
    EXPECT_EQ(missing.status, LoadStatus::Missing);
    EXPECT_EQ(missing.reason, "");

    for (const BadSettingsFile& c : testkit::UnreadableSettingsFiles()) {
        const fs::path path = dir / ("unreadable " + c.name);
        c.Make(path);
        // A pipe without a writer would block a plain open for ever; this returns at once.
        SettingsFileText read = ReadSettingsFile(path.string());
        EXPECT_EQ(read.status, LoadStatus::Unreadable) << c.name;
        EXPECT_FALSE(read.reason.empty()) << c.name;
        EXPECT_EQ(read.text, "") << c.name;
    }
}

TEST(SettingsFileTest, BinaryLinesAreFoundByNumber) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        size_t line;
    } cases[] = {
        {"[A]\nB=1\n", 0},       {"tab\tand\r\nform feed\f\n", 0},
        {"caf\xc3\xa9=ok\n", 0}, // UTF-8 text is text
        {"a\nb\0c\n"s, 2},       {"\x01\n", 1},
        {"a\nb\nc\x7f\n", 3},    {"\x1b[31m\n", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindBinaryLine(c.text), c.line) << c.text;
}

TEST(SettingsFileTest, StateKeepsOnlyTheFileItCouldNotLoad) {
    CSettingsFileState state;
    EXPECT_FALSE(state.KeepsFile("/x/Vantora.cfg"));
    const struct {
        LoadStatus status;
        bool kept;
    } cases[] = {{LoadStatus::Read, false},
                 {LoadStatus::Missing, false},
                 {LoadStatus::Unreadable, true},
                 {LoadStatus::Malformed, true}};
    for (const auto& c : cases) {
        state.Set(c.status, "/x/./Vantora.cfg", "line");
        EXPECT_EQ(state.KeepsFile("/x/Vantora.cfg"), c.kept) << static_cast<int>(c.status);
        EXPECT_FALSE(state.KeepsFile("/x/Other.cfg"));
    }
    state.Clear();
    EXPECT_FALSE(state.KeepsFile("/x/Vantora.cfg"));
    EXPECT_EQ(state.GetStatus(), LoadStatus::Read);
    EXPECT_EQ(state.GetProblem(), "");
}

TEST(SettingsFileTest, ProblemLinesNameTheFileAndTheCause) {
    EXPECT_EQ(LoadProblemLine(LoadStatus::Read, "The options file", "/w/Vantora.cfg", ""), "");
    EXPECT_EQ(LoadProblemLine(LoadStatus::Missing, "The options file", "/w/Vantora.cfg", ""),
              "The options file /w/Vantora.cfg does not exist; the defaults are used");
    EXPECT_EQ(LoadProblemLine(LoadStatus::Unreadable, "The options file", "/w/Vantora.cfg",
                              "Permission denied"),
              "The options file /w/Vantora.cfg cannot be read (Permission denied); the defaults "
              "are used and the file is left as it is");
    EXPECT_EQ(LoadProblemLine(LoadStatus::Malformed, "The options file", "/w/Vantora.cfg",
                              "line 3 holds binary data"),
              "The options file /w/Vantora.cfg is damaged (line 3 holds binary data); the "
              "defaults stand in for what it could not give and the file is left as it is");
    EXPECT_EQ(QuotedLine(std::string(100, 'x')), "'" + std::string(60, 'x') + "...'");
}

TEST(SettingsFileTest, ProblemsAreLoggedAtTheirLevel) {
    testkit::ScopedLogCapture log(LOG_INFO);
    LogLoadProblem(LoadStatus::Read, "");
    LogLoadProblem(LoadStatus::Missing, "first start");
    LogLoadProblem(LoadStatus::Unreadable, "a folder");
    LogLoadProblem(LoadStatus::Malformed, "binary");
    const std::vector<std::string> lines = log.Texts();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("first start"), std::string::npos);
    EXPECT_EQ(log.Count("a folder"), 1);
    EXPECT_EQ(log.Count("binary"), 1);
}

TEST(IniDocumentDamageTest, EachDamagedLineIsDescribed) {
    CIniDocument sound("; comment\n# comment too\n\n[Section]\nKey = value\n  \n");
    EXPECT_TRUE(sound.DescribeDamage().empty());

    CIniDocument damaged("[Section]\n=no key\nwords only\n[Broken\nKey=1\n");
    const std::vector<std::string> damage = damaged.DescribeDamage();
    ASSERT_EQ(damage.size(), 3u);
    EXPECT_EQ(damage[0],
              "line 2 is neither a [section], a key=value entry nor a comment: '=no key'");
    EXPECT_EQ(damage[1],
              "line 3 is neither a [section], a key=value entry nor a comment: 'words only'");
    EXPECT_EQ(damage[2], "line 4 opens a section without closing it: '[Broken'");
}

TEST(IniDocumentDamageTest, DamageIsCommentedOutWithTheEntriesItOrphaned) {
    CIniDocument document("[A]\nKey=1\nwords only\n[Broken\nLost=2\n; note\n[B]\nKey=3\n");
    document.CommentOutDamage();
    EXPECT_TRUE(document.IsChanged());
    EXPECT_TRUE(document.DescribeDamage().empty());
    EXPECT_EQ(document.Text(),
              "[A]\nKey=1\n; words only\n; [Broken\n; Lost=2\n; note\n[B]\nKey=3\n");
    EXPECT_EQ(document.Find("A", "Lost"), std::nullopt);
    EXPECT_EQ(document.Find("B", "Key"), "3");

    CIniDocument sound("[A]\nKey=1\n");
    sound.CommentOutDamage();
    EXPECT_FALSE(sound.IsChanged());
}

TEST(IniDocumentDamageTest, AByteOrderMarkDoesNotHideTheFirstSection) {
    CIniDocument document("\xEF\xBB\xBF[Configuration]\r\nLogLevel=2\r\n");
    EXPECT_TRUE(document.DescribeDamage().empty());
    EXPECT_EQ(document.Find("Configuration", "LogLevel"), "2");
    document.Set("Configuration", "LogLevel", "3");
    EXPECT_EQ(document.Text(), "\xEF\xBB\xBF[Configuration]\r\nLogLevel=3\r\n");
}

class IniFileLoadTest : public ::testing::Test {
protected:
    testkit::TempDir m_dir;
    fs::path m_path = m_dir / "settings.ini";
};

TEST_F(IniFileLoadTest, OpenJudgesTheFile) {
    WriteText(m_path, "[Options]\nCount=7\n");
    CIniFile sound(m_path.string());
    EXPECT_TRUE(sound.Open());
    EXPECT_EQ(sound.GetLoadStatus(), LoadStatus::Read);
    EXPECT_EQ(sound.GetLoadProblem(), "");

    CIniFile missing((m_dir / "missing.ini").string());
    EXPECT_TRUE(missing.Open());
    EXPECT_EQ(missing.GetLoadStatus(), LoadStatus::Missing);

    for (const BadSettingsFile& c : testkit::BadIniFiles("Options", "Count")) {
        testkit::TempDir dir;
        const fs::path path = dir / "settings.ini";
        c.Make(path);
        CIniFile ini(path.string());
        ini.SetSection("Options");
        EXPECT_EQ(ini.Open(), c.status != LoadStatus::Unreadable) << c.name;
        EXPECT_EQ(ini.GetCheckedInt("Count", 3), c.numberRead ? 7 : 3) << c.name;
        EXPECT_EQ(ini.GetLoadStatus(), c.status) << c.name;
        EXPECT_NE(ini.GetLoadProblem().find(c.problemPart), std::string::npos)
            << c.name << ": " << ini.GetLoadProblem();
    }
}

TEST_F(IniFileLoadTest, CheckedNumbersFallBackToTheirDefault) {
    WriteText(m_path, "[Options]\nInt=12\nTrailing=12ms\nWord=lots\nSigned=-3\nEmpty=\n"
                      "Ratio=2.5\nPoint=.75\nNotANumber=nan\nBig=123456789012\n");
    CIniFile ini(m_path.string());
    ini.SetSection("Options");
    ASSERT_TRUE(ini.Open());
    EXPECT_EQ(ini.GetCheckedInt("Int", 1), 12);
    EXPECT_EQ(ini.GetCheckedInt("Trailing", 1), 12); // what begins with a number reads as it
    EXPECT_EQ(ini.GetCheckedInt("Signed", 1), -3);
    EXPECT_EQ(ini.GetCheckedInt("Empty", 1), 1);
    EXPECT_EQ(ini.GetCheckedInt("Missing", 1), 1);
    EXPECT_DOUBLE_EQ(ini.GetCheckedDouble("Ratio", 1), 2.5);
    EXPECT_DOUBLE_EQ(ini.GetCheckedDouble("Point", 1), 0.75);
    EXPECT_EQ(ini.GetCheckedInt64("Big", 1), 123456789012LL);
    EXPECT_EQ(ini.GetLoadStatus(), LoadStatus::Read);

    EXPECT_EQ(ini.GetCheckedInt("Word", 5), 5);
    EXPECT_DOUBLE_EQ(ini.GetCheckedDouble("NotANumber", 1.25), 1.25);
    EXPECT_EQ(ini.GetCheckedInt64("Word", 9), 9);
    EXPECT_EQ(ini.GetLoadStatus(), LoadStatus::Malformed);
    EXPECT_EQ(ini.GetLoadProblem(), "the key 'Word' of [Options] holds 'lots', which is not a "
                                    "number, and 2 more problems");
}

TEST_F(IniFileLoadTest, AnUnreadableFileIsNeverReplacedThroughTheObject) {
    for (const BadSettingsFile& c : testkit::UnreadableSettingsFiles()) {
        testkit::TempDir dir;
        const fs::path path = dir / "settings.ini";
        c.Make(path);
        const std::string before = testkit::Fingerprint(path);
        CIniFile ini(path.string());
        ini.SetSection("Options");
        EXPECT_FALSE(ini.Open()) << c.name;
        EXPECT_EQ(ini.GetInt("Count", 3), 3) << c.name;
        EXPECT_TRUE(ini.WriteInt("Count", 4)) << c.name;
        EXPECT_FALSE(ini.Flush()) << c.name;
        EXPECT_EQ(testkit::Fingerprint(path), before) << c.name;
    }
}

TEST_F(IniFileLoadTest, ABinaryFileIsReplacedWholeWhenWritten) {
    using namespace std::string_literals;
    WriteText(m_path, "[Options]\nCount=7\n\0\0garbage"s);
    CIniFile ini(m_path.string());
    ini.SetSection("Options");
    ASSERT_TRUE(ini.Open());
    EXPECT_EQ(ini.GetInt("Count", 3), 3) << "no key of a binary file is trusted";
    ini.WriteInt("Count", 4);
    ASSERT_TRUE(ini.Flush());
    EXPECT_EQ(testkit::ReadFile(m_path), "[Options]\nCount=4\n");
}

} // namespace
