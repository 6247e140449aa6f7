#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The process-wide debug log. Every function does nothing (or returns false) while no log is
// open, so any thread may log at any time.

enum LogKind : int {
    LOG_OVERRIDE = 0,
    LOG_TRACE = 1,
    LOG_DEBUG = 2,
    LOG_INFO = 3,
    LOG_WARNING = 4,
    LOG_ERROR = 5,
    LOG_NONE = 6,
    LOG_CONTINUATION = 7,
};

bool OpenLogFile(const std::string& fileName, bool truncate, int level);
bool CloseLogFile();

void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogTraceText(const char* text);
void LogContinuation(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogOverride(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogNewLine();

void SetLogLevel(int level);
void SetLogConstraint(int mode, uint32_t value);

// Whether this run of the program may create one more file (the per-run file limit).
bool MayCreateFile();

// Set once when free disk space runs low: no more log lines and no more files.
extern std::atomic<bool> DiskWritesStopped;
