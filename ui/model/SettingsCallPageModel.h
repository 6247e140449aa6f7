#pragma once

#include "ui/model/SettingsRefusal.h"

#include <array>
#include <optional>
#include <span>
#include <string>

class CConfiguration;

// The "Calls" page without its controls: eight edit boxes, each an option shown as "%d", checked
// in the page's order (an empty box, then a text too long, then a value out of range).
class CSettingsCallPageModel {
public:
    // The bounds of "Maximum Calls" (the six-digit box's own limit) and "Maximum Registrations".
    static constexpr int kMaximumCalls = 999999;
    static constexpr int kMaximumRegistrations = 50000;
    static constexpr int kMaximumCallHistory = 1000;

    // The boxes in the order OnApply takes them.
    enum Box : size_t {
        kMaxCalls,
        kMaxRegistrations,
        kStartupTimeout,
        kIdleBoth,
        kIdleEither,
        kShutdownTimeout,
        kDisplayTime,
        kCallHistory,
        kBoxCount
    };
    using Fields = std::array<std::string, kBoxCount>;

    struct BoxRule {
        int control;
        const char* label;
        size_t maxLength;
        int low;
        int high;
        const char* emptyText;
        const char* rangeText; // may hold "%d": the upper bound
        const char* emptyCaption;
        const char* rangeCaption;
    };
    static std::span<const BoxRule> Rules();

    static Fields Load(const CConfiguration& options);
    static std::optional<SettingsRefusal> Check(const Fields& fields);
    static void Store(const Fields& fields, CConfiguration& options);
};
