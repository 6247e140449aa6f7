#pragma once

#include <array>
#include <string>

class CRTCP_Media_Channel;
class CRTP_Media_Channel;
class CVoIPCall;
struct ReportHeaderInfo;

// One RTCP XR Summary row: who sent the last VoIP-metrics report of one of a call's RTCP
// streams (or of the RTCP stream beside a rogue stream), the stream's addresses and count, and
// the report's figures as readable texts. A stream without a decoded report gives a row of
// empty texts.
class CRTCPXRReportRow {
public:
    static constexpr int kFieldCount = 30;
    // The party and media codes of the call's four RTCP streams.
    static constexpr int kSourceParty = 88;
    static constexpr int kDestParty = 77;
    static constexpr int kAudio = 11;
    static constexpr int kVideo = 22;

    void Clear();
    // What a rogue stream's row shows where a call's shows its party.
    static constexpr const char* kRogueIdentification = "Rogue";

    void Fill(const CVoIPCall& call, CRTCP_Media_Channel& channel, int party, int media);
    // The row of the RTCP stream beside a rogue stream: its media is the stream's class.
    void Fill(const CRTP_Media_Channel& stream, CRTCP_Media_Channel& channel);
    const std::string& Field(int index) const { return m_fields[static_cast<size_t>(index)]; }
    // The row in an output form; "" for a form that is none of the three.
    std::string Line(int format) const;

    // The RTCP XR Summary header in an output form.
    static std::string Header(int format, const ReportHeaderInfo& info);

private:
    void FillAs(const std::string& identification, CRTCP_Media_Channel& channel, int media);

    std::array<std::string, kFieldCount> m_fields;
};

// A level byte of a VoIP-metrics block (signal, noise, echo return loss): a signed dB value in
// two's complement, 127 standing for "unavailable".
std::string FormatXRLevel(uint8_t level);
