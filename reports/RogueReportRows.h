#pragma once

#include <string>
#include <vector>

class CRTP_Media_Channel;
struct ReportHeaderInfo;

// One row of the Rogue Audio Summary (16 texts) or the Rogue Video Summary (14 texts): a stream
// that belonged to no call, as it stood when it left the rogue list or when the analyzer
// stopped. Video rows have no R factor and MOS.
class CRogueStreamReportRow {
public:
    explicit CRogueStreamReportRow(bool audio);

    void Clear();
    void Fill(const CRTP_Media_Channel& stream);
    const std::vector<std::string>& Fields() const { return m_fields; }
    // The fields joined by TABs, ended by a line feed.
    std::string& FormatTabLine(std::string& line) const;
    // The row in an output form; "" for a form that is none of the three.
    std::string Line(int format) const;

    // The header of the Rogue Audio (`audio`) or Rogue Video Summary in an output form.
    static std::string Header(bool audio, int format, const ReportHeaderInfo& info);

private:
    bool m_audio;
    std::vector<std::string> m_fields;
};
