#include "core/Log.h"

#include "platform/OutputFile.h"
#include "platform/SignalSafeFormat.h"
#include "platform/StrFormat.h"
#include "platform/TextEscaping.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

std::atomic<bool> DiskWritesStopped{false};

namespace {

// How many numbered names one opening tries while other processes hold the earlier ones (or
// they are not writable) before it gives up.
constexpr int kMaxNameAttempts = 1000;

LogFilter g_globalFilter;

// g_log is swapped under g_logPointerLock, which is held only to copy or replace the pointer;
// a writer keeps its own reference, so a log closed meanwhile lives on until its last line is
// dropped. g_openCloseLock keeps two opens or closes from interleaving.
std::mutex g_logPointerLock;
std::shared_ptr<CLog> g_log;
std::mutex g_openCloseLock;

// What LogCrashLine needs of the global log, readable from a signal handler: the descriptor
// of its open file (-1 while none), and the local time's offset from UTC in seconds.
std::atomic<int> g_crashFd{-1};
std::atomic<long> g_utcOffsetSeconds{0};

std::atomic<LogClockSource> g_clockSource{nullptr};
std::atomic<LogOpenErrorHandler> g_openErrorHandler{nullptr};

std::atomic<uint64_t> g_createdFiles{0};
std::atomic<int64_t> g_maxFileCount{10000};

// Set while this thread is inside the log (writing, opening, rolling over). A line logged from
// there (MayCreateFile's notice during a roll-over) finds no file to go to and is dropped, as it
// would be anyway; dropping it up front keeps the thread from waiting on a lock it holds.
thread_local bool t_insideLog = false;

// Set while a LogHold lives on this thread; t_logCallHeld once a call was held.
thread_local bool t_logHeld = false;
thread_local bool t_logCallHeld = false;

class InsideLog {
public:
    InsideLog() : m_was(t_insideLog) { t_insideLog = true; }
    ~InsideLog() { t_insideLog = m_was; }
    InsideLog(const InsideLog&) = delete;
    InsideLog& operator=(const InsideLog&) = delete;

private:
    bool m_was;
};

LogClockReading SystemClock() {
    using namespace std::chrono;
    auto now = system_clock::now();
    auto sinceEpoch = duration_cast<milliseconds>(now.time_since_epoch()).count();
    time_t seconds = static_cast<time_t>(sinceEpoch / 1000);
    struct tm local {};
    localtime_r(&seconds, &local);
    g_utcOffsetSeconds.store(local.tm_gmtoff, std::memory_order_relaxed);
    LogClockReading reading;
    reading.year = local.tm_year + 1900;
    reading.month = local.tm_mon + 1;
    reading.day = local.tm_mday;
    reading.hour = local.tm_hour;
    reading.minute = local.tm_min;
    reading.second = local.tm_sec;
    reading.millisecond = static_cast<int>(sinceEpoch % 1000);
    reading.steadyMilliseconds =
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return reading;
}

LogClockReading ReadClock() {
    LogClockSource source = g_clockSource.load(std::memory_order_acquire);
    return source ? source() : SystemClock();
}

uint32_t TimeOfDay(const LogClockReading& now) {
    return static_cast<uint32_t>(now.hour) * 3600000u + static_cast<uint32_t>(now.minute) * 60000u +
           static_cast<uint32_t>(now.second) * 1000u + static_cast<uint32_t>(now.millisecond);
}

int DayNumber(const LogClockReading& now) {
    return now.year * 10000 + now.month * 100 + now.day;
}

// Reads the UTC offset now, for a log whose lines are stamped by a test clock.
void NoteUtcOffset() {
    time_t now = std::time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local))
        g_utcOffsetSeconds.store(local.tm_gmtoff, std::memory_order_relaxed);
}

// The local date and time of a moment, from arithmetic alone: localtime_r may take a lock, and
// a crash report runs where none may be taken. The date follows the proleptic Gregorian
// calendar from a count of days since 1970-01-01.
LogClockReading SignalSafeLocalTime() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t local =
        static_cast<int64_t>(now.tv_sec) + g_utcOffsetSeconds.load(std::memory_order_relaxed);
    int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    int64_t secondOfDay = local - days * 86400;

    // Days to year, month and day in eras of 400 years (146097 days).
    int64_t shifted = days + 719468; // from 0000-03-01
    int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    int64_t dayOfEra = shifted - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;

    LogClockReading reading;
    reading.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    reading.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    reading.year = static_cast<int>(yearOfEra + era * 400 + (reading.month <= 2 ? 1 : 0));
    reading.hour = static_cast<int>(secondOfDay / 3600);
    reading.minute = static_cast<int>(secondOfDay / 60 % 60);
    reading.second = static_cast<int>(secondOfDay % 60);
    reading.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return reading;
}

