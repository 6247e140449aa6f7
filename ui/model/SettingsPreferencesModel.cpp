#include "ui/model/SettingsPreferencesModel.h"

#include "core/Configuration.h"
#include "platform/StrFormat.h"
#include "ui/model/SettingsNumberText.h"

namespace {

using Prefs = CSettingsPreferencesModel;
using Options = CConfiguration;
constexpr const char* kPreferencesCaption = "Preferences Tab Validation Error";

constexpr std::array<Prefs::CheckRow, Prefs::kCheckCount> kPreferenceChecks{{
    {1024, "Auto Start Analyzer", "General", &Options::GetAutoStart, &Options::SetAutoStart},
    {1025, "Display Settings Summary", "General", &Options::GetShowSettings,
     &Options::SetShowSettings},
    {1154, "Stop Analyzer On Import 'End Of File'", "General", &Options::GetStopAnalyzerOnImportEOF,
     &Options::SetStopAnalyzerOnImportEOF},
    {1075, "Persist Across Sessions", "Watch Items", &Options::GetPersistentWatches,
     &Options::SetPersistentWatches},
    {1076, "Case Sensitive Search", "Watch Items", &Options::GetCaseSensitiveWatchSearches,
     &Options::SetCaseSensitiveWatchSearches},
}};

constexpr std::array<Prefs::ListRow, Prefs::kListCount> kPreferenceLists{{
    {1077, 1078, "Active Calls", &Options::GetCallsInsertTop, &Options::SetCallsInsertTop},
    {1079, 1080, "Registrations", &Options::GetRegistrationsInsertTop,
     &Options::SetRegistrationsInsertTop},
    {1081, 1082, "Watched Calls", &Options::GetWatchesInsertTop, &Options::SetWatchesInsertTop},
    {1083, 1084, "Errors", &Options::GetErrorsInsertTop, &Options::SetErrorsInsertTop},
}};

constexpr std::array<Prefs::NumberRow, Prefs::kNumberCount> kPreferenceNumbers{{
    {1177, "File Size Limit ", "Megs", false, 0, 0, "The file size limit may not be skipped.",
     nullptr, &Options::GetCaptureMediaFileSizeLimit, &Options::SetCaptureMediaFileSizeLimit},
    {1178, "Early Frames Are ", "% Less Than Nominal Interval", true, 1, 99,
     "The early packet factor may not be skipped.",
     "The early packet factor must be greater than 1% and less that 99%.",
     &Options::GetEarlyPacketFactor, &Options::SetEarlyPacketFactor},
    {1179, "Late Frames Are ", "% Greater Than Nominal Interval", true, 1, 1000,
     "The Late packet factor may not be skipped.",
     "The Late packet factor must be greater than 1% and less that 1000%.",
     &Options::GetLatePacketFactor, &Options::SetLatePacketFactor},
}};

} // namespace

std::span<const Prefs::CheckRow> CSettingsPreferencesModel::Checks() {
    return kPreferenceChecks;
}

std::span<const Prefs::ListRow> CSettingsPreferencesModel::Lists() {
    return kPreferenceLists;
}

std::span<const Prefs::NumberRow> CSettingsPreferencesModel::Numbers() {
    return kPreferenceNumbers;
}

Prefs::Fields CSettingsPreferencesModel::Load(const CConfiguration& options, bool quietMode) {
    Fields fields;
    for (size_t i = 0; i < kCheckCount; ++i)
        fields.checks[i] = (options.*kPreferenceChecks[i].get)();
    for (size_t i = 0; i < kListCount; ++i)
        fields.beginning[i] = (options.*kPreferenceLists[i].get)();
    // A stored format that is neither leaves both buttons unchecked.
    const int format = options.GetCaptureMediaFormat();
    fields.mediaFormat = format == kRawDataValue      ? kRawData
                         : format == kPacketizedValue ? kPacketized
                                                      : kNoFormat;
    for (size_t i = 0; i < kNumberCount; ++i)
        fields.numbers[i] = StrFormat("%d", (options.*kPreferenceNumbers[i].get)());
    fields.reboot = quietMode && options.GetRebootStation();
    return fields;
}

std::optional<SettingsRefusal> CSettingsPreferencesModel::Check(const Fields& fields) {
    for (size_t i = 0; i < kNumberCount; ++i) {
        const NumberRow& row = kPreferenceNumbers[i];
        const std::string& text = fields.numbers[i];
        if (text.empty())
            return SettingsRefusal{row.control, kPreferencesCaption, row.emptyText};
        if (!row.ranged)
            continue;
        const int value = ReadSettingsNumber(text);
        if (value < row.low || value > row.high)
            return SettingsRefusal{row.control, kPreferencesCaption, row.rangeText};
    }
    return std::nullopt;
}

void CSettingsPreferencesModel::Store(const Fields& fields, CConfiguration& options,
                                      bool quietMode) {
    for (size_t i = 0; i < kCheckCount; ++i)
        (options.*kPreferenceChecks[i].set)(fields.checks[i]);
    for (size_t i = 0; i < kListCount; ++i)
        (options.*kPreferenceLists[i].set)(fields.beginning[i]);
    options.SetCaptureMediaFormat(fields.mediaFormat == kRawData      ? kRawDataValue
                                  : fields.mediaFormat == kPacketized ? kPacketizedValue
                                                                      : kNoFormatValue);
    for (size_t i = 0; i < kNumberCount; ++i)
        (options.*kPreferenceNumbers[i].set)(ReadSettingsNumber(fields.numbers[i]));
    if (quietMode)
        options.SetRebootStation(fields.reboot);
}
