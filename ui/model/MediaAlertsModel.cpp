#include "ui/model/MediaAlertsModel.h"

#include "core/TextHelpers.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

using AlertsModel = CMediaAlertsModel;
constexpr const char* kValidationCaption = "Validation Error";
constexpr int kRFactorNumber = 8;
constexpr int kMOSNumber = 9;
constexpr int kDuplicateNumber = 12;

constexpr const char* kJitterLabel = "When the jitter exceeds";
constexpr const char* kIntervalLabel = "When the interval deviates by";
constexpr const char* kLossLabel = "When the packet loss exceeds";
constexpr const char* kBurstLabel = "When the burst packet loss is";

constexpr std::array<AlertsModel::ListRow, AlertsModel::kRowCount> kListRows{{
    {0, "Audio Jitter", AlarmRow::AudioJitter, true, "Invalid Audio Jitter Alert Value",
     "Invalid Audio Jitter Alarm Value", kJitterLabel, "% of optimal interval", "%0.2f"},
    {1, "Audio Interval", AlarmRow::AudioInterval, true, "Invalid Audio Interval Alert Value",
     "Invalid Audio Interval Alarm Value", kIntervalLabel, "% from optimum", "%0.2f"},
    {2, "Audio Packet Loss Percent", AlarmRow::AudioPacketLoss, true,
     "Invalid Audio Packet Loss Value", "Invalid Audio Packet Loss Value", kLossLabel,
     "% of total packets", "%0.0f"},
    {3, "Audio Burst Packet Loss", AlarmRow::AudioBurstLoss, false,
     "Invalid Audio Burst Packet Loss Value", "Invalid Audio Burst Packet Loss Value", kBurstLabel,
     "packets or higher", "%0.0f"},
    {4, "Video Jitter", AlarmRow::VideoJitter, true, "Invalid Video Jitter Alert Value",
     "Invalid Video Jitter Alarm Value", kJitterLabel, "% of optimal interval", "%0.2f"},
    {5, "Video Interval", AlarmRow::VideoInterval, true, "Invalid Video Interval Alert Value",
     "Invalid Video Interval Alarm Value", kIntervalLabel, "% from optimum", "%0.2f"},
    {6, "Video Packet Loss Percent", AlarmRow::VideoPacketLoss, true,
     "Invalid Video Packet Loss Value", "Invalid Video Packet Loss Value", kLossLabel,
     "% of total packets", "%0.0f"},
    {7, "Video Burst Packet Loss", AlarmRow::VideoBurstLoss, false,
     "Invalid Video Burst Packet Loss Value", "Invalid Video Burst Packet Loss Value", kBurstLabel,
     "packets or higher", "%0.0f"},
    {8, "Listening R Factor", AlarmRow::RFactor, true, "Invalid R Factor Alert Value",
     "Invalid R Factor Alarm Value", "When the R Factor is", "% less than optimal", "%0.2f"},
    {9, "Listening MOS Score", AlarmRow::MOS, true, "Invalid MOS Score Alert Value",
     "Invalid MOS Score Alarm Value", "When MOS score is", "% less than optimal", "%0.2f"},
    {10, "One Way Audio Detection", AlarmRow::OneWayAudio, false,
     "Invalid Bi-Directional Audio Value", "Invalid Bi-Directional Audio Value",
     "If Bi-Directional Audio is not detected after", "seconds", "%0.2f"},
    {11, "One Way Video Detection", AlarmRow::OneWayVideo, false,
     "Invalid Bi-Directional Video Value", "Invalid Bi-Directional Video Value",
     "If Bi-Directional Video is not detected after", "seconds", "%0.2f"},
    {12, "Duplicate RTP Stream Destination", AlarmRow::DuplicateDestination, false,
     "Invalid Duplicate Media Destination Value", "Invalid Duplicate Media Destination Value",
     "If a Duplicate RTP Destination is detected after", "packets", "%d"},
}};

// A value box's number: digits with at most one '.', and at least one digit (an empty box or a
// lone '.' is no value, although the looser IsNumber lets both pass as 0). Never negative, as
// a '-' is no digit.
bool ReadValue(const std::string& text, double& value) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!IsNumber(text) || std::none_of(text.begin(), text.end(), digit))
        return false;
    value = std::strtod(text.c_str(), nullptr);
    return true;
}

SettingsRefusal Refuse(int field, const char* text) {
    return SettingsRefusal{field, kValidationCaption, text};
}

} // namespace

std::vector<CMediaAlertsModel::ListRow> CMediaAlertsModel::Rows(bool voiceQuality) {
    std::vector<ListRow> rows;
    for (const ListRow& row : kListRows)
        if (voiceQuality || (row.number != kRFactorNumber && row.number != kMOSNumber))
            rows.push_back(row);
    return rows;
}

const CMediaAlertsModel::ListRow& CMediaAlertsModel::Row(int number) {
    return kListRows[static_cast<size_t>(std::clamp(number, 0, kRowCount - 1))];
}

CMediaAlertsModel::Values CMediaAlertsModel::Show(int number, const CAlarmThresholds& thresholds) {
    const ListRow& row = Row(number);
    if (number == kDuplicateNumber)
        return {StrFormat("%d", thresholds.GetDuplicateAlertThreshold()),
                StrFormat("%d", thresholds.GetDuplicateAlarmThreshold())};
    const CAlarmThresholds::Pair pair = thresholds.GetThresholds(row.row);
    return {StrFormat(row.format, pair.alert), StrFormat(row.format, pair.alarm)};
}

std::optional<SettingsRefusal> CMediaAlertsModel::Check(int number, bool ticked,
                                                        const Values& values) {
    double alert = 0;
    double alarm = 0;
    if (!ReadValue(values.alert, alert))
        return Refuse(kAlertEdit, "Invalid Alert Value - It Must Be A Positive Number");
    if (!ReadValue(values.alarm, alarm))
        return Refuse(kAlertEdit, "Invalid Alarm Value - It Must Be A Positive Number");
    if (alert > kLargestValue)
        return Refuse(kAlertEdit, "Alert Value Must Not Be Greater Than 99999");
    if (alarm > kLargestValue)
        return Refuse(kAlertEdit, "Alarm Value Must Not Be Greater Than 99999");
    if (!(alarm > alert))
        return Refuse(kAlertEdit, "Alert Value Is Not Less Than Alarm Value");
    if (!ticked)
        return std::nullopt;
    const ListRow& row = Row(number);
    // The duplicate destination counts whole packets: a fraction would be cut off unseen.
    const auto passes = [&](const std::string& text, double value) {
        if (number == kDuplicateNumber)
            return IsAllDigits(text);
        return !row.belowHundred || value < 100;
    };
    if (!passes(values.alert, alert))
        return Refuse(kAlertEdit, row.alertText);
    if (!passes(values.alarm, alarm))
        return Refuse(kAlarmEdit, row.alarmText);
    return std::nullopt;
}

void CMediaAlertsModel::Store(int number, bool ticked, const Values& values,
                              CAlarmThresholds& thresholds) {
    const ListRow& row = Row(number);
    thresholds.SetEnabled(row.row, ticked);
    if (!ticked)
        return;
    double alert = 0;
    double alarm = 0;
    if (ReadValue(values.alert, alert) && ReadValue(values.alarm, alarm))
        thresholds.SetThresholds(row.row, alert, alarm);
}
