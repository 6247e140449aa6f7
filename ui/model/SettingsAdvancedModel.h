#pragma once

#include "ui/model/SettingsRefusal.h"

#include <array>
#include <optional>
#include <span>
#include <string>

class CConfiguration;

// The "Advanced" page without its controls: the H.245 end-session rule, the capture mode and
// run time of a start with command-line arguments, the most files a session creates and the
// disk space that must stay free.
class CSettingsAdvancedModel {
public:
    enum Control : int {
        kEndSession = 1236,
        kSessionMode = 1178,
        kSessionDuration = 1174,
        kMaxFiles = 1177,
        kMinDiskSpace = 1179,
    };
    static constexpr int kNoMode = -1;

    struct Fields {
        std::string duration; // "Session Duration", as h:m:s
        bool endSession = false;
        int mode = 0; // list position, kNoMode without a selection
        std::string maxFiles;
        std::string minDiskSpace;
        bool operator==(const Fields&) const = default;
    };

    // The two constraint boxes: a 64-bit count or size, typed in digits.
    struct LimitRow {
        int control;
        const char* label;
        size_t maxLength;
        const char* emptyText;
        const char* lengthText;
    };
    static std::span<const LimitRow> Limits();
    static std::span<const char* const> ModeItems();

    static Fields Load(const CConfiguration& options);
    static std::optional<SettingsRefusal> Check(const Fields& fields);
    static void Store(const Fields& fields, CConfiguration& options);
};
