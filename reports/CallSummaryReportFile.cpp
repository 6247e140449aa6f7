#include "reports/CallSummaryReportFile.h"

#include "reports/CallReportRows.h"
#include "reports/CallSummary.h"
#include "reports/ReportFormat.h"
#include "reports/ReportManager.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

namespace {

// Far above any row a probe writes: a longer line is not a row, and is not held whole.
constexpr size_t kLongestLine = size_t{1} << 20;

enum class LineRead { Line, TooLong, End };

// The next line without its line end (LF, or CR LF as report files store it).
LineRead NextLine(std::istream& in, std::vector<char>& buffer, std::string& line) {
    in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto count = static_cast<size_t>(in.gcount());
    if (in.eof()) {
        if (count == 0)
            return LineRead::End;
        line.assign(buffer.data(), count);
    } else if (in.fail()) {
        in.clear();
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        return LineRead::TooLong;
    } else {
        line.assign(buffer.data(), count - 1);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return LineRead::Line;
}

std::string CallSummaryTabHead() {
    std::string head = CallReportRows::Header(kReportFormatTab, ReportHeaderInfo{});
    if (!head.empty() && head.back() == '\n')
        head.pop_back();
    return head;
}

} // namespace

bool ReadCallSummaryReport(const std::string& path, const std::function<void(CCallSummary&)>& take,
                           int64_t& skippedLines, std::string& error) {
    skippedLines = 0;
    std::error_code folderError;
    if (std::filesystem::is_directory(path, folderError)) {
        error = "is a folder, not a Call Summary report";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    std::vector<char> buffer(kLongestLine + 1);
    std::string line;
    if (NextLine(in, buffer, line) != LineRead::Line || line != CallSummaryTabHead()) {
        error = in.bad() ? "cannot be read"
                         : "is not a Call Summary report in tab-separated form (its first line "
                           "is not that report's head)";
        return false;
    }
    for (LineRead read = NextLine(in, buffer, line); read != LineRead::End;
         read = NextLine(in, buffer, line)) {
        CCallSummary summary;
        if (read == LineRead::Line && summary.FromReportTabText(line))
            take(summary);
        else if (read == LineRead::TooLong || !line.empty())
            ++skippedLines;
    }
    if (in.bad()) {
        error = "cannot be read to its end";
        return false;
    }
    return true;
}
