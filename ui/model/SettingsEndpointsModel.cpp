#include "ui/model/SettingsEndpointsModel.h"

#include "core/Configuration.h"
#include "platform/StrFormat.h"
#include "ui/model/SettingsNumberText.h"

namespace {

using Endpoints = CSettingsEndpointsModel;
using Options = CConfiguration;
constexpr const char* kEndpointsCaption = "Endpoints Tab Validation Error";

constexpr std::array<Endpoints::CountRow, Endpoints::kCountCount> kEndpointCounts{{
    {1104, 1105, "Call History Buffer Size:", 1, 64,
     "The Endpoint Call History buffer size must be between 1 and 64.", &Options::GetEPHistorySize,
     &Options::SetEPHistorySize},
    {1106, 1107, "Maximum Endpoints:", 1, 65536,
     "The maximum number of observed endpoints must be between 1 and 65,536.",
     &Options::GetMaxEndpoints, &Options::SetMaxEndpoints},
    {1108, 1109, "Top Talker Count:", 1, 64, "The Top Talker Count size must be between 1 and 64.",
     &Options::GetTopTalkerCount, &Options::SetTopTalkerCount},
}};

constexpr Endpoints::Count kEndpointRowOrder[] = {Endpoints::kMaxEndpoints, Endpoints::kHistorySize,
                                                  Endpoints::kTopTalkers};

constexpr const char* kSortItems[] = {"By Time", "By Calls", "By Bandwidth"};

} // namespace

std::span<const Endpoints::CountRow> CSettingsEndpointsModel::Counts() {
    return kEndpointCounts;
}

std::span<const Endpoints::Count> CSettingsEndpointsModel::RowOrder() {
    return kEndpointRowOrder;
}

std::span<const char* const> CSettingsEndpointsModel::SortItems() {
    return kSortItems;
}

Endpoints::Fields CSettingsEndpointsModel::Load(const CConfiguration& options) {
    Fields fields;
    for (size_t i = 0; i < kCountCount; ++i)
        fields.counts[i] = StrFormat("%d", (options.*kEndpointCounts[i].get)());
    // A stored sort outside the list shows its first item.
    const int sort = options.GetTopTalkerSort();
    fields.sort = sort >= 0 && sort < static_cast<int>(std::size(kSortItems)) ? sort : 0;
    return fields;
}

std::optional<SettingsRefusal> CSettingsEndpointsModel::Check(const Fields& fields) {
    for (size_t i = 0; i < kCountCount; ++i) {
        const CountRow& row = kEndpointCounts[i];
        const int value = ReadSettingsNumber(fields.counts[i]);
        if (value < row.low || value > row.high)
            return SettingsRefusal{row.control, kEndpointsCaption, row.rangeText};
    }
    if (fields.sort < 0 || fields.sort >= static_cast<int>(std::size(kSortItems)))
        return SettingsRefusal{kSortControl, "Missing Sort",
                               "The Top Talker Sort cannot be skipped."};
    return std::nullopt;
}

void CSettingsEndpointsModel::Store(const Fields& fields, CConfiguration& options) {
    for (size_t i = 0; i < kCountCount; ++i)
        (options.*kEndpointCounts[i].set)(ReadSettingsNumber(fields.counts[i]));
    options.SetTopTalkerSort(fields.sort);
}
