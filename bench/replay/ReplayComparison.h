#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class CQoSCompare;

// The --compare-with FILE of a replay: the calls of the Call Summary report another probe wrote
// (tab-separated) are the other side of the QoS Compare Summary, and each call the replay
// finishes with a counterpart there leaves one row. Side 1 is named after the capture, side 2
// after the file (the report's rows do not name their probe).
class ReplayComparison {
public:
    ReplayComparison() = default;
    ~ReplayComparison();
    ReplayComparison(const ReplayComparison&) = delete;
    ReplayComparison& operator=(const ReplayComparison&) = delete;

    // Reads `file` and sets the comparison; when the local reports select the QoS Compare
    // Summary, queues its open. False, with `error` saying why, when the file is refused.
    bool Start(const std::string& file, const std::string& capture, std::string& error);
    // With the run: queues the close of the report (its trailer) and unsets the comparison.
    void Finish();
    bool ReportSelected() const { return m_reportOpened; }
    // The file's lines that were no Call Summary row.
    int64_t LinesSkipped() const { return m_linesSkipped; }
    // "Compare ...: value" lines of what was read and compared.
    void PrintFigures(std::FILE* out) const;

private:
    std::shared_ptr<CQoSCompare> m_compare;
    std::string m_file;
    int64_t m_callsRead = 0;
    int64_t m_linesSkipped = 0;
    bool m_reportOpened = false;
};
