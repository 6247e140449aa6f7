#include "ui/model/SettingsTelchemyModel.h"

#include "core/Configuration.h"
#include "platform/StrFormat.h"
#include "ui/model/SettingsNumberText.h"

namespace {

using Qos = CSettingsTelchemyModel;
using Options = CConfiguration;
constexpr const char* kQosCaption = "QoS Tab Validation Error";

constexpr std::array<Qos::RegionRow, 7> kRegions{{
    {1163, "North America"},
    {1164, "South America"},
    {1165, "Europe"},
    {1166, "Africa"},
    {1167, "Asia"},
    {1168, "Japan"},
    {1169, "Austrailia"},
}};

constexpr Qos::Delay kNone = Qos::kDelayCount;

constexpr std::array<Qos::DelayRule, Qos::kDelayCount> kDelayRules{{
    {1158, "Min", "Adaptive Buffer", 5, 1, kNone, 10000, kNone,
     "The Jitter Buffer Min must be between 1 and 10000.", &Options::GetJitterBufferMinValue,
     &Options::SetJitterBufferMinValue},
    {1159, "Max", "Adaptive Buffer", 5, 0, Qos::kMin, 10000, kNone,
     "The Jitter Buffer Max must be between Min and 10000.", &Options::GetJitterBufferMaxValue,
     &Options::SetJitterBufferMaxValue},
    {1160, "Nominal", "Adaptive Buffer", 5, 0, Qos::kMin, 0, Qos::kMax,
     "The Jitter Buffer Nominal must be between Min and Max.",
     &Options::GetJitterBufferNominalValue, &Options::SetJitterBufferNominalValue},
    {1171, "Nominal", "Fixed Buffer", 5, 1, kNone, 10000, kNone,
     "The Jitter Buffer Fixed Nominal must be between 1 and 10000.",
     &Options::GetJitterBufferFixedNominalValue, &Options::SetJitterBufferFixedNominalValue},
    {1170, "Early Packets", "Fixed Buffer", 5, 0, Qos::kFixedNominal, 10000, kNone,
     "The Jitter Buffer Early Packets must be between 1 and 10000 and Greater Than Or Equal To "
     "The Nominal.",
     &Options::GetJitterBufferMaxPackets, &Options::SetJitterBufferMaxPackets},
    {1177, "Estimated one way delay:", "", 0, 0, kNone, Qos::kOneWayHigh, kNone,
     "The one way delay estimate must be between 0 and 250.",
     &Options::GetConversationalDelayFactor, &Options::SetConversationalDelayFactor},
}};

} // namespace

std::span<const Qos::RegionRow> CSettingsTelchemyModel::Regions() {
    return kRegions;
}

std::span<const Qos::DelayRule> CSettingsTelchemyModel::Rules() {
    return kDelayRules;
}

int CSettingsTelchemyModel::ShownRegion(int storedCode) {
    return storedCode >= 0 && storedCode < static_cast<int>(kRegions.size()) ? storedCode : 0;
}

Qos::Fields CSettingsTelchemyModel::Load(const CConfiguration& options) {
    Fields fields;
    fields.region = ShownRegion(options.GetTelchemyInternalizationCode());
    fields.adaptive = options.GetJitterBufferMode() == kAdaptiveMode;
    for (size_t i = 0; i < kDelayCount; ++i)
        fields.delays[i] = StrFormat("%d", (options.*kDelayRules[i].get)());
    return fields;
}

std::optional<SettingsRefusal> CSettingsTelchemyModel::Check(const Fields& fields) {
    // No button has the focus for a missing region.
    if (fields.region < 0 || fields.region >= static_cast<int>(kRegions.size()))
        return SettingsRefusal{0, kQosCaption, "The Internatalization Code must be selected."};
    // Both buffers are checked whatever the mode; an empty box reads as 0.
    std::array<int, kDelayCount> values{};
    for (size_t i = 0; i < kDelayCount; ++i) {
        const DelayRule& rule = kDelayRules[i];
        const std::string& text = fields.delays[i];
        values[i] = ReadSettingsNumber(text);
        const int low = rule.lowFrom == kNone ? rule.low : values[rule.lowFrom];
        const int high = rule.highFrom == kNone ? rule.high : values[rule.highFrom];
        const bool tooLong = rule.maxLength != 0 && text.size() > rule.maxLength;
        if (tooLong || values[i] < low || values[i] > high)
            return SettingsRefusal{rule.control, kQosCaption, rule.text};
    }
    return std::nullopt;
}

void CSettingsTelchemyModel::Store(const Fields& fields, CConfiguration& options) {
    options.SetTelchemyInternalizationCode(fields.region);
    options.SetJitterBufferMode(fields.adaptive ? kAdaptiveMode : kFixedMode);
    for (size_t i = 0; i < kDelayCount; ++i)
        (options.*kDelayRules[i].set)(ReadSettingsNumber(fields.delays[i]));
}

std::optional<SettingsRefusal> CSettingsTelchemyModel::RestartNote(int openedWithCode,
                                                                   const Fields& fields) {
    if (fields.region == openedWithCode)
        return std::nullopt;
    return SettingsRefusal{0, "Vantora",
                           "The Internationalization Settings Will Take Effect The Next Time "
                           "Vantora Is Started.",
                           PromptIcon::Information};
}
