#pragma once

#include <string>

class CCallSummary;
class CVoIPCall;
struct ReportHeaderInfo;

// The Call, Error and Watch Summary reports share one layout: 62 columns of a call summary.
namespace CallReportRows {

inline constexpr int kColumnCount = 62;
// The width of a fixed-width row before its CR LF.
inline constexpr int kTextRowWidth = 923;

// The header of the three kinds in an output form (`info.title` names the kind).
std::string Header(int format, const ReportHeaderInfo& info);
// One row of a call summary in an output form; `colour` is the HTML row colour and `layout` the
// tab line's layout (the manager's mode). "" for a form that is none of the three.
std::string Row(const CCallSummary& summary, int format, const char* colour, int layout);

} // namespace CallReportRows

// The colour of a finished call's HTML row: grey without an error, black for an error of a
// timeout or an expired registration, red for any other error.
const char* ReportRowColour(const CVoIPCall& call);
