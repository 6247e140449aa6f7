#pragma once

#include "media/AlarmThresholds.h"
#include "ui/model/SettingsRefusal.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

// The "Categories" page of the "Alerts and Alarms" sheet without its controls: the list of
// threshold rows with their ticks, the value boxes of the row selected, the checks of the page's
// apply step in their order, and what a row that passes stores into the page's record.
class CMediaAlertsModel {
public:
    // The controls a refusal puts the focus on.
    static constexpr int kAlertEdit = 1086;
    static constexpr int kAlarmEdit = 1089;
    // Neither value may be above this.
    static constexpr double kLargestValue = 99999;

    // A row of the list: its number (the list item's data), its text and its thresholds row.
    struct ListRow {
        int number;
        const char* text;
        AlarmRow row;
        // The value rule: true when each value must stay below 100 (percentages).
        bool belowHundred;
        // The message of a refused alert value, and of a refused alarm value.
        const char* alertText;
        const char* alarmText;
        // The value boxes' label and unit, and how a value is shown.
        const char* label;
        const char* unit;
        const char* format;
    };
    // The rows in the list's order; the R factor and MOS rows (8 and 9) only when the
    // voice-quality engine was set up, as without it no stream measures them.
    static std::vector<ListRow> Rows(bool voiceQuality);
    // The row of a number (0 to 12), whether listed or not.
    static const ListRow& Row(int number);
    static constexpr int kRowCount = 13;

    // The two value boxes of a row as the page shows them.
    struct Values {
        std::string alert;
        std::string alarm;
        bool operator==(const Values&) const = default;
    };
    static Values Show(int number, const CAlarmThresholds& thresholds);

    // The page's apply step for the row selected: its tick and the texts of both boxes.
    // The general checks come first, ticked or not; a ticked row's values then meet its rule.
    static std::optional<SettingsRefusal> Check(int number, bool ticked, const Values& values);
    // Stores the tick, and for a ticked row both values (whole numbers on the duplicate
    // destination row). Only after Check passed.
    static void Store(int number, bool ticked, const Values& values, CAlarmThresholds& thresholds);
};
