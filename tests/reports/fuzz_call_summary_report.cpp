// Any bytes as another probe's Call Summary report: reading must neither crash nor take a row
// of another shape, and every call it takes must make a QoS Compare row whose tab form keeps
// its thirty-eight columns and whose HTML form closes its row.

#include "reports/CallSummary.h"
#include "reports/CallSummaryReportFile.h"
#include "reports/QoSCompareReportRow.h"
#include "reports/ReportFormat.h"
#include "tests/kit/FuzzFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void CheckRow(CCallSummary& summary) {
    const CQoSCompareReportRow::SideFigures side = CQoSCompareReportRow::FiguresOf(summary);
    CQoSCompareReportRow row;
    row.Fill(side, side);
    const std::string tab = row.Line(kReportFormatTab);
    if (std::count(tab.begin(), tab.end(), '\t') != CQoSCompareReportRow::kFieldCount - 1)
        abort();
    if (std::count(tab.begin(), tab.end(), '\n') != 1)
        abort();
    const std::string html = row.Line(kReportFormatHtml);
    if (html.find("</tr>") == std::string::npos)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = testkit::FuzzFolder::Write("CallSummary.txt", data, size);
    int64_t skipped = 0;
    std::string error;
    ReadCallSummaryReport(path, CheckRow, skipped, error);
    return 0;
}
