#pragma once

#include <array>
#include <cstdint>
#include <string>

class CEndpoint;
struct ReportHeaderInfo;

// One Endpoint Summary row: the eleven texts of one endpoint, in column order, as it stood
// when it left the endpoint list or when the program closed.
class CEndpointReportRow {
public:
    static constexpr int kFieldCount = 11;

    void Clear();
    // `now` is the calendar second the row is taken at; the online span is 0 while a replay
    // runs, since the endpoint's times are the capture's, not the clock's.
    void Fill(const CEndpoint& endpoint, int64_t now);
    const std::string& Field(int index) const { return m_fields[static_cast<size_t>(index)]; }
    // The row in an output form; "" for a form that is none of the three.
    std::string Line(int format) const;

    // The Endpoint Summary header in an output form.
    static std::string Header(int format, const ReportHeaderInfo& info);

private:
    std::array<std::string, kFieldCount> m_fields;
};

// "%H:%M:%S" of a span of seconds, whole days dropped; a negative span shows as 00:00:00.
std::string FormatEndpointOnline(int64_t seconds);
