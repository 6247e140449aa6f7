#pragma once

#include <array>
#include <string>

class CCallSummary;
struct ReportHeaderInfo;

// One QoS Compare Summary row: a call as two probes measured it, nineteen figures of each side
// (its probe's name, then the source and the destination audio stream) in neighbouring columns.
// The tab-separated form carries all thirty-eight; the fixed-width form the call's two addresses
// and the four listening MOS figures; the HTML form the four MOS figures.
class CQoSCompareReportRow {
public:
    static constexpr int kFigureCount = 19;
    static constexpr int kFieldCount = 2 * kFigureCount;
    // The first figure of a side names the probe that measured it.
    static constexpr int kPeerNameFigure = 0;

    // The nineteen figures of one side, in the columns' order.
    using SideFigures = std::array<std::string, kFigureCount>;
    // The figures of a call summary; its probe's name is the one its `reportedBy` holds.
    static SideFigures FiguresOf(const CCallSummary& summary);

    void Fill(const SideFigures& side1, const SideFigures& side2);
    // Value `index` in the tab-separated order ("PeerName 1", "PeerName 2", ...).
    const std::string& Field(int index) const { return m_fields[static_cast<size_t>(index)]; }
    // The row in an output form; "" for a form that is none of the three.
    std::string Line(int format) const;

    // The QoS Compare Summary header in an output form.
    static std::string Header(int format, const ReportHeaderInfo& info);

private:
    std::array<std::string, kFieldCount> m_fields;
};