// Writes all of `data` unless the file refuses. Holds no lock, so the crash line can use it.
void WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
}

const char* Tag(int kind) {
    switch (kind) {
    case LOG_TRACE:
        return "[TRACE  ]";
    case LOG_DEBUG:
        return "[Debug  ]";
    case LOG_INFO:
        return "[Info   ]";
    case LOG_WARNING:
        return "[Warning]";
    case LOG_ERROR:
        return "[Error  ]";
    default:
        return "";
    }
}

// Whether `line` starts as an entry of the log does: "MM/DD/YYYY hh:mm:ss:mmm".
bool StartsWithStamp(std::string_view line) {
    static constexpr std::string_view kShape = "99/99/9999 99:99:99:999";
    if (line.size() < kShape.size())
        return false;
    for (size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (kShape[i] == '9' ? !digit : line[i] != kShape[i])
            return false;
    }
    return true;
}

// The text of an entry, escaped for the log, its lines after the first that start with a stamp
// indented as continuation lines are: whatever a text quotes, every entry of the file is one
// the program began.
std::string KeptInItsEntry(std::string_view text) {
    std::string escaped = EscapeLogLines(text);
    static const std::string kIndent(39, ' ');
    for (size_t at = escaped.find('\n'); at != std::string::npos; at = escaped.find('\n', at + 1)) {
        if (StartsWithStamp(std::string_view(escaped).substr(at + 1)))
            escaped.insert(at + 1, kIndent);
    }
    return escaped;
}

std::shared_ptr<CLog> CurrentLog() {
    std::lock_guard lock(g_logPointerLock);
    return g_log;
}

void LogFormatted(int kind, const char* format, va_list args) {
    if (t_insideLog || HoldLogCall())
        return;
    g_globalFilter.NoteLevel(kind);
    if (!g_globalFilter.Accepts(kind))
        return;
    std::shared_ptr<CLog> log = CurrentLog();
    if (!log)
        return;
    std::string text = StrFormatV(format, args);
    log->Write(kind, text.c_str());
}

} // namespace

// ---- Held calls ------------------------------------------------------------------------------

LogHold::LogHold() {
    t_logHeld = true;
    t_logCallHeld = false;
}

LogHold::~LogHold() {
    t_logHeld = false;
    t_logCallHeld = false;
}

bool LogHold::Held() const {
    return t_logCallHeld;
}

bool HoldLogCall() {
    if (!t_logHeld) [[likely]]
        return false;
    t_logCallHeld = true;
    return true;
}

// ---- Level filter ----------------------------------------------------------------------------

void LogFilter::NoteLevel(int kind) {
    if (kind >= LOG_TRACE && kind <= LOG_ERROR)
        lastLevel.store(kind, std::memory_order_relaxed);
}

bool LogFilter::Accepts(int kind) const {
    int configured = level.load(std::memory_order_relaxed);
    if (configured >= kClosed || DiskWritesStopped.load(std::memory_order_relaxed))
        return false;
    switch (kind) {
    case LOG_OVERRIDE:
        return true;
    case LOG_CONTINUATION:
        return lastLevel.load(std::memory_order_relaxed) >= configured;
    default:
        return kind >= LOG_TRACE && kind <= LOG_NONE && kind >= configured;
    }
}

// ---- CLog ------------------------------------------------------------------------------------

CLog::CLog(const std::string& fileName, int level) : CLog(fileName, level, m_ownFilter) {}

CLog::CLog(const std::string& fileName, int level, LogFilter& filter)
    : m_filter(filter), m_baseName(fileName), m_fileName(fileName) {
    SetLevel(level);
    m_filter.lastLevel.store(LOG_NONE, std::memory_order_relaxed);
}

CLog::~CLog() {
    std::lock_guard lock(m_lock);
    CloseLocked();
}

int CLog::GetLevel() const {
    return m_filter.level.load(std::memory_order_relaxed);
}

// A level read from a damaged options file still leaves override lines written.
void CLog::SetLevel(int level) {
    m_filter.level.store(
        std::clamp(level, static_cast<int>(LOG_OVERRIDE), static_cast<int>(LOG_NONE)),
        std::memory_order_relaxed);
}

