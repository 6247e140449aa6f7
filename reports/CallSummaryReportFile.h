#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CCallSummary;

// Reads a Call Summary report that a probe wrote in tab-separated form: its head line, then one
// 62-column row per call. Each row read whole is handed to `take` as a call summary; a row of
// another shape is skipped and counted in `skippedLines`. False, with `error` saying why, when
// the file cannot be read or its first line is not the Call Summary head of that form.
bool ReadCallSummaryReport(const std::string& path, const std::function<void(CCallSummary&)>& take,
                           int64_t& skippedLines, std::string& error);
