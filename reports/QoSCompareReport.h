#pragma once

#include <string>

struct ReportHeaderInfo;

// The QoS Compare Summary header in an output form: the 38 titles of the two compared calls in
// the tab-separated form; in the fixed-width and HTML forms the six columns of the stream
// summary its rows there carry (identification, media, both addresses, packet count, jitter
// buffer absolute maximum delay).
std::string QoSCompareReportHeader(int format, const ReportHeaderInfo& info);