bool CLog::Open(bool truncate, bool reportErrors) {
    InsideLog inside;
    std::lock_guard lock(m_lock);
    return OpenLocked(truncate, reportErrors);
}

bool CLog::OpenLocked(bool truncate, bool reportErrors) {
    if (m_fd >= 0)
        return false;
    if (!MayCreateFile())
        return false;
    if (m_baseName.empty())
        return false;
    m_bytesWritten = 0;
    m_lastLineTime = 0;

    int lastError = EWOULDBLOCK;
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        std::string name =
            m_fileNumber == 0 ? m_baseName : NumberedLogFileName(m_baseName, m_fileNumber);
        // Never O_TRUNC here: the file may be another process's live log until the lock says
        // otherwise.
        int fd = OpenOutputFile(name, O_WRONLY | O_CREAT | O_APPEND, OutputContent::Text);
        if (fd < 0) {
            int error = errno;
            if (error == EINTR) {
                --attempt;
                continue;
            }
            if (error == EACCES || error == EPERM) {
                lastError = error;
                ++m_fileNumber;
                continue;
            }
            LogOpenErrorHandler handler = g_openErrorHandler.load();
            if (reportErrors && handler)
                handler(name, std::strerror(error));
            return false;
        }
        // Another process writing this name holds the lock: that is the sharing violation of a
        // file opened deny-write, and the answer is the next numbered name. A file system
        // without locks just goes unprotected.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            ++m_fileNumber;
            continue;
        }
        if (truncate && ::ftruncate(fd, 0) != 0) {
            // Not emptied: still a log, whose lines go after the old ones (counted below).
        }
        off_t end = ::lseek(fd, 0, SEEK_END);
        m_bytesWritten = end > 0 ? static_cast<uint64_t>(end) : 0;
        m_fd = fd;
        if (&m_filter == &g_globalFilter) {
            NoteUtcOffset();
            g_crashFd.store(fd, std::memory_order_release);
        }
        m_fileName = name;
        ++m_fileNumber;
        m_openedSteadyMs = ReadClock().steadyMilliseconds;
        return true;
    }
    LogOpenErrorHandler handler = g_openErrorHandler.load();
    if (reportErrors && handler)
        handler(m_baseName, std::strerror(lastError));
    return false;
}

bool CLog::Close() {
    std::lock_guard lock(m_lock);
    return CloseLocked();
}

bool CLog::CloseLocked() {
    if (m_fd < 0)
        return false;
    int fd = m_fd;
    m_fd = -1;
    if (&m_filter == &g_globalFilter)
        g_crashFd.store(-1, std::memory_order_release);
    return ::close(fd) == 0;
}

bool CLog::IsOpen() const {
    std::lock_guard lock(m_lock);
    return m_fd >= 0;
}

std::string CLog::GetFileName() const {
    std::lock_guard lock(m_lock);
    return m_fileName;
}

void CLog::SetConstraint(int mode, uint32_t value) {
    std::lock_guard lock(m_lock);
    m_mode = mode;
    m_limit = mode == LOG_ROLL_SIZE ? static_cast<uint64_t>(value) << 20 : value;
}

void CLog::GetConstraint(int& mode, uint64_t& limit) const {
    std::lock_guard lock(m_lock);
    mode = m_mode;
    limit = m_limit;
}

// Period: a file is rolled over by the first line written once the period has passed since the
// file was opened, measured on the steady clock so that clock changes and daylight saving do not
// stretch or shrink it. A period of zero never rolls (it would make a file per line).
//
// Time of day: a file is rolled over by the first line after the configured time; the rolled
// mark then holds until a line is written before that time again (the next day). Midnight (a
// time of zero) cannot have a line before it, so it is kept by date instead: the first line of a
// new local date rolls the file over, once a day, and a log does not roll at its first line.
bool CLog::IsRollOverDue(const LogClockReading& now, uint32_t timeOfDay) const {
    switch (m_mode) {
    case LOG_ROLL_SIZE:
        return m_limit != 0 && m_bytesWritten > m_limit;
    case LOG_ROLL_PERIOD:
        return m_limit != 0 &&
               now.steadyMilliseconds - m_openedSteadyMs >= static_cast<int64_t>(m_limit);
    case LOG_ROLL_TIME_OF_DAY: {
        if (m_limit == 0)
            return m_lastLineDay != 0 && DayNumber(now) != m_lastLineDay;
        return !m_rolled && (timeOfDay > m_limit || timeOfDay < m_lastLineTime);
    }
    default:
        return false;
    }
}

