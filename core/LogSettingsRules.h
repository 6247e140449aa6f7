#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CConfiguration;

// The rules that the log's settings must meet, shared by the logging settings page (which shows
// the refusal) and the options load (which falls back to the default for a bad value).

enum LogConstraintMode : int {
    LOG_CONSTRAINT_NONE = 0,
    LOG_CONSTRAINT_SIZE = 1,
    LOG_CONSTRAINT_PERIOD = 2,
    LOG_CONSTRAINT_TIME = 3,
};

struct LogSettingsError {
    std::string text;
    std::string caption;
};

bool IsValidLogFileSize(int megabytes);           // 1 to 2048
bool IsValidLogFilePeriod(uint32_t milliseconds); // above 59,999, up to 99:59:59
bool IsValidLogFileTime(uint32_t milliseconds);   // 00:00:00 to 23:59:59

// Checks what the page is about to apply: an empty file name, then the value of the chosen
// constraint mode. None when everything may be applied.
std::optional<LogSettingsError> ValidateLogSettings(const std::string& logFile, int mode,
                                                    int sizeMegabytes, uint32_t periodMs,
                                                    uint32_t timeMs);

// Starts the running log's roll-over that the options' constraint mode and its value name;
// a mode that is none of the four leaves the roll-over as it is.
void ApplyLogRollOver(const CConfiguration& options);
