#include "platform/voicequality/EModel.h"

#include "platform/voicequality/CodecTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <set>
#include <vector>

namespace {

using vqmon::ComputeRFactor;
using vqmon::EModelInputs;

TEST(EModel, DefaultParametersGiveTheReferenceRating) {
    const EModelInputs defaults;
    const auto result = ComputeRFactor(defaults);
    EXPECT_NEAR(result.r, 93.2, 0.05);
    EXPECT_NEAR(vqmon::RFactorToMos(result.r), 4.41, 0.005);
    EXPECT_NEAR(result.ro, 94.77, 0.01);
    EXPECT_NEAR(result.is, 1.41, 0.01);
}

TEST(EModel, AnnexBMosMapping) {
    struct Case {
        double r;
        double mos;
    };
    const Case cases[] = {{-5, 1.0}, {0, 1.0}, {50, 2.58}, {80, 4.02}, {100, 4.5}, {120, 4.5}};
    for (const auto& c : cases) {
        EXPECT_NEAR(vqmon::RFactorToMos(c.r), c.mos, 0.005) << "R " << c.r;
    }
}

TEST(EModel, ReportedMosNeverFallsAsRRises) {
    for (const bool wideband : {false, true}) {
        double previous = 0;
        for (double r = -10; r <= 110; r += 0.25) {
            const double mos = vqmon::RFactorToReportedMos(r, wideband);
            EXPECT_GE(mos, previous) << "R " << r;
            EXPECT_GE(mos, 1.0);
            EXPECT_LE(mos, 4.5);
            previous = mos;
        }
    }
}

TEST(EModel, MoreLossMoreBurstinessAndMoreDelayNeverRaiseR) {
    EModelInputs in;
    in.ie = 10;
    in.bpl = 19;
    double previous = 1000;
    for (double ppl = 0; ppl <= 40; ppl += 0.5) {
        in.ppl = ppl;
        const double r = ComputeRFactor(in).r;
        EXPECT_LE(r, previous) << "Ppl " << ppl;
        previous = r;
    }
    in.ppl = 5;
    previous = 1000;
    for (double burstR = 1; burstR <= 8; burstR += 0.25) {
        in.burstR = burstR;
        const double r = ComputeRFactor(in).r;
        EXPECT_LE(r, previous) << "BurstR " << burstR;
        previous = r;
    }
    in = EModelInputs{};
    previous = 1000;
    for (double t = 0; t <= 600; t += 5) {
        in.t = in.ta = t;
        in.tr = 2 * t;
        const double r = ComputeRFactor(in).r;
        EXPECT_LE(r, previous + 1e-9) << "T " << t;
        previous = r;
    }
}

TEST(EModel, EffectiveImpairmentFollowsG107) {
    // No loss: Ie itself. Random loss with Bpl: Ie + (95 - Ie) Ppl / (Ppl + Bpl).
    EXPECT_DOUBLE_EQ(vqmon::EffectiveEquipmentImpairment(11, 19, 0, 1), 11);
    EXPECT_NEAR(vqmon::EffectiveEquipmentImpairment(11, 19, 2, 1), 11 + 84.0 * 2 / 21, 1e-9);
    EXPECT_NEAR(vqmon::EffectiveEquipmentImpairment(0, 25.1, 5, 2), 95.0 * 5 / (2.5 + 25.1), 1e-9);
}

TEST(EModel, P862RawScoreInvertsP8621) {
    for (double raw = 1.0; raw <= 3.6; raw += 0.2) {
        const double mos = 0.999 + 4.999 / (1 + std::exp(-1.4945 * raw + 4.6607));
        EXPECT_NEAR(vqmon::MosToP862Raw(mos), raw, 1e-6);
    }
}

// A kept rating is handed back only for the very inputs it came from: every field changed
// alone, a sign alone, and more distinct inputs than are kept, taken in turns, each give the
// rating worked out in full, bit for bit.
TEST(EModel, KeptRatingsMatchTheFullWorkingForEveryInput) {
    const auto same = [](const vqmon::EModelResult& a, const vqmon::EModelResult& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    };
    const EModelInputs base;
    std::vector<EModelInputs> variants;
    double EModelInputs::*const fields[] = {
        &EModelInputs::slr, &EModelInputs::rlr,  &EModelInputs::stmr,   &EModelInputs::dr,
        &EModelInputs::ds,  &EModelInputs::telr, &EModelInputs::wepl,   &EModelInputs::t,
        &EModelInputs::tr,  &EModelInputs::ta,   &EModelInputs::qdu,    &EModelInputs::ie,
        &EModelInputs::bpl, &EModelInputs::ppl,  &EModelInputs::burstR, &EModelInputs::a,
        &EModelInputs::ps,  &EModelInputs::pr,   &EModelInputs::nc,     &EModelInputs::nfor};
    static_assert(std::size(fields) * sizeof(double) == sizeof(EModelInputs));
    for (double EModelInputs::*field : fields) {
        EModelInputs changed = base;
        changed.*field += changed.*field > 100 ? -7.5 : 7.5;
        variants.push_back(changed);
    }
    EModelInputs negativeZero = base;
    negativeZero.ppl = -0.0;
    variants.push_back(negativeZero);

    for (const EModelInputs& variant : variants) {
        ASSERT_TRUE(same(ComputeRFactor(base), vqmon::EvaluateRFactor(base)));
        EXPECT_TRUE(same(ComputeRFactor(variant), vqmon::EvaluateRFactor(variant)));
        EXPECT_TRUE(same(ComputeRFactor(base), vqmon::EvaluateRFactor(base)));
    }
    for (int round = 0; round < 3; ++round) {
        for (const EModelInputs& variant : variants)
            EXPECT_TRUE(same(ComputeRFactor(variant), vqmon::EvaluateRFactor(variant)));
    }
}

TEST(CodecTable, NumbersAreUniqueAndValuesSane) {
    std::set<int> numbers;
    for (auto* codec = vqmon::CodecsBegin(); codec != vqmon::CodecsEnd(); ++codec) {
        EXPECT_TRUE(numbers.insert(codec->number).second) << codec->number;
        EXPECT_EQ(vqmon::FindCodec(codec->number), codec);
        EXPECT_GT(codec->clockRate, 0u);
        EXPECT_GT(codec->frameMs, 0);
        EXPECT_GE(codec->bpl, 1);
        EXPECT_LT(codec->ie, 95);
    }
    // Every library codec number that the wrappers map an audio type to.
    for (int number : {0,  2,  4,  6,  8,  10, 16, 21, 24, 25, 26, 27, 37, 38,
                       39, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 70}) {
        EXPECT_NE(vqmon::FindCodec(number), nullptr) << number;
    }
    EXPECT_EQ(vqmon::FindCodec(-1), nullptr);
    EXPECT_EQ(vqmon::FindCodec(1), nullptr);
    EXPECT_EQ(vqmon::FindCodec(71), nullptr);
}

} // namespace
