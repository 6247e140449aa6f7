#pragma once

#include <cstddef>

// The best listening and conversational R factor and MOS that each codec can reach, the
// "perfect" reference against which a stream's quality is scored.
struct PerfectQuality {
    double listeningR = 0;
    double listeningMos = 0;
    double conversationalR = 0;
    double conversationalMos = 0;
};

class CPerfectVQMon {
public:
    static constexpr size_t kValueCount = 66;

    // The best values of a codec number. `payloadBytes` tells G.723 (4) and iLBC (160) framings
    // apart. False, with `out` untouched, for the codecs that have none (comfort noise, DTMF,
    // generic and unknown audio, AMR before its frame type is known, video, data, dynamic).
    static bool Lookup(int codec, int payloadBytes, PerfectQuality& out);
    // The codecs whose best values are taken only while the stream has none yet. Inline: every
    // audio datagram asks.
    static bool IsTakenOnce(int codec) {
        return codec == 0 || codec == 8 || codec == 18 || (codec >= 130 && codec <= 132) ||
               (codec >= 155 && codec <= 157);
    }

    // The reference table: listening and conversational values, R factor and MOS side by side.
    static const double kListening[kValueCount];
    static const double kConversational[kValueCount];
};

// The one process-wide instance.
extern const CPerfectVQMon g_PerfectVQMon;
