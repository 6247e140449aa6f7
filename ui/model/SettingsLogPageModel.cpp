#include "ui/model/SettingsLogPageModel.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "core/LogSettingsRules.h"
#include "core/ProductInfo.h"
#include "core/TextHelpers.h"
#include "platform/StrFormat.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr std::array<const char*, 6> kLevelItems = {"All (slowest)",     "Trace (very slow)",
                                                    "Debug (slow)",      "Information (medium)",
                                                    "Warnings (normal)", "Errors (fastest)"};
constexpr std::array<const char*, 4> kConstraintItems = {"None", "By Size", "At Interval",
                                                         "Time of Day"};

constexpr const char* kStarLine =
    "*******************************************************************************";
constexpr const char* kLogTabCaption = "Log Tab Validation Error";

std::string HoursMinutesSeconds(uint32_t milliseconds) {
    char buffer[32];
    return FormatMillisecondsOfDay(milliseconds, buffer, sizeof buffer, false);
}

uint32_t ReadTime(const std::string& text) {
    return ParseTimeOfDay(text.c_str());
}

void WriteBanner(const char* middle) {
    LogOverride("%s", kStarLine);
    LogOverride("*              V A N T O R A       V e r s i o n       %-20.20s   *",
                kProductVersion);
    LogOverride("*%77s*", "");
    LogOverride("%s", middle);
    LogOverride("%s", kStarLine);
}

} // namespace

std::span<const char* const> CSettingsLogPageModel::LevelItems() {
    return kLevelItems;
}

std::span<const char* const> CSettingsLogPageModel::ConstraintItems() {
    return kConstraintItems;
}

LogPageFields CSettingsLogPageModel::Load(const CConfiguration& options) {
    LogPageFields fields;
    fields.logFile = options.GetLogFile();
    fields.level = options.GetLogLevel();
    fields.reset = options.GetResetLogFile();
    fields.dump =
        HoursMinutesSeconds(static_cast<uint32_t>(std::max(0, options.GetDumpStatistics())));
    fields.constraint = options.GetLogFileConstraint();
    fields.value = ShowConstraint(fields.constraint, options).value;
    return fields;
}

LogConstraintView CSettingsLogPageModel::ShowConstraint(int kind, const CConfiguration& options) {
    switch (kind) {
    case LOG_CONSTRAINT_SIZE:
        return {true, "When file is", "MB in size", "Enter a value in megabytes.",
                StrFormat("%d", options.GetLogFileSizeConstraint())};
    case LOG_CONSTRAINT_PERIOD:
        return {true, "Every interval of", "", "Enter an interval in 24 hour format.",
                HoursMinutesSeconds(static_cast<uint32_t>(options.GetLogFilePeriodConstraint()))};
    case LOG_CONSTRAINT_TIME: {
        const uint32_t time = static_cast<uint32_t>(options.GetLogFileTimeConstraint());
        return {true, "At this time", time == 0 ? "(Midnight)" : "",
                "Enter a time in 24 hour format.", HoursMinutesSeconds(time)};
    }
    default:
        return {};
    }
}

std::optional<SettingsRefusal> CSettingsLogPageModel::Check(const LogPageFields& fields) {
    if (fields.logFile.empty())
        return SettingsRefusal{kLogFile, "Missing Log File Name",
                               "The log file name cannot be skipped."};
    if (fields.dump.empty())
        return SettingsRefusal{kDump, "Missing Frequency",
                               "The statistic dump frequency cannot be skipped."};
    switch (fields.constraint) {
    case LOG_CONSTRAINT_SIZE:
        if (fields.value.size() > 9 || !IsValidLogFileSize(std::atoi(fields.value.c_str())))
            return SettingsRefusal{kValue, kLogTabCaption,
                                   "The file size must be between 1 and 2048"};
        break;
    case LOG_CONSTRAINT_PERIOD:
        if (!IsValidLogFilePeriod(ReadTime(fields.value)))
            return SettingsRefusal{kValue, kLogTabCaption,
                                   "The period must be between 00:00:01 and 99:59:59"};
        break;
    case LOG_CONSTRAINT_TIME:
        if (!IsValidLogFileTime(ReadTime(fields.value)))
            return SettingsRefusal{kValue, kLogTabCaption,
                                   "The time must be between 00:00:00 and 23:59:59"};
        break;
    default:
        break;
    }
    return std::nullopt;
}

