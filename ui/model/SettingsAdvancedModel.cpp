#include "ui/model/SettingsAdvancedModel.h"

#include "core/Configuration.h"
#include "core/TextHelpers.h"
#include "platform/StrFormat.h"
#include "ui/model/SettingsNumberText.h"

namespace {

using Advanced = CSettingsAdvancedModel;

constexpr std::array<Advanced::LimitRow, 2> kAdvancedLimits{{
    {Advanced::kMaxFiles, "Maximum Number Of Files To Create Per Session", 6,
     "The Max File item cannot be skipped.", "The Max File must be less than 999,999."},
    {Advanced::kMinDiskSpace, "Minimum Disk Free Space ", 11,
     "The Min Disk Space item cannot be skipped.",
     "The Min Disk Space must be less than 99,999,999,999."},
}};

constexpr const char* kModeItems[] = {"Analyze Network", "Analyze & Record", "Record Only"};

} // namespace

std::span<const Advanced::LimitRow> CSettingsAdvancedModel::Limits() {
    return kAdvancedLimits;
}

std::span<const char* const> CSettingsAdvancedModel::ModeItems() {
    return kModeItems;
}

Advanced::Fields CSettingsAdvancedModel::Load(const CConfiguration& options) {
    Fields fields;
    char buffer[32];
    fields.duration = FormatMillisecondsOfDay(static_cast<uint32_t>(options.GetSessionTime()),
                                              buffer, sizeof buffer, false);
    fields.endSession = options.GetRequireEndSession();
    // "Session Mode" 1, 2, 3 is list position 0, 1, 2; any other value shows the first.
    const int mode = options.GetSessionMode();
    fields.mode = mode >= 1 && mode <= static_cast<int>(std::size(kModeItems)) ? mode - 1 : 0;
    fields.maxFiles = StrFormat("%lld", static_cast<long long>(options.GetMaxFileCount()));
    fields.minDiskSpace = StrFormat("%lld", static_cast<long long>(options.GetMinDiskSpace()));
    return fields;
}

std::optional<SettingsRefusal> CSettingsAdvancedModel::Check(const Fields& fields) {
    // An unreadable duration is no refusal: it stores 0, no session limit.
    if (fields.duration.empty())
        return SettingsRefusal{kSessionDuration, "Missing Time",
                               "The session timer cannot be skipped."};
    if (fields.mode < 0 || fields.mode >= static_cast<int>(std::size(kModeItems)))
        return SettingsRefusal{kSessionMode, "Missing Time", "The session mode cannot be skipped."};
    const std::string* texts[] = {&fields.maxFiles, &fields.minDiskSpace};
    for (size_t i = 0; i < kAdvancedLimits.size(); ++i) {
        const LimitRow& row = kAdvancedLimits[i];
        if (texts[i]->empty())
            return SettingsRefusal{row.control, "Missing Parameter", row.emptyText};
        if (texts[i]->size() > row.maxLength)
            return SettingsRefusal{row.control, "Missing Parameter", row.lengthText};
    }
    return std::nullopt;
}

void CSettingsAdvancedModel::Store(const Fields& fields, CConfiguration& options) {
    options.SetSessionTime(static_cast<int>(ParseTimeOfDay(fields.duration.c_str())));
    options.SetRequireEndSession(fields.endSession);
    options.SetSessionMode(fields.mode + 1);
    options.SetMaxFileCount(ReadSettingsNumber64(fields.maxFiles));
    options.SetMinDiskSpace(ReadSettingsNumber64(fields.minDiskSpace));
}
