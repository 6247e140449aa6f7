#pragma once

#include "core/InstanceCounters.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CVoIPCall;

// One limit set of the dial plans: a call whose numbers have lengths inside an enabled plan's
// bounds is not announced. A bound of 0 leaves its side out of the plan.
struct CDialPlan {
    std::string name;
    bool enabled = false;
    int srcmin = 0;
    int srcmax = 0;
    int dstmin = 0;
    int dstmax = 0;
    int protocol = -1; // -1 every protocol, else a call protocol number (0 H.323, 1 SIP, 5 Skinny)
};

// A finished (or running) call as display texts: every figure formatted once, as it is shown,
// so that the report rows, the peer documents and the database print the same values.
//
// The texts are numbered as the tab lines and the database rows use them; `Field` names every
// number, and `summary[CCallSummary::callId]` reads or sets one. A record is a short-lived
// value of one thread: built from a call, formatted and dropped.
class CCallSummary : private InstanceCounted<InstanceCounter::CallSummarysCreated,
                                             InstanceCounter::CallSummarysDeleted> {
public:
    enum Field : int {
        protocol = 0,
        duration = 1,
        startTime = 2,
        endTime = 3,
        result = 4,
        errorCode = 5,
        errorText = 6,
        sourceAddress = 7,
        sourceId = 8,
        sourceName = 9,
        destAddress = 10,
        destId = 11,
        destName = 12,
        callId = 13,
        confId = 14,
        // Source audio stream.
        srcAudioFormat = 15,
        srcAudioPackets = 16,
        srcAudioJitter = 17,
        srcAudioJitterLow = 18,
        srcAudioJitterHigh = 19,
        srcAudioInterval = 20,
        srcAudioIntervalLow = 21,
        srcAudioIntervalHigh = 22,
        srcAudioRFactor = 23,
        srcAudioMos = 24,
        srcAudioLost = 25,
        // Source video stream.
        srcVideoFormat = 26,
        srcVideoPackets = 27,
        srcVideoJitter = 28,
        srcVideoJitterLow = 29,
        srcVideoJitterHigh = 30,
        srcVideoInterval = 31,
        srcVideoIntervalLow = 32,
        srcVideoIntervalHigh = 33,
        srcVideoLost = 34,
        // Destination audio stream.
        dstAudioFormat = 35,
        dstAudioPackets = 36,
        dstAudioJitter = 37,
        dstAudioJitterLow = 38,
        dstAudioJitterHigh = 39,
        dstAudioInterval = 40,
        dstAudioIntervalLow = 41,
        dstAudioIntervalHigh = 42,
        dstAudioRFactor = 43,
        dstAudioMos = 44,
        dstAudioLost = 45,
        // Destination video stream.
        dstVideoFormat = 46,
        dstVideoPackets = 47,
        dstVideoJitter = 48,
        dstVideoJitterLow = 49,
        dstVideoJitterHigh = 50,
        dstVideoInterval = 51,
        dstVideoIntervalLow = 52,
        dstVideoIntervalHigh = 53,
        dstVideoLost = 54,
        // What the streams' RTCP channels reported: jitter (ms) and cumulative loss.
        srcAudioReportedJitter = 55,
        srcAudioReportedLoss = 56,
        srcVideoReportedJitter = 57,
        srcVideoReportedLoss = 58,
        dstAudioReportedJitter = 59,
        dstAudioReportedLoss = 60,
        dstVideoReportedJitter = 61,
        dstVideoReportedLoss = 62,
        reportedBy = 63,
        terminator = 64,
        dialPlanText = 65,
        score = 66,
        signalScore = 67,
        mediaScore = 68,
        caller = 69,
        called = 70,
        // Source audio stream, extended.
        srcAudioDestAddress = 71,
        srcAudioDestPort = 72,
        srcAudioBandwidth = 73,
        srcAudioTos = 74,
        srcAudioScore = 75,
        srcAudioDuration = 76, // microseconds
        srcAudioEarly = 77,
        srcAudioLate = 78,
        srcAudioPayloadSize = 79,
        srcAudioConversationalRFactor = 80,
        srcAudioConversationalMos = 81,
        srcAudioRoundTrip = 82,
        srcAudioSsrc = 83,
        srcAudioNetworkDelay = 84,
        srcAudioGapFill = 85,
        srcAudioOnTimePlayout = 86,
        // Destination audio stream, extended.
        dstAudioDestAddress = 87,
        dstAudioDestPort = 88,
        dstAudioBandwidth = 89,
        dstAudioTos = 90,
        dstAudioScore = 91,
        dstAudioDuration = 92,
        dstAudioEarly = 93,
        dstAudioLate = 94,
        dstAudioPayloadSize = 95,
        dstAudioConversationalRFactor = 96,
        dstAudioConversationalMos = 97,
        dstAudioRoundTrip = 98,
        dstAudioSsrc = 99,
        dstAudioNetworkDelay = 100,
        dstAudioGapFill = 101,
        dstAudioOnTimePlayout = 102,
        // Source video stream, extended.
        srcVideoDestAddress = 103,
        srcVideoDestPort = 104,
        srcVideoBandwidth = 105,
        srcVideoTos = 106,
        srcVideoScore = 107,
        srcVideoDuration = 108,
        srcVideoEarly = 109,
        srcVideoLate = 110,
        srcVideoPayloadSize = 111,
        srcVideoSsrc = 112,
        // Destination video stream, extended.
        dstVideoDestAddress = 113,
        dstVideoDestPort = 114,
        dstVideoBandwidth = 115,
        dstVideoTos = 116,
        dstVideoScore = 117,
        dstVideoDuration = 118,
        dstVideoEarly = 119,
        dstVideoLate = 120,
        dstVideoPayloadSize = 121,
        dstVideoSsrc = 122,
        // 123 holds no text: its place is kept so that the numbers stay those of the layouts.
        unused = 123,
        sourcePort = 124,
        destPort = 125,
        sourceMac = 126,
        sourceDesc = 127,
        destMac = 128,
        destDesc = 129,
        sourceCause = 130,
        destCause = 131,
        kFieldCount = 132
    };

    // The columns of the tab line, and of the extended line FromTabText reads.
    static constexpr int kTabColumns = 62;
    static constexpr int kExtendedTabColumns = 126;

    CCallSummary();
    ~CCallSummary() = default;
    CCallSummary(const CCallSummary&) = default;
    CCallSummary& operator=(const CCallSummary&) = default;

    std::string& operator[](Field field) { return m_fields[static_cast<size_t>(field)]; }
    const std::string& operator[](Field field) const {
        return m_fields[static_cast<size_t>(field)];
    }

    // Every text but `dialPlanText` empty, both flags false.
    void Clear();
    // Fills the record from a call and its streams; a null call leaves it cleared (logged).
    // The caller keeps the call alive and unchanged meanwhile.
    void Build(CVoIPCall* call);

    // ---- Tab lines.
    // Layouts 1 and 2 replace `out` with the 62-column line; any other layout leaves it.
    std::string& FormatTabText(std::string& out, int layout) const;
    // Takes the text before the first TAB of `source` into `token` (the whole source when it
    // holds none) and leaves the rest in `source`.
    static std::string& NextTabToken(std::string& source, std::string& token);
    // Reads the extended 126-column line; fields past the line's end become empty.
    void FromTabText(const std::string& line);
    // Reads back a line FormatTabText wrote (a Call Summary report's row), its LF or CR LF
    // included or not; false, and the record unchanged, for a line of any other shape.
    bool FromReportTabText(const std::string& line);

    // ---- Peer documents.
    // Fills the fields that the document's call summary elements carry (the record is not
    // cleared first); a text that is not a well-formed peer document changes nothing.
    void FromXml(const std::string& document);
    // Each call summary element of the document as a record of its own, handed to `take` in
    // document order; the number of records. A text that is not a well-formed peer document
    // gives none.
    static int ReadXmlCalls(const std::string& document,
                            const std::function<void(CCallSummary&)>& take);
    // FromXml, then the layout 2 tab line into `out`.
    std::string& XmlToTabText(const std::string& document, std::string& out);

    // ---- Dial plans.
    // False when an enabled plan that applies to the call's protocol holds its numbers' lengths.
    static bool CheckDialPlans(const CVoIPCall* call, const std::vector<CDialPlan>& plans);
    // Empties `dialPlanText`, runs the check and returns that text.
    std::string CheckDialPlansText(const CVoIPCall* call, const std::vector<CDialPlan>& plans);

    bool directionIn = false;
    bool directionOut = false;

private:
    std::array<std::string, kFieldCount> m_fields;
};

// "%H:%M:%S" of a span of whole seconds; a span of a day or more shows all its hours.
std::string FormatCallDuration(long long seconds);
// "%Y-%m-%d %H:%M:%S" of calendar seconds in local time; empty for 0.
std::string FormatCallTime(long long seconds);
