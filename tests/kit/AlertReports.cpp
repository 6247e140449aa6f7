#include "tests/kit/AlertReports.h"

#include "tests/kit/TestPaths.h"

#include <fstream>
#include <vector>

namespace testkit {

void WriteAlertReportSettings(const std::filesystem::path& folder) {
    std::ofstream(folder / "AlertsAlarms.cfg") << "[Alerts And Alarms]\nAudio Jitter=TRUE\n"
                                                  "[Alert Thresholds]\nAudio Jitter=0\n"
                                                  "[Alarm Thresholds]\nAudio Jitter=0.001\n";
    std::ofstream(folder / "Reports.cfg") << "[Reports]\nAlert Summary=TRUE\nAlarm Summary=TRUE\n"
                                             "[Formats]\nAlert Summary=2\nAlarm Summary=2\n";
}

int AlertReportRows(const std::filesystem::path& file, const std::string& text, std::string* read) {
    if (read != nullptr)
        *read = ReadFile(file);
    const std::vector<std::string> lines = ReadLines(file);
    int rows = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t first = lines[i].find('\t');
        const size_t second = first == std::string::npos ? first : lines[i].find('\t', first + 1);
        if (second != std::string::npos &&
            lines[i].substr(first + 1, second - first - 1).find(text) != std::string::npos)
            ++rows;
    }
    return rows;
}

} // namespace testkit
