#include "platform/voicequality/CodecTable.h"

#include <algorithm>
#include <iterator>

namespace vqmon {

namespace {

// Ie and Bpl follow ITU-T G.113 Appendix I (Tables I.1 and I.3) where it lists the codec. Where
// it lists none, or where the probe's table of best reachable scores records a clean-stream
// R factor that G.113's figure would not give, Ie is the value that reproduces that table at
// G.107's default transmission parameters (R = 93.2 - Ie); those rows say so. Bpl values that
// G.113 does not give are provisional figures of a codec with comparable loss concealment.
//
// Frame and look-ahead follow the codecs' own Recommendations and RFCs; every RTP clock here
// is 8000 Hz, G.722's included (RFC 3551 section 4.5.2).
constexpr CodecInfo kCodecs[] = {
    // G.711 mu-law 64 kbit/s; Bpl of G.711 with Appendix I concealment, random loss.
    {0, "G.711 mu-law", 8000, 10.0, 0.0, false, 0.0, 25.1},
    // G.723.1 5.3 kbit/s (G.113: Ie 19); Bpl of G.723.1 with VAD.
    {2, "G.723.1 5.3k", 8000, 30.0, 7.5, false, 19.0, 16.1},
    // G.723.1 6.3 kbit/s (G.113: Ie 15, Bpl 16.1).
    {4, "G.723.1 6.3k", 8000, 30.0, 7.5, false, 15.0, 16.1},
    // G.728 16 kbit/s (G.113: Ie 7); Bpl provisional.
    {6, "G.728", 8000, 2.5, 0.625, false, 7.0, 10.0},
    // G.729 (G.113: Ie 10); Bpl of G.729A with VAD.
    {8, "G.729", 8000, 10.0, 5.0, false, 10.0, 19.0},
    // G.729 Annex A (G.113: Ie 11, Bpl 19.0).
    {10, "G.729A", 8000, 10.0, 5.0, false, 11.0, 19.0},
    // GSM full rate (G.113: Ie 20); Bpl provisional (GSM-EFR's 10).
    {16, "GSM-FR", 8000, 20.0, 0.0, false, 20.0, 10.0},
    // G.711 A-law 64 kbit/s.
    {21, "G.711 A-law", 8000, 10.0, 0.0, false, 0.0, 25.1},
    // G.726 16 kbit/s: G.113 gives Ie 50; the probe's table records R 57, so Ie 36. No standard
    // concealment: Bpl of G.711 without concealment.
    {24, "G.726 16k", 8000, 10.0, 0.125, false, 36.0, 4.3},
    // G.726 24, 32 and 40 kbit/s (G.113: Ie 25, 7, 2).
    {25, "G.726 24k", 8000, 10.0, 0.125, false, 25.0, 4.3},
    {26, "G.726 32k", 8000, 10.0, 0.125, false, 7.0, 4.3},
    {27, "G.726 40k", 8000, 10.0, 0.125, false, 2.0, 4.3},
    // G.722 at 64, 56 and 48 kbit/s, rated on the narrowband scale with their wideband
    // advantage: Ie fitted to the probe's table (R 94, 90, 84). Bpl provisional.
    {37, "G.722 64k", 8000, 10.0, 1.5, true, -0.8, 25.1},
    {38, "G.722 56k", 8000, 10.0, 1.5, true, 3.0, 25.1},
    {39, "G.722 48k", 8000, 10.0, 1.5, true, 9.0, 25.1},
    // AMR narrowband modes 12.2 down to 4.75 kbit/s: G.113 gives Ie 5 for 12.2 (GSM-EFR); the
    // other modes are fitted to the probe's table. Bpl of GSM-EFR.
    {58, "AMR 12.2k", 8000, 20.0, 5.0, false, 5.0, 10.0},
    {59, "AMR 10.2k", 8000, 20.0, 5.0, false, 11.0, 10.0},
    {60, "AMR 7.95k", 8000, 20.0, 5.0, false, 17.0, 10.0},
    {61, "AMR 7.40k", 8000, 20.0, 5.0, false, 19.0, 10.0},
    {62, "AMR 6.70k", 8000, 20.0, 5.0, false, 23.0, 10.0},
    {63, "AMR 5.90k", 8000, 20.0, 5.0, false, 27.0, 10.0},
    {64, "AMR 5.15k", 8000, 20.0, 5.0, false, 31.0, 10.0},
    {65, "AMR 4.75k", 8000, 20.0, 5.0, false, 32.0, 10.0},
    // iLBC with 30 ms frames (13.33 kbit/s) and 20 ms frames (15.2 kbit/s): Ie fitted to the
    // probe's table (R 81, 83); Bpl provisional for its loss-robust frame coding.
    {66, "iLBC 13.3k", 8000, 30.0, 10.0, false, 12.0, 32.0},
    {67, "iLBC 15.2k", 8000, 20.0, 5.0, false, 10.0, 32.0},
    // G.711 at 56 kbit/s (7-bit samples): the probe's table records the 64 kbit/s figures.
    {68, "G.711 mu-law 56k", 8000, 10.0, 0.0, false, 0.0, 25.1},
    {70, "G.711 A-law 56k", 8000, 10.0, 0.0, false, 0.0, 25.1},
};

static_assert(std::is_sorted(std::begin(kCodecs), std::end(kCodecs),
                             [](const CodecInfo& a, const CodecInfo& b) {
                                 return a.number < b.number;
                             }));

} // namespace

const CodecInfo* FindCodec(int32_t number) {
    const auto* found = std::lower_bound(
        std::begin(kCodecs), std::end(kCodecs), number,
        [](const CodecInfo& codec, int32_t value) { return codec.number < value; });
    if (found == std::end(kCodecs) || found->number != number) {
        return nullptr;
    }
    return found;
}

const CodecInfo* CodecsBegin() {
    return std::begin(kCodecs);
}
const CodecInfo* CodecsEnd() {
    return std::end(kCodecs);
}

} // namespace vqmon
