#include "ui/model/RowTexts.h"

#include "core/TextHelpers.h"
#include "platform/StrFormat.h"

#include <ctime>

namespace {

constexpr int64_t kSecondsPerDay = 86400;

} // namespace

std::string FormatClockTime(int64_t seconds) {
    return FormatLocalTime(seconds, "%H:%M:%S");
}

std::string FormatSpan(int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    return StrFormat("%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                     static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}

std::string FormatDaySpan(int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    // The days stand in front, so the clock part keeps only what is left of the last day.
    return StrFormat("%dD %s", static_cast<int>(seconds / kSecondsPerDay),
                     FormatSpan(seconds % kSecondsPerDay).c_str());
}

std::string FormatCount(int64_t value) {
    std::string text;
    FormatThousands64String(value, text);
    return text;
}
