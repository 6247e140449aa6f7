#include "sip/TrafficLog.h"

#include "core/Log.h"
#include "platform/StrFormat.h"

#include <cstdarg>

bool CTrafficLogBudget::Admit(TrafficLine kind, const CClock_Time& time, uint64_t& heldBack) {
    heldBack = 0;
    const int index = static_cast<int>(kind);
    if (index < 0 || index >= static_cast<int>(TrafficLine::kCount))
        return false;
    Window& window = m_windows[index];
    const int64_t now = time.GetSeconds();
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
    return m_windows[index].totalHeldBack;
}

void CTrafficLogBudget::Reset() {
    for (Window& window : m_windows)
        window = Window{};
}

CTrafficLogBudget& SipTrafficLogBudget() {
    static CTrafficLogBudget budget;
    return budget;
}

namespace {

__attribute__((format(printf, 4, 0))) void WriteTrafficLine(void (*write)(const char*, ...),
                                                            TrafficLine kind,
                                                            const CClock_Time& time,
                                                            const char* format, va_list args) {
    uint64_t heldBack = 0;
    if (!SipTrafficLogBudget().Admit(kind, time, heldBack))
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
