#include "core/TrafficLog.h"

#include "core/Log.h"
#include "platform/StrFormat.h"

#include <chrono>
#include <cstdarg>

bool CTrafficLogBudget::Admit(TrafficLine kind, const CClock_Time& time, uint64_t& heldBack) {
    heldBack = 0;
    const int index = static_cast<int>(kind);
    if (index < 0 || index >= static_cast<int>(TrafficLine::kCount))
        return false;
    const int64_t now = time.GetTime() != 0
                            ? time.GetSeconds()
                            : std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
    std::lock_guard lock(m_lock);
    Window& window = m_windows[index];
    // A clock that went back (a new replay, a capture of merged files) opens a new window too.
    if (window.start < 0 || now < window.start || now - window.start >= kWindowSeconds) {
        window.start = now;
        window.used = 0;
    }
    if (window.used >= kLinesPerWindow) {
        ++window.heldBack;
        ++window.totalHeldBack;
        return false;
    }
    ++window.used;
    heldBack = window.heldBack;
    window.heldBack = 0;
    return true;
}

uint64_t CTrafficLogBudget::GetHeldBack(TrafficLine kind) const {
    const int index = static_cast<int>(kind);
    if (index < 0 || index >= static_cast<int>(TrafficLine::kCount))
        return 0;
    std::lock_guard lock(m_lock);
    return m_windows[index].totalHeldBack;
}

void CTrafficLogBudget::Reset() {
    std::lock_guard lock(m_lock);
    for (Window& window : m_windows)
        window = Window{};
}

CTrafficLogBudget& TrafficLogBudget() {
    static CTrafficLogBudget budget;
    return budget;
}

namespace {

__attribute__((format(printf, 4, 0))) void WriteTrafficLine(void (*write)(const char*, ...),
                                                            TrafficLine kind,
                                                            const CClock_Time& time,
                                                            const char* format, va_list args) {
    if (HoldLogCall())
        return;
    uint64_t heldBack = 0;
    if (!TrafficLogBudget().Admit(kind, time, heldBack))
        return;
    const std::string text = StrFormatV(format, args);
    if (heldBack > 0)
        write("(%llu similar lines were held back)", static_cast<unsigned long long>(heldBack));
    write("%s", text.c_str());
}

} // namespace

void LogTrafficOverride(TrafficLine kind, const CClock_Time& time, const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteTrafficLine(&LogOverride, kind, time, format, args);
    va_end(args);
}

void LogTrafficDebug(TrafficLine kind, const CClock_Time& time, const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteTrafficLine(&LogDebug, kind, time, format, args);
    va_end(args);
}

void LogTrafficWarning(TrafficLine kind, const CClock_Time& time, const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteTrafficLine(&LogWarning, kind, time, format, args);
    va_end(args);
}

void LogTrafficError(TrafficLine kind, const CClock_Time& time, const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteTrafficLine(&LogError, kind, time, format, args);
    va_end(args);
}

namespace {

bool AdmitTrafficLines(void (*write)(const char*, ...), TrafficLine kind, const CClock_Time& time) {
    // A held caller writes nothing, so it needs no admission either.
    if (HoldLogCall())
        return false;
    uint64_t heldBack = 0;
    if (!TrafficLogBudget().Admit(kind, time, heldBack))
        return false;
    if (heldBack > 0)
        write("(%llu similar lines were held back)", static_cast<unsigned long long>(heldBack));
    return true;
}

} // namespace

bool AdmitTrafficError(TrafficLine kind) {
    return AdmitTrafficLines(&LogError, kind, CClock_Time());
}

bool AdmitTrafficOverride(TrafficLine kind, const CClock_Time& time) {
    return AdmitTrafficLines(&LogOverride, kind, time);
}
