#pragma once

#include <string>
#include <vector>

class CConfiguration;
class CReportManager;

// One row of the "Current Settings" list: its "Setting" and "Value" cells.
struct SettingsSummaryRow {
    std::string setting;
    std::string value;
    bool operator==(const SettingsSummaryRow&) const = default;
};

// The rows of "Current Settings": logging, watch capture, call limits, the enabled reports
// ("None Selected" without any) and the watch values ("None" without any), with empty rows
// between the groups.
std::vector<SettingsSummaryRow> SettingsSummaryRows(const CConfiguration& options,
                                                    const CReportManager& reports,
                                                    const std::vector<std::string>& watches);
