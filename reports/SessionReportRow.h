#pragma once

#include <array>
#include <cstdint>
#include <string>

struct ReportHeaderInfo;

// The session totals that one Session Summary row prints.
struct SessionCounters {
    int64_t seconds = 0; // since the session started; 0 leaves every cell empty
    int64_t packets = 0;
    int64_t lostPackets = 0;
    int64_t h323Packets = 0; // RAS, H.225.0 and H.245
    int64_t sipPackets = 0;  // over TCP and UDP
    int64_t rtpPackets = 0;
    int64_t rtcpPackets = 0;
    int64_t bytes = 0;
    int64_t h323Bytes = 0;
    int64_t sipBytes = 0;
    int64_t rtpBytes = 0;
    int64_t rtcpBytes = 0;
    int64_t h323Calls = 0;
    int64_t sipCalls = 0;
};

// The analyzers that count their own protocol's packets and bytes fill them in through a source
// they install at start-up; the totals, losses and calls come from the shared statistics.
using SessionProtocolCountersSource = void (*)(SessionCounters& counters);
void SetSessionProtocolCountersSource(SessionProtocolCountersSource source);

// The counters now, for a session that started at `startTime` (calendar seconds, 0 when it has
// not started yet) seen at `now`.
SessionCounters ReadSessionCounters(int64_t startTime, int64_t now);

// One Session Summary row: 27 texts, in field order.
class CSessionReportRow {
public:
    static constexpr int kFieldCount = 27;

    void Fill(const SessionCounters& counters);
    const std::string& Field(int index) const { return m_fields[static_cast<size_t>(index)]; }
    // The row in an output form; "" for a form that is none of the three.
    std::string Line(int format) const;

    // The Session Summary header in an output form.
    static std::string Header(int format, const ReportHeaderInfo& info);

private:
    std::array<std::string, kFieldCount> m_fields;
};
