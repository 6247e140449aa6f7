#pragma once

#include "core/Clock_Time.h"

#include <cstdint>
#include <mutex>
#include <string>

// Log lines that traffic drives (one per message, one per refused call) go through a budget per
// kind of line, so that a flood of odd messages cannot fill the disk: at most kLinesPerWindow
// lines of a kind per kWindowSeconds of capture time; when a window closes with lines held back,
// its first admitted line of the next window says how many. Capture time keeps replays
// reproducible; lines without one (time 0: the parser, which peers use too) are timed by the
// steady clock. Any thread may use it.
enum class TrafficLine : int {
    SdpMissing,
    SdpAudioError,
    SdpNoAudio,
    SdpNoAddress,
    TooManyCalls,
    TooManyRegistrations,
    NotInCallFilter,
    NotSip,
    UnknownDialog,
    ParseFailure,
    PartyLine,
    Oversized,
    Malformed,
    RtpRefused,
    RtcpRoundTrip,
    RogueRefused,
    RogueChange,
    HalfOpenAtLimit,
    HalfOpenAged,
    kCount
};

class CTrafficLogBudget {
public:
    static constexpr int kLinesPerWindow = 20;
    static constexpr int64_t kWindowSeconds = 60;

    // True when a line of `kind` at `time` may be written. `heldBack` receives the number of
    // lines of the kind held back since the last admitted one (0 mostly).
    bool Admit(TrafficLine kind, const CClock_Time& time, uint64_t& heldBack);
    uint64_t GetHeldBack(TrafficLine kind) const;
    void Reset();

private:
    struct Window {
        int64_t start = -1;
        int used = 0;
        uint64_t heldBack = 0;
        uint64_t totalHeldBack = 0;
    };
    mutable std::mutex m_lock;
    Window m_windows[static_cast<int>(TrafficLine::kCount)]; // guarded by m_lock
};

// The budget of every analyzer.
CTrafficLogBudget& TrafficLogBudget();

// Writes a traffic-driven line at override or debug level when the budget admits it.
void LogTrafficOverride(TrafficLine kind, const CClock_Time& time, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void LogTrafficDebug(TrafficLine kind, const CClock_Time& time, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void LogTrafficWarning(TrafficLine kind, const CClock_Time& time, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void LogTrafficError(TrafficLine kind, const CClock_Time& time, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Whether a line of `kind` without capture time may be written now; a note of the lines held
// back before it is written first at error level. For callers that follow the line with
// continuation lines of their own.
bool AdmitTrafficError(TrafficLine kind);
// The same for a block of override lines about the packet captured at `time`.
bool AdmitTrafficOverride(TrafficLine kind, const CClock_Time& time);
