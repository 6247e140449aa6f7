#pragma once

#include "ui/model/SettingsRefusal.h"

#include <array>
#include <optional>
#include <span>
#include <string>

class CConfiguration;

// The "Preferences" page without its controls: five switches, where each of four lists inserts
// its new entries, the format of media capture files, and three numbers (the file size limit
// and the early and late factors of RTP video frames), checked in the page's order.
class CSettingsPreferencesModel {
public:
    enum MediaFormat : int { kRawData, kPacketized, kNoFormat };
    enum Number : size_t { kFileSizeLimit, kEarlyFactor, kLateFactor, kNumberCount };
    static constexpr size_t kCheckCount = 5;
    static constexpr size_t kListCount = 4;

    static constexpr int kRebootControl = 1026;
    static constexpr int kRawDataControl = 1185;
    static constexpr int kPacketizedControl = 1186;
    // The option values of "Capture Media Format".
    static constexpr int kRawDataValue = 12;
    static constexpr int kPacketizedValue = 34;
    static constexpr int kNoFormatValue = 56;

    struct Fields {
        std::array<bool, kCheckCount> checks{};
        std::array<bool, kListCount> beginning{}; // "Beginning" checked, else "End"
        MediaFormat mediaFormat = kRawData;
        std::array<std::string, kNumberCount> numbers;
        bool reboot = false; // "Reboot on failure": shown and stored in quiet mode only
        bool operator==(const Fields&) const = default;
    };

    struct CheckRow {
        int control;
        const char* caption;
        const char* group;
        bool (CConfiguration::*get)() const;
        void (CConfiguration::*set)(bool);
    };
    struct ListRow {
        int beginningControl;
        int endControl;
        const char* group;
        bool (CConfiguration::*get)() const;
        void (CConfiguration::*set)(bool);
    };
    struct NumberRow {
        int control;
        const char* before; // the text before the box
        const char* after;  // the text after it
        bool ranged;        // the file size limit has no bounds
        int low;
        int high;
        const char* emptyText;
        const char* rangeText;
        int (CConfiguration::*get)() const;
        void (CConfiguration::*set)(int);
    };
    static std::span<const CheckRow> Checks();
    static std::span<const ListRow> Lists();
    static std::span<const NumberRow> Numbers();

    static Fields Load(const CConfiguration& options, bool quietMode);
    static std::optional<SettingsRefusal> Check(const Fields& fields);
    // "Reboot Station" is stored in quiet mode only, where its box is shown.
    static void Store(const Fields& fields, CConfiguration& options, bool quietMode);
};
