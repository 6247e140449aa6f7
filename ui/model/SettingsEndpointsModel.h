#pragma once

#include "ui/model/SettingsRefusal.h"

#include <array>
#include <optional>
#include <span>
#include <string>

class CConfiguration;

// The "Endpoints" page without its controls: three counts, each in a box with an up-down
// control, and the sort of the top talkers.
class CSettingsEndpointsModel {
public:
    // The counts in the order the page checks and stores them.
    enum Count : size_t { kHistorySize, kMaxEndpoints, kTopTalkers, kCountCount };
    static constexpr int kSortControl = 1180;
    static constexpr int kNoSort = -1;

    struct Fields {
        std::array<std::string, kCountCount> counts;
        int sort = 0; // item index, kNoSort without a selection
        bool operator==(const Fields&) const = default;
    };

    struct CountRow {
        int control;
        int spinControl;
        const char* label;
        int low;
        int high;
        const char* rangeText;
        int (CConfiguration::*get)() const;
        void (CConfiguration::*set)(int);
    };
    static std::span<const CountRow> Counts();
    // The counts in the order the page shows them.
    static std::span<const Count> RowOrder();
    static std::span<const char* const> SortItems();

    static Fields Load(const CConfiguration& options);
    static std::optional<SettingsRefusal> Check(const Fields& fields);
    static void Store(const Fields& fields, CConfiguration& options);
};