void CLog::RollOverLocked() {
    CloseLocked();
    m_fileName = m_baseName;
    OpenLocked(true, false);
    m_rolled = true;
}

// The text's control bytes but TAB and its line breaks are written escaped, and a line of it that
// starts with a stamp, as an entry does, is written as a continuation line: text quoted from the
// wire can neither start an entry of its own nor pass a terminal's control sequence on, and the
// program's own texts of several lines keep their layout.
void CLog::Write(int kind, const char* text) {
    if (kind < LOG_OVERRIDE || kind > LOG_CONTINUATION)
        return;
    m_filter.NoteLevel(kind);
    if (!m_filter.Accepts(kind))
        return;
    if (text == nullptr)
        text = "";

    InsideLog inside;
    std::lock_guard lock(m_lock);
    if (m_fd < 0)
        return;
    LogClockReading now = ReadClock();
    uint32_t timeOfDay = TimeOfDay(now);

    bool continuation = kind == LOG_CONTINUATION;
    char stamp[96] = "";
    if (!continuation)
        std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d:%02d:%03d", now.month, now.day,
                      now.year, now.hour, now.minute, now.second, now.millisecond);
    std::string line = StrFormat("%-24.24s %-9.9s %-3.3s %s\n", stamp, Tag(kind),
                                 continuation ? "" : "-->", KeptInItsEntry(text).c_str());
    m_bytesWritten += line.size();

    if (IsRollOverDue(now, timeOfDay))
        RollOverLocked();
    if (m_mode == LOG_ROLL_TIME_OF_DAY && timeOfDay < m_limit)
        m_rolled = false;

    if (m_fd >= 0)
        WriteAllLocked(line.data(), line.size());
    m_lastLineTime = timeOfDay;
    m_lastLineDay = DayNumber(now);
}

void CLog::WriteNewLine() {
    if (DiskWritesStopped.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(m_lock);
    if (m_fd >= 0)
        WriteAllLocked("\n", 1);
}

// A line that cannot be written is lost; the log has nowhere to report it.
void CLog::WriteAllLocked(const char* data, size_t length) {
    WriteAll(m_fd, data, length);
}

// ---- Free functions --------------------------------------------------------------------------

std::string NumberedLogFileName(const std::string& baseName, int number) {
    size_t nameStart = baseName.find_last_of('/');
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = baseName.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart)
        return baseName.substr(0, nameStart) + StrFormat("%03d.", number) +
               baseName.substr(nameStart);
    return baseName.substr(0, dot + 1) + StrFormat("%03d.", number) + baseName.substr(dot + 1);
}

bool OpenLogFile(const std::string& fileName, bool truncate, int level) {
    InsideLog inside;
    std::lock_guard serial(g_openCloseLock);
    if (CurrentLog())
        return false;
    auto log = std::make_shared<CLog>(fileName, level, g_globalFilter);
    if (!log->Open(truncate, true)) {
        g_globalFilter.level.store(LogFilter::kClosed, std::memory_order_relaxed);
        return false;
    }
    std::lock_guard lock(g_logPointerLock);
    g_log = std::move(log);
    return true;
}

bool CloseLogFile() {
    std::lock_guard serial(g_openCloseLock);
    std::shared_ptr<CLog> old;
    {
        std::lock_guard lock(g_logPointerLock);
        old.swap(g_log);
    }
    if (!old)
        return false;
    g_globalFilter.level.store(LogFilter::kClosed, std::memory_order_relaxed);
    return old->Close();
}

#define VANTORA_LOG_FORMATTED(kind)                                                                \
    va_list args;                                                                                  \
    va_start(args, format);                                                                        \
    LogFormatted(kind, format, args);                                                              \
    va_end(args)

void LogError(const char* format, ...) {
    VANTORA_LOG_FORMATTED(LOG_ERROR);
}
void LogWarning(const char* format, ...) {
    VANTORA_LOG_FORMATTED(LOG_WARNING);
}
void LogInfo(const char* format, ...) {
    VANTORA_LOG_FORMATTED(LOG_INFO);
}
void LogDebug(const char* format, ...) {
    VANTORA_LOG_FORMATTED(LOG_DEBUG);
}
void LogTrace(const char* format, ...) {
    VANTORA_LOG_FORMATTED(LOG_TRACE);
}
void LogContinuation(const char* format, ...) {
    VANTORA_LOG_FORMATTED(LOG_CONTINUATION);
}
void LogOverride(const char* format, ...) {
    VANTORA_LOG_FORMATTED(LOG_OVERRIDE);
}

