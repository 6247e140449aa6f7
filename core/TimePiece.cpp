#include "core/TimePiece.h"

#include "platform/StrFormat.h"

#include <chrono>
#include <ctime>

int64_t CTimePiece::ReadCounter() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

int64_t CTimePiece::CounterFrequency() {
    using Period = std::chrono::steady_clock::period;
    return Period::den / Period::num;
}

int64_t CTimeLap::GetElapsedMicroseconds() const {
    if (startCount <= 0 || stopCount <= startCount)
        return 0;
    double perTick = 1000000.0 / static_cast<double>(CTimePiece::CounterFrequency());
    return static_cast<int64_t>(static_cast<double>(stopCount - startCount) * perTick);
}

void CTimePiece::Start() {
    m_startCount = m_stopCount = 0;
    m_startTime = m_stopTime = 0;
    m_startTime = static_cast<int64_t>(std::time(nullptr));
    m_startCount = ReadCounter();
}

void CTimePiece::Stop(const char* label) {
    int64_t count = ReadCounter();
    m_stopTime = static_cast<int64_t>(std::time(nullptr));
    m_stopCount = count;
    if (m_stopCount <= m_startCount)
        return;
    m_laps.push_back(
        CTimeLap{m_startTime, m_stopTime, m_startCount, m_stopCount, label ? label : ""});
}

std::string CTimePiece::FormatElapsed(int64_t microseconds, int kind, const char* separator) {
    if (separator == nullptr)
        separator = "";
    int64_t seconds = microseconds / 1000000;
    int hours = static_cast<int>(seconds / 3600);
    int minutes = static_cast<int>((seconds % 3600) / 60);
    int secs = static_cast<int>(seconds % 60);
    int fraction = static_cast<int>(microseconds % 1000000);
    switch (kind) {
    case 0:
        return StrFormat("%lld", static_cast<long long>(microseconds));
    case 1:
        return StrFormat("%lld", static_cast<long long>(microseconds / 1000));
    case 2:
        return StrFormat("%02d%s%02d%s%02d%s%06d", hours, separator, minutes, separator, secs,
                         separator, fraction);
    case 3:
        return StrFormat("%02d%s%02d%s%02d%s%03d", hours, separator, minutes, separator, secs,
                         separator, fraction / 1000);
    default:
        return std::string();
    }
}

std::string CTimePiece::FormatDate(int64_t calendarTime, int kind, const char* separator) {
    if (kind != 2 && kind != 3)
        return std::string();
    if (separator == nullptr)
        separator = "";
    time_t time = static_cast<time_t>(calendarTime);
    struct tm local {};
    if (localtime_r(&time, &local) == nullptr)
        return std::string();
    return StrFormat("%02d-%02d-%04d %02d%s%02d%s%02d", local.tm_mon + 1, local.tm_mday,
                     local.tm_year + 1900, local.tm_hour, separator, local.tm_min, separator,
                     local.tm_sec);
}
