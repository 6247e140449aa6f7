#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// The process-wide debug log. Every function does nothing (or returns false) while no log is
// open, so any thread may log at any time, even while another thread closes and reopens it.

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

// Roll-over modes of SetLogConstraint.
enum LogRollOver : int {
    LOG_ROLL_NONE = 0,
    LOG_ROLL_SIZE = 1,
    LOG_ROLL_PERIOD = 2,
    LOG_ROLL_TIME_OF_DAY = 3,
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

// The log's way out of a signal handler, for the crash report: one line of the given kind,
// filtered, stamped and laid out as every other line, written straight to the open log's file
// without taking the log's lock or allocating. The local time is the system clock moved by the
// UTC offset the log saw last (at its opening or its last stamped line), so a crash soon after
// a daylight-saving change may be stamped an hour off. The line is not counted towards a
// roll-over, and a line longer than 4 KB is cut. Does nothing while no log is open.
void LogCrashLine(int kind, const char* text);

// Work that a thread does ahead of time for the thread that owns it (a SIP message parsed
// before the IP thread reaches its frame) must leave the log alone: what that work would log is
// the owner's to log, in the owner's order and under the owner's budgets. While a LogHold lives
// on a thread, every log call of that thread (the traffic lines and their budgets included)
// writes nothing and changes no state of the log; Held tells whether any was made, so that the
// work can be thrown away and left to the owner to do again. Holds do not nest.
class LogHold {
public:
    LogHold();
    ~LogHold();
    LogHold(const LogHold&) = delete;
    LogHold& operator=(const LogHold&) = delete;

    bool Held() const;
};
// True, and the call noted, when this thread's log calls are held: a log function returns at
// once then. For the writers outside this file (the traffic lines).
bool HoldLogCall();

// Levels outside 0-6 are taken as the nearest of them.
void SetLogLevel(int level);
// Mode LOG_ROLL_SIZE takes megabytes; the period takes milliseconds; the time of day takes
// milliseconds after local midnight.
void SetLogConstraint(int mode, uint32_t value);

// The level of the open log, LOG_NONE when there is none.
int GetLogLevel();
// The settings page's name of a level ("Undefined (Internal Error)" for one it does not offer).
const char* GetLogLevelName(int level);
// The name of the file now written, "" when no log is open.
std::string GetLogFileName();
// The roll-over mode and limit (bytes, or milliseconds); false when no log is open.
bool GetLogConstraint(int& mode, uint64_t& limit);

// Whether this run of the program may create one more file (the per-run file limit). Every
// writer that creates a file of its own asks first and reports its own refusal.
bool MayCreateFile();
// "Max File Count" of the options; 10000 until the options say otherwise.
void SetMaxFileCount(int64_t maximum);
int64_t GetMaxFileCount();
// The number of MayCreateFile calls so far. The disk-space check sets it past the maximum so
// that no further file is created.
void SetCreatedFileCount(uint64_t count);
uint64_t GetCreatedFileCount();

// The name of the log's file number `number` (1 and up): the number goes before the extension of
// the file name ("trace.log", 2: "trace.002.log"), or in front of a name without one
// ("tracelog", 2: "002.tracelog"). Dots in folder names are not extensions.
std::string NumberedLogFileName(const std::string& baseName, int number);

// Set once when free disk space runs low: no more log lines and no more files.
extern std::atomic<bool> DiskWritesStopped;

// Where the log reads the local time. Tests install a fixed clock; nullptr restores the system
// clock. `steadyMilliseconds` only has to grow with real time (the period roll-over uses it).
struct LogClockReading {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int64_t steadyMilliseconds = 0;
};
using LogClockSource = LogClockReading (*)();
void SetLogClockSource(LogClockSource source);

// Called when the log file given to OpenLogFile cannot be opened for a reason other than another
// process holding it (a missing folder, a name that is a folder...), so that the program can tell
// the user. The log itself reports nothing: there is no log to report to. nullptr removes it.
using LogOpenErrorHandler = void (*)(const std::string& fileName, const std::string& reason);
void SetLogOpenErrorHandler(LogOpenErrorHandler handler);

// The level filter of a log: the configured level and the level of the last leveled line handed
// to it. The global log shares one with the free functions, which thus drop filtered lines
// without any lock.
struct LogFilter {
    static constexpr int kClosed = LOG_CONTINUATION + 1; // no log: nothing passes
    std::atomic<int> level{kClosed};
    std::atomic<int> lastLevel{LOG_NONE};

    // Records the level of a leveled line before any filtering, so that a continuation of a
    // filtered line is dropped too.
    void NoteLevel(int kind);
    // Whether a line of this kind would be written now.
    bool Accepts(int kind) const;
};

// One log file with its level filter and roll-over. The free functions above serve the one
// global instance; tests may use their own. Thread-safe: any thread may call Write.
class CLog {
public:
    CLog(const std::string& fileName, int level);
    // A log that filters through `filter` (the global log's, shared with the free functions).
    CLog(const std::string& fileName, int level, LogFilter& filter);
    ~CLog();
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // True when a file is open afterwards. `reportErrors` passes an unexpected open failure to
    // the open-error handler (the first opening only; a failed roll-over stays silent).
    bool Open(bool truncate, bool reportErrors = false);
    // True when an open file was closed.
    bool Close();
    void Write(int kind, const char* text);
    void WriteNewLine();

    int GetLevel() const;
    void SetLevel(int level);
    void SetConstraint(int mode, uint32_t value);
    void GetConstraint(int& mode, uint64_t& limit) const;
    std::string GetFileName() const;
    bool IsOpen() const;

private:
    bool OpenLocked(bool truncate, bool reportErrors);
    bool CloseLocked();
    bool IsRollOverDue(const LogClockReading& now, uint32_t timeOfDay) const;
    void RollOverLocked();
    void WriteAllLocked(const char* data, size_t length);

    LogFilter m_ownFilter;
    LogFilter& m_filter;

    mutable std::mutex m_lock;
    // Everything below is guarded by m_lock.
    std::string m_baseName;
    std::string m_fileName;
    int m_fd = -1;
    int m_mode = LOG_ROLL_SIZE;
    uint64_t m_limit = 10u * 1024u * 1024u;
    uint64_t m_bytesWritten = 0;
    int m_fileNumber = 0;
    uint32_t m_lastLineTime = 0;
    bool m_rolled = false;
    int64_t m_openedSteadyMs = 0;
    int m_lastLineDay = 0;
};
