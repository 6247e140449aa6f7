#include "core/LogSettingsRules.h"

#include "core/Configuration.h"
#include "core/Log.h"

namespace {

constexpr int kMinSizeMb = 1;
constexpr int kMaxSizeMb = 2048;
constexpr uint32_t kMinPeriodMs = 60000;
constexpr uint32_t kMaxPeriodMs = ((99 * 60 + 59) * 60 + 59) * 1000u;
constexpr uint32_t kMaxTimeMs = ((23 * 60 + 59) * 60 + 59) * 1000u;

constexpr const char* kCaption = "Log Tab Validation Error";

} // namespace

bool IsValidLogFileSize(int megabytes) {
    return megabytes >= kMinSizeMb && megabytes <= kMaxSizeMb;
}

bool IsValidLogFilePeriod(uint32_t milliseconds) {
    return milliseconds >= kMinPeriodMs && milliseconds <= kMaxPeriodMs;
}

bool IsValidLogFileTime(uint32_t milliseconds) {
    return milliseconds <= kMaxTimeMs;
}

std::optional<LogSettingsError> ValidateLogSettings(const std::string& logFile, int mode,
                                                    int sizeMegabytes, uint32_t periodMs,
                                                    uint32_t timeMs) {
    if (logFile.empty())
        return LogSettingsError{"The log file name cannot be skipped.", "Missing Log File Name"};
    switch (mode) {
    case LOG_CONSTRAINT_SIZE:
        if (!IsValidLogFileSize(sizeMegabytes))
            return LogSettingsError{"The file size must be between 1 and 2048", kCaption};
        break;
    case LOG_CONSTRAINT_PERIOD:
        if (!IsValidLogFilePeriod(periodMs))
            return LogSettingsError{"The period must be between 00:00:01 and 99:59:59", kCaption};
        break;
    case LOG_CONSTRAINT_TIME:
        if (!IsValidLogFileTime(timeMs))
            return LogSettingsError{"The time must be between 00:00:00 and 23:59:59", kCaption};
        break;
    default:
        break;
    }
    return std::nullopt;
}

void ApplyLogRollOver(const CConfiguration& options) {
    switch (options.GetLogFileConstraint()) {
    case LOG_CONSTRAINT_NONE:
        SetLogConstraint(LOG_ROLL_NONE, 0);
        break;
    case LOG_CONSTRAINT_SIZE:
        SetLogConstraint(LOG_ROLL_SIZE, static_cast<uint32_t>(options.GetLogFileSizeConstraint()));
        break;
    case LOG_CONSTRAINT_PERIOD:
        SetLogConstraint(LOG_ROLL_PERIOD,
                         static_cast<uint32_t>(options.GetLogFilePeriodConstraint()));
        break;
    case LOG_CONSTRAINT_TIME:
        SetLogConstraint(LOG_ROLL_TIME_OF_DAY,
                         static_cast<uint32_t>(options.GetLogFileTimeConstraint()));
        break;
    default:
        break;
    }
}
