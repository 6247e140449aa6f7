#include "tests/kit/HtmlTable.h"

#include "tests/kit/ChildProcess.h"
#include "tests/kit/TestPaths.h"

#include <sys/wait.h>

namespace testkit {

namespace {

std::vector<std::string> SplitLine(const std::string& line) {
    std::vector<std::string> cells;
    size_t begin = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', begin)) {
        cells.push_back(line.substr(begin, tab - begin));
        begin = tab + 1;
    }
    cells.push_back(line.substr(begin));
    return cells;
}

} // namespace

bool ReadHtmlTable(const std::filesystem::path& file, std::vector<std::vector<std::string>>& rows,
                   std::string* problem) {
    const std::string python = FindInstalledProgram("python3");
    if (python.empty()) {
        if (problem != nullptr)
            *problem = "python3 is not installed";
        return false;
    }
    TempDir work;
    const std::filesystem::path out = work / "table.txt";
    ChildProcess parser;
    if (!parser.Start(python, {(SourceDir() / "tests/kit/html_table.py").string(), file.string()},
                      work.Path(), out)) {
        if (problem != nullptr)
            *problem = "python3 did not start";
        return false;
    }
    const std::optional<int> status = parser.Wait(std::chrono::seconds(60));
    const std::string output = ReadFile(out);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        if (problem != nullptr)
            *problem = file.string() + ": " + output;
        return false;
    }
    rows.clear();
    size_t begin = 0;
    for (size_t end = output.find('\n'); end != std::string::npos; end = output.find('\n', begin)) {
        rows.push_back(SplitLine(output.substr(begin, end - begin)));
        begin = end + 1;
    }
    return true;
}

} // namespace testkit
