#include "platform/voicequality/EModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vqmon {

namespace {

double Pow10(double x) {
    return std::pow(10.0, x);
}

} // namespace

// The equations are those of ITU-T G.107 (06/2015), section 7 and Annex B; the comments name
// their terms.
EModelResult EvaluateRFactor(const EModelInputs& in) {
    const double lstr = in.stmr + in.dr;
    const double olr = in.slr + in.rlr;

    // Basic signal-to-noise ratio Ro from the noise sources, summed as powers.
    const double nfo = in.nfor + in.rlr;
    const double pre = in.pr + 10.0 * std::log10(1.0 + Pow10((10.0 - lstr) / 10.0));
    const double nor = in.rlr - 121.0 + pre + 0.008 * (pre - 35.0) * (pre - 35.0);
    const double nos = in.ps - in.slr - in.ds - 100.0 +
                       0.004 * (in.ps - olr - in.ds - 14.0) * (in.ps - olr - in.ds - 14.0);
    const double no = 10.0 * std::log10(Pow10(in.nc / 10.0) + Pow10(nos / 10.0) +
                                        Pow10(nor / 10.0) + Pow10(nfo / 10.0));
    const double ro = 15.0 - 1.5 * (in.slr + no);

    // Simultaneous impairment Is = Iolr + Ist + Iq.
    const double xolr = olr + 0.2 * (64.0 + no - in.rlr);
    const double iolr = 20.0 * (std::pow(1.0 + std::pow(xolr / 8.0, 8.0), 1.0 / 8.0) - xolr / 8.0);
    const double stmro =
        -10.0 * std::log10(Pow10(-in.stmr / 10.0) + std::exp(-in.t / 4.0) * Pow10(-in.telr / 10.0));
    const double ist = 12.0 * std::pow(1.0 + std::pow((stmro - 13.0) / 6.0, 8.0), 1.0 / 8.0) -
                       28.0 * std::pow(1.0 + std::pow((stmro + 1.0) / 19.4, 35.0), 1.0 / 35.0) -
                       13.0 * std::pow(1.0 + std::pow((stmro - 3.0) / 33.0, 13.0), 1.0 / 13.0) +
                       29.0;
    const double q = 37.0 - 15.0 * std::log10(in.qdu);
    const double g = 1.07 + 0.258 * q + 0.0602 * q * q;
    const double z = 46.0 / 30.0 - g / 40.0;
    const double y = (ro - 100.0) / 15.0 + 46.0 / 8.4 - g / 9.0;
    const double iq = 15.0 * std::log10(1.0 + Pow10(y) + Pow10(z));
    const double is = iolr + ist + iq;

    // Delay impairment Id = Idte + Idle + Idd.
    double terv = in.telr - 40.0 * std::log10((1.0 + in.t / 10.0) / (1.0 + in.t / 150.0)) +
                  6.0 * std::exp(-0.3 * in.t * in.t);
    if (in.stmr < 9.0) {
        terv += ist / 2.0;
    }
    const double re = 80.0 + 2.5 * (terv - 14.0);
    const double roe = -1.5 * (no - in.rlr);
    double idte = ((roe - re) / 2.0 + std::sqrt((roe - re) * (roe - re) / 4.0 + 100.0) - 1.0) *
                  (1.0 - std::exp(-in.t));
    if (in.stmr > 20.0) {
        idte = std::sqrt(idte * idte + ist * ist);
    }
    const double rle = 10.5 * (in.wepl + 7.0) * std::pow(in.tr + 1.0, -0.25);
    const double idle = (ro - rle) / 2.0 + std::sqrt((ro - rle) * (ro - rle) / 4.0 + 169.0);
    double idd = 0.0;
    if (in.ta > 100.0) {
        const double x = std::log10(in.ta / 100.0) / std::log10(2.0);
        idd = 25.0 * (std::pow(1.0 + std::pow(x, 6.0), 1.0 / 6.0) -
                      3.0 * std::pow(1.0 + std::pow(x / 3.0, 6.0), 1.0 / 6.0) + 2.0);
    }
    const double id = idte + idle + idd;

    EModelResult out;
    out.ro = ro;
    out.is = is;
    out.id = id;
    out.ieEff = EffectiveEquipmentImpairment(in.ie, in.bpl, in.ppl, in.burstR);
    out.r = ro - is - id - out.ieEff + in.a;
    return out;
}

