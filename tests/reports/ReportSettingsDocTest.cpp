// docs/reports-settings.md against the program: its example loads and turns the Call Summary on
// in text form, writing Reports/CallSummary.txt, and its tables name every key the settings
// file holds with the default the program takes.
#include "core/Configuration.h"
#include "reports/ReportKinds.h"
#include "reports/ReportManager.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"
#include "tests/reports/ReportTestKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Doc() {
    return testkit::ReadFile(testkit::SourceDir() / "docs" / "reports-settings.md");
}

// The text of the first "```ini" block of the page.
std::string ExampleOf(const std::string& doc) {
    const size_t open = doc.find("```ini\n");
    if (open == std::string::npos)
        return {};
    const size_t begin = open + 7;
    const size_t close = doc.find("```", begin);
    return close == std::string::npos ? std::string() : doc.substr(begin, close - begin);
}

// The first text in double quotes within `cell`, or "".
std::string Quoted(const std::string& cell) {
    const size_t open = cell.find('"');
    const size_t close = open == std::string::npos ? open : cell.find('"', open + 1);
    return close == std::string::npos ? std::string() : cell.substr(open + 1, close - open - 1);
}

// What a key table row of the page says: its type and its default.
struct DocKey {
    std::string type;
    std::string defaultValue;
};

// The rows of the page's key tables, by section ("Section "Formats":" before a table) and key; a
// row of every kind ("*Kind* ...") under the text that follows the kind's name ("" for the kind
// name alone, "Filename", "Size Constraint (mb)").
using DocKeys = std::map<std::string, std::map<std::string, DocKey>>;
void ReadKeyTables(const std::string& doc, DocKeys& plain, DocKeys& perKind) {
    std::istringstream lines(doc);
    std::string section;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Section \"", 0) == 0)
            section = Quoted(line);
        if (line.rfind("| ", 0) != 0 || section.empty())
            continue;
        std::vector<std::string> cells;
        std::istringstream parts(line.substr(1));
        for (std::string cell; std::getline(parts, cell, '|');)
            cells.push_back(cell);
        if (cells.size() < 4)
            continue;
        auto trim = [](std::string text) {
            text.erase(0, text.find_first_not_of(' '));
            text.erase(text.find_last_not_of(' ') + 1);
            return text;
        };
        const std::string key = trim(cells[0]);
        const DocKey row{trim(cells[1]), trim(cells[2])};
        if (key.rfind("*Kind*", 0) == 0)
            perKind[section][Quoted(key)] = row;
        else if (key.rfind("\"", 0) == 0)
            plain[section][Quoted(key)] = row;
    }
}

class ReportSettingsDocTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    testkit::ScopedLogCapture log{LOG_INFO};
    CReportManager manager{CReportManager::kLocalMode, TimerClock::Steady(), dir.Path().string()};

    void SetUp() override {
        Configuration.Load(std::string(), 1, dir.Path().string());
        testkit::ResetReportManager(manager, dir.Path());
    }
};

TEST_F(ReportSettingsDocTest, TheExampleTurnsTheCallSummaryOnInTextForm) {
    const std::string example = ExampleOf(Doc());
    ASSERT_FALSE(example.empty()) << "no ini example in docs/reports-settings.md";
    std::ofstream(dir / "Reports.cfg") << example;
    ASSERT_EQ(manager.Load((dir / "Reports.cfg").string()), 1);
    EXPECT_EQ(manager.GetLoadStatus(), LoadStatus::Read) << manager.GetLoadProblem();

    EXPECT_TRUE(manager.IsReportEnabled(ReportKind::CallSummary));
    EXPECT_EQ(manager.GetReportFormat(ReportKind::CallSummary), kReportFormatText);
    EXPECT_EQ(manager.GetReportConstraint(ReportKind::CallSummary), kReportByPeriod);
    EXPECT_EQ(manager.GetReportPeriodConstraint(ReportKind::CallSummary), 3600000);
    EXPECT_FALSE(manager.GetOverwritePrompt());
    for (ReportKind kind : kAllReportKinds)
        if (kind != ReportKind::CallSummary)
            EXPECT_FALSE(manager.IsReportEnabled(kind)) << ReportKindOf(kind).name;

    // The file the page names: Reports/CallSummary.txt in the working folder, in text form.
    testkit::ScopedQueueWriter writer;
    ASSERT_TRUE(writer.Started());
    manager.QueueOpenReport(ReportKind::CallSummary);
    ASSERT_TRUE(testkit::DrainActionQueue());
    const fs::path file = dir / "Reports" / "CallSummary.txt";
    EXPECT_EQ(manager.GetReportCurrentFileName(ReportKind::CallSummary), file.string());
    EXPECT_TRUE(manager.HasReportTimerForTest(ReportKind::CallSummary));
    manager.QueueCloseReport(ReportKind::CallSummary);
    ASSERT_TRUE(testkit::DrainActionQueue());
    EXPECT_EQ(testkit::ReadFile(file).rfind("Vantora 3.12.1 Call Summary Report  -  Started: ", 0),
              0u)
        << testkit::ReadFile(file);
}

TEST_F(ReportSettingsDocTest, TheTablesNameEveryKeyWithItsDefault) {
    DocKeys plainKeys;
    DocKeys kindKeys;
    ReadKeyTables(Doc(), plainKeys, kindKeys);
    ASSERT_EQ(plainKeys.size() + kindKeys.size(), 6u); // "Reports" has both

    // Every key the program keeps in the file, with the value it takes when the key is missing.
    const fs::path saved = dir / "Saved.cfg";
    ASSERT_EQ(manager.Save(saved.string()), 1);
    std::istringstream lines(testkit::ReadFile(saved));
    int keys = 0;
    std::string section;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 2 && line[0] == '[' && line.back() == ']')
            section = line.substr(1, line.size() - 2);
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '[' || equals == std::string::npos)
            continue;
        ++keys;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        SCOPED_TRACE(section + ": " + key);
        std::map<std::string, DocKey>& plain = plainKeys[section];
        std::map<std::string, DocKey>& perKind = kindKeys[section];
        const DocKey* row = nullptr;
        if (auto found = plain.find(key); found != plain.end())
            row = &found->second;
        for (ReportKind kind : kAllReportKinds) {
            const std::string name = ReportKindOf(kind).name;
            if (row == nullptr && key == name && perKind.contains("")) {
                row = &perKind[""];
                // The kind names table names every kind and its default file.
                EXPECT_NE(Doc().find("| \"" + name + "\" | " + ReportKindOf(kind).defaultFile),
                          std::string::npos);
            } else if (row == nullptr && key.rfind(name + " ", 0) == 0 &&
                       perKind.contains(key.substr(name.size() + 1))) {
                row = &perKind[key.substr(name.size() + 1)];
            }
        }
        ASSERT_NE(row, nullptr) << "not in docs/reports-settings.md";
        if (row->type == "flag" || row->type == "number")
            EXPECT_EQ(row->defaultValue, value);
    }
    // Twelve kinds of seven keys each, six trace flags and five options.
    EXPECT_EQ(keys, 12 * 7 + 6 + 5);
}

} // namespace
