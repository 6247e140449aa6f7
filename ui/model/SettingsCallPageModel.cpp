#include "ui/model/SettingsCallPageModel.h"

#include "core/Configuration.h"
#include "platform/StrFormat.h"

#include <cstdlib>

namespace {

using Model = CSettingsCallPageModel;
constexpr const char* kCaption = "Calls Tab Validation Error";

constexpr std::array<Model::BoxRule, Model::kBoxCount> kRules{{
    {1016, "Maximum Calls:", 6, 1, Model::kMaximumCalls,
     "The maximum calls field may not be skipped.",
     "The maximum calls field must be between 1 and %d.", kCaption, kCaption},
    {1020, "Maximum Registrations:", 6, 1, Model::kMaximumRegistrations,
     "The maximum registrations field may not be skipped.",
     "The maximum registrations field must be between 1 and %d.", kCaption,
     "Registrations Tab Validation Error"},
    {1013, "Startup Timeout:", 5, 0, 3600, "The start-up timeout may not be skipped.",
     "The start-up timeout field must be between 0 and 3600.", kCaption, kCaption},
    {1014, "Idle Timeout  (Both Directions):", 5, 0, 3600,
     "The idle timeout (Both) may not be skipped.",
     "The idle timeout (Both) field must be between 0 and 3600.", kCaption, kCaption},
    {1018, "Idle Timeout  (Either Direction):", 5, 0, 3600,
     "The idle timeout (Either) may not be skipped.",
     "The idle timeout (Either) field must be between 0 and 3600.", kCaption, kCaption},
    {1015, "Shutdown Timeout:", 5, 0, 3600, "The shutdown timeout may not be skipped.",
     "The shutdown timeout field must be between 0 and 3600.", kCaption, kCaption},
    {1017, "Display Time (linger in active list):", 3, 1, 30,
     "The display time may not be skipped.",
     "The display time must be between 1 (don't linger) and 30 seconds.", kCaption, kCaption},
    {1019, "Call History Size:", 4, 1, Model::kMaximumCallHistory,
     "The call history field may not be skipped.",
     "The call history field must be between 1 and %d.", kCaption, kCaption},
}};

int Read(const std::string& text) {
    return std::atoi(text.c_str());
}

} // namespace

std::span<const CSettingsCallPageModel::BoxRule> CSettingsCallPageModel::Rules() {
    return kRules;
}

CSettingsCallPageModel::Fields CSettingsCallPageModel::Load(const CConfiguration& options) {
    const int values[kBoxCount] = {
        options.GetMaxCallsSetting(),       options.GetMaxRegistrationsSetting(),
        options.GetCallStartupTimeout(),    options.GetCallIdleTimeoutBoth(),
        options.GetCallIdleTimeoutEither(), options.GetCallShutdownTimeout(),
        options.GetDisplayTime(),           options.GetCallHistorySize()};
    Fields fields;
    for (size_t i = 0; i < kBoxCount; ++i)
        fields[i] = StrFormat("%d", values[i]);
    return fields;
}

std::optional<SettingsRefusal> CSettingsCallPageModel::Check(const Fields& fields) {
    for (size_t i = 0; i < kBoxCount; ++i) {
        const BoxRule& rule = kRules[i];
        const std::string& text = fields[i];
        if (text.empty())
            return SettingsRefusal{rule.control, rule.emptyCaption, rule.emptyText};
        // A text too long is refused with the range text, under the empty box's caption.
        if (text.size() > rule.maxLength)
            return SettingsRefusal{rule.control, rule.emptyCaption,
                                   StrFormat(rule.rangeText, rule.high)};
        const int value = Read(text);
        if (value < rule.low || value > rule.high)
            return SettingsRefusal{rule.control, rule.rangeCaption,
                                   StrFormat(rule.rangeText, rule.high)};
    }
    return std::nullopt;
}

void CSettingsCallPageModel::Store(const Fields& fields, CConfiguration& options) {
    options.SetMaxCalls(Read(fields[kMaxCalls]));
    options.SetMaxRegistrations(Read(fields[kMaxRegistrations]));
    options.SetCallStartupTimeout(Read(fields[kStartupTimeout]));
    options.SetCallIdleTimeoutBoth(Read(fields[kIdleBoth]));
    options.SetCallIdleTimeoutEither(Read(fields[kIdleEither]));
    options.SetCallShutdownTimeout(Read(fields[kShutdownTimeout]));
    options.SetDisplayTime(Read(fields[kDisplayTime]));
    options.SetCallHistorySize(Read(fields[kCallHistory]));
}
