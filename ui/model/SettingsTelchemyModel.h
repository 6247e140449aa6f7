#pragma once

#include "ui/model/SettingsRefusal.h"

#include <array>
#include <optional>
#include <span>
#include <string>

class CConfiguration;

// The "QoS" page without its controls: the voice-quality region, the jitter-buffer emulator
// (fixed or adaptive, with its delays) and the estimated one-way delay. The region reaches the
// voice-quality library only at start-up, so a changed region brings a note that it takes
// effect at the next start.
class CSettingsTelchemyModel {
public:
    // The delay boxes in the order the page checks and stores them.
    enum Delay : size_t {
        kMin,
        kMax,
        kNominal,
        kFixedNominal,
        kEarlyPackets,
        kOneWayDelay,
        kDelayCount
    };
    static constexpr int kNoRegion = -1;
    static constexpr int kFixedControl = 1161;
    static constexpr int kAdaptiveControl = 1162;
    static constexpr int kOneWaySpinControl = 1242;
    static constexpr int kOneWayHigh = 250;
    static constexpr int kFixedMode = 1;
    static constexpr int kAdaptiveMode = 4;

    struct Fields {
        int region = 0; // the checked region button, kNoRegion when none is
        bool adaptive = true;
        std::array<std::string, kDelayCount> delays;
        bool operator==(const Fields&) const = default;
    };

    struct RegionRow {
        int control;
        const char* caption;
    };
    // A delay's bounds: a constant, or the value of an earlier box (`lowFrom`, `highFrom`) when
    // that is not kDelayCount.
    struct DelayRule {
        int control;
        const char* label;
        const char* group;
        size_t maxLength; // 0: no length test
        int low;
        Delay lowFrom;
        int high;
        Delay highFrom;
        const char* text;
        int (CConfiguration::*get)() const;
        void (CConfiguration::*set)(int);
    };
    static std::span<const RegionRow> Regions();
    static std::span<const DelayRule> Rules();
    // The region the options hold, as the page shows it (any code outside the table shows the
    // first button).
    static int ShownRegion(int storedCode);

    static Fields Load(const CConfiguration& options);
    static std::optional<SettingsRefusal> Check(const Fields& fields);
    static void Store(const Fields& fields, CConfiguration& options);
    // The note after OK when the region stored differs from the code the page was opened
    // with; nullopt when there is nothing to say.
    static std::optional<SettingsRefusal> RestartNote(int openedWithCode, const Fields& fields);
};