LogPageChanges CSettingsLogPageModel::Store(const LogPageFields& fields, CConfiguration& options) {
    LogPageChanges changes;
    changes.oldLogFile = options.GetLogFile();
    changes.newLogFile = fields.logFile;
    changes.logFileChanged = fields.logFile != changes.oldLogFile;
    options.SetLogLevel(fields.level);
    options.SetLogFile(fields.logFile);
    const int dump = static_cast<int>(ReadTime(fields.dump));
    changes.dumpChanged = dump != options.GetDumpStatistics();
    options.SetDumpStatistics(dump);
    options.SetResetLogFile(fields.reset);
    const auto rollOver = [&options] {
        return std::array<int, 4>{
            options.GetLogFileConstraint(), options.GetLogFileSizeConstraint(),
            options.GetLogFilePeriodConstraint(), options.GetLogFileTimeConstraint()};
    };
    const std::array<int, 4> before = rollOver();
    switch (fields.constraint) {
    case LOG_CONSTRAINT_SIZE:
        options.SetLogFileConstraint(LOG_CONSTRAINT_SIZE);
        options.SetLogFileSizeConstraint(std::atoi(fields.value.c_str()));
        break;
    case LOG_CONSTRAINT_PERIOD:
        options.SetLogFileConstraint(LOG_CONSTRAINT_PERIOD);
        options.SetLogFilePeriodConstraint(static_cast<int>(ReadTime(fields.value)));
        break;
    case LOG_CONSTRAINT_TIME:
        options.SetLogFileConstraint(LOG_CONSTRAINT_TIME);
        options.SetLogFileTimeConstraint(static_cast<int>(ReadTime(fields.value)));
        break;
    default:
        options.SetLogFileConstraint(LOG_CONSTRAINT_NONE);
        break;
    }
    changes.rollOverChanged = rollOver() != before;
    return changes;
}

std::string CSettingsLogPageModel::ChangeLogFileQuestion(const std::string& current,
                                                         const std::string& next) {
    return StrFormat("Do you want to close the current log file:\n%s\nand open the new log "
                     "file:\n%s\nnow?",
                     current.c_str(), next.c_str());
}

std::string CSettingsLogPageModel::ReplaceFileQuestion(const std::string& next) {
    return StrFormat("The file:\n%s\nexists and is not a Vantora log file. Opening the log "
                     "there empties it.\n\nDo you want to replace it with the log?",
                     next.c_str());
}

bool CSettingsLogPageModel::MayBecomeTheLog(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return true;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    if (std::filesystem::file_size(path, error) == 0 && !error)
        return true;
    // Every line of this program's logs begins with its stamp, "MM/DD/YYYY HH:MM:SS:mmm".
    std::ifstream file(path, std::ios::binary);
    std::string first(24, '\0');
    file.read(first.data(), static_cast<std::streamsize>(first.size()));
    if (file.gcount() != static_cast<std::streamsize>(first.size()))
        return false;
    const char* shape = "dd/dd/dddd dd:dd:dd:ddd ";
    for (size_t i = 0; i < first.size(); ++i) {
        const bool digit = first[i] >= '0' && first[i] <= '9';
        if (shape[i] == 'd' ? !digit : first[i] != shape[i])
            return false;
    }
    return true;
}

void CSettingsLogPageModel::ReopenLog(const std::string& newFile, const CConfiguration& options) {
    WriteBanner("*                           Closing Application Log                           *");
    CloseLogFile();
    // Started empty, whatever "Reset LogFile" says: the operator asked for this file now.
    OpenLogFile(newFile, true, options.GetLogLevel());
    ApplyToRunningLog(options);
    WriteBanner("*                           Opening Application Log                           *");
}

void CSettingsLogPageModel::ApplyLevelToRunningLog(const CConfiguration& options) {
    SetLogLevel(options.GetLogLevel());
}

void CSettingsLogPageModel::ApplyToRunningLog(const CConfiguration& options) {
    ApplyLevelToRunningLog(options);
    // "None" stops the roll-over at once, as the other kinds start theirs at once.
    ApplyLogRollOver(options);
}
