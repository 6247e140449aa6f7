#pragma once

#include <filesystem>
#include <string>

namespace testkit {

// Settings in `folder` under which any audio jitter at all raises an alert and an alarm, and
// the Alert and Alarm Summary files are written tab-separated.
void WriteAlertReportSettings(const std::filesystem::path& folder);

// The rows of a tab-separated Alert or Alarm Summary (its head line left out) whose second
// column holds `text`; the whole file goes to `read` when given.
int AlertReportRows(const std::filesystem::path& file, const std::string& text,
                    std::string* read = nullptr);

} // namespace testkit