namespace {

// The inputs are compared bit for bit, so a result is reused only for the very inputs it was
// worked out from (a -0 delay or a NaN loss included).
static_assert(sizeof(EModelInputs) == 20 * sizeof(double), "EModelInputs holds its doubles only");

bool SameInputs(const EModelInputs& a, const EModelInputs& b) {
    return std::memcmp(&a, &b, sizeof(EModelInputs)) == 0;
}

// The last ratings this thread worked out. Each update of a stream rates it twice (listening
// and conversational) and a call's end updates every stream of it several times; most streams
// of a link carry the same codec and settings without loss, so their inputs repeat, and the
// model's thirty-odd pow, log and exp calls were most of a call's close.
class RecentRatings {
public:
    const EModelResult* Find(const EModelInputs& in) const {
        for (std::size_t i = 0; i < m_used; ++i) {
            if (SameInputs(m_entries[i].inputs, in))
                return &m_entries[i].result;
        }
        return nullptr;
    }
    void Keep(const EModelInputs& in, const EModelResult& result) {
        m_entries[m_next] = {in, result};
        m_next = (m_next + 1) % m_entries.size();
        if (m_used < m_entries.size())
            ++m_used;
    }

private:
    struct Entry {
        EModelInputs inputs;
        EModelResult result;
    };
    std::array<Entry, 4> m_entries{};
    std::size_t m_next = 0;
    std::size_t m_used = 0;
};

} // namespace

EModelResult ComputeRFactor(const EModelInputs& in) {
    thread_local RecentRatings recent;
    if (const EModelResult* known = recent.Find(in))
        return *known;
    const EModelResult result = EvaluateRFactor(in);
    recent.Keep(in, result);
    return result;
}

double EffectiveEquipmentImpairment(double ie, double bpl, double ppl, double burstR) {
    if (ppl <= 0.0) {
        return ie;
    }
    const double ratio = std::max(burstR, 1e-6);
    return ie + (95.0 - ie) * ppl / (ppl / ratio + std::max(bpl, 1e-6));
}

double RFactorToMos(double r) {
    if (r <= 0.0) {
        return 1.0;
    }
    if (r >= 100.0) {
        return 4.5;
    }
    return 1.0 + 0.035 * r + r * (r - 60.0) * (100.0 - r) * 7e-6;
}

// Annex B's cubic with its three coefficients refitted by least squares to the probe's best
// reachable scores (clean streams of every narrowband codec it rates, listening and
// conversational, at G.107's defaults with the default 64 ms round trip): that table tops out
// at MOS 4.2 for G.711 where Annex B gives 4.41. Wideband codecs are rated on the narrowband
// R scale with their wideband advantage, but their listening scores in that table sit on an
// R scale about 14 % lower; kWidebandMosScale maps one onto the other.
double RFactorToReportedMos(double r, bool wideband) {
    constexpr double kOffset = 0.9909829;
    constexpr double kLinear = 0.03290583;
    constexpr double kCubic = 6.856847e-6;
    constexpr double kWidebandMosScale = 0.86;
    if (wideband) {
        r *= kWidebandMosScale;
    }
    r = std::clamp(r, 0.0, 100.0);
    const double mos = kOffset + kLinear * r + kCubic * r * (r - 60.0) * (100.0 - r);
    // The cubic dips below 1 for R under about 10; the scale has no score below 1.
    return std::clamp(mos, 1.0, 4.5);
}

// P.862.1: MOS-LQO = 0.999 + 4.999 / (1 + exp(-1.4945 x + 4.6607)), solved for x.
double MosToP862Raw(double mos) {
    const double y = std::clamp(mos, 1.0, 4.5);
    const double ratio = 4.999 / (y - 0.999) - 1.0;
    const double raw = (4.6607 - std::log(ratio)) / 1.4945;
    return std::clamp(raw, -0.5, 4.5);
}

} // namespace vqmon