#undef VANTORA_LOG_FORMATTED

void LogTraceText(const char* text) {
    if (t_insideLog || HoldLogCall())
        return;
    g_globalFilter.NoteLevel(LOG_TRACE);
    if (!g_globalFilter.Accepts(LOG_TRACE))
        return;
    if (std::shared_ptr<CLog> log = CurrentLog())
        log->Write(LOG_TRACE, text);
}

void LogNewLine() {
    if (t_insideLog || HoldLogCall())
        return;
    if (std::shared_ptr<CLog> log = CurrentLog())
        log->WriteNewLine();
}

// Every step here is safe in a signal handler: atomics, clock_gettime, arithmetic, write.
void LogCrashLine(int kind, const char* text) {
    if (kind < LOG_OVERRIDE || kind > LOG_CONTINUATION)
        return;
    g_globalFilter.NoteLevel(kind);
    if (!g_globalFilter.Accepts(kind))
        return;
    int fd = g_crashFd.load(std::memory_order_acquire);
    if (fd < 0)
        return;

    bool continuation = kind == LOG_CONTINUATION;
    char stamp[32] = "";
    if (!continuation) {
        LogClockReading now = SignalSafeLocalTime();
        SignalSafeFormat(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d:%02d:%03d", now.month,
                         now.day, now.year, now.hour, now.minute, now.second, now.millisecond);
    }
    char line[4096];
    size_t length = SignalSafeFormat(line, sizeof line, "%-24.24s %-9.9s %-3.3s %s\n", stamp,
                                     Tag(kind), continuation ? "" : "-->", text ? text : "");
    // A cut line still ends its line.
    if (length > 0 && line[length - 1] != '\n')
        line[length - 1] = '\n';
    WriteAll(fd, line, length);
}

void SetLogLevel(int level) {
    if (std::shared_ptr<CLog> log = CurrentLog())
        log->SetLevel(level);
}

void SetLogConstraint(int mode, uint32_t value) {
    if (std::shared_ptr<CLog> log = CurrentLog())
        log->SetConstraint(mode, value);
}

int GetLogLevel() {
    std::shared_ptr<CLog> log = CurrentLog();
    return log ? log->GetLevel() : LOG_NONE;
}

const char* GetLogLevelName(int level) {
    switch (level) {
    case 0:
        return "All (Log Everything)";
    case 2:
        return "Debug (High Verbosity)";
    case 3:
        return "Informational (Medium Verbosity)";
    case 4:
        return "Warnings & Errors (Low Verbosity)";
    case 5:
        return "Errors Only (Errors + Programatic Overrides)";
    case 6:
        return "None (Only Log Programatic Overrides)";
    default:
        return "Undefined (Internal Error)";
    }
}

std::string GetLogFileName() {
    std::shared_ptr<CLog> log = CurrentLog();
    return log ? log->GetFileName() : std::string();
}

bool GetLogConstraint(int& mode, uint64_t& limit) {
    std::shared_ptr<CLog> log = CurrentLog();
    if (!log)
        return false;
    log->GetConstraint(mode, limit);
    return true;
}

bool MayCreateFile() {
    // One indivisible increment: concurrent callers each get their own count.
    uint64_t count = g_createdFiles.fetch_add(1, std::memory_order_relaxed) + 1;
    if (DiskWritesStopped.load(std::memory_order_relaxed))
        return false;
    int64_t maximum = g_maxFileCount.load(std::memory_order_relaxed);
    if (maximum < 0 || count > static_cast<uint64_t>(maximum))
        return false;
    if (count == static_cast<uint64_t>(maximum))
        LogOverride("***NOTICE***   Vantora Has Created %lld Files In This Session. No More Files "
                    "Will Be Created.",
                    static_cast<long long>(maximum));
    return true;
}

void SetMaxFileCount(int64_t maximum) {
    g_maxFileCount.store(maximum);
}
int64_t GetMaxFileCount() {
    return g_maxFileCount.load();
}
void SetCreatedFileCount(uint64_t count) {
    g_createdFiles.store(count);
}
uint64_t GetCreatedFileCount() {
    return g_createdFiles.load();
}

void SetLogClockSource(LogClockSource source) {
    g_clockSource.store(source);
}
void SetLogOpenErrorHandler(LogOpenErrorHandler handler) {
    g_openErrorHandler.store(handler);
}
