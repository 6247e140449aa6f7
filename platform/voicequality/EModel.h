#pragma once

namespace vqmon {

// Inputs of the ITU-T G.107 E-model; the defaults are G.107's default values (Table 3).
struct EModelInputs {
    double slr = 8;    // send loudness rating (dB)
    double rlr = 2;    // receive loudness rating (dB)
    double stmr = 15;  // sidetone masking rating (dB)
    double dr = 3;     // D-value of the telephone, receive side (LSTR = STMR + Dr)
    double ds = 3;     // D-value of the telephone, send side
    double telr = 65;  // talker echo loudness rating (dB)
    double wepl = 110; // weighted echo path loss (dB)
    double t = 0;      // mean one-way delay of the echo path (ms)
    double tr = 0;     // round-trip delay in a 4-wire loop (ms)
    double ta = 0;     // absolute delay in echo-free connections (ms)
    double qdu = 1;    // quantizing distortion units
    double ie = 0;     // equipment impairment factor
    double bpl = 1;    // packet-loss robustness factor
    double ppl = 0;    // packet-loss probability (%)
    double burstR = 1; // burst ratio
    double a = 0;      // advantage factor
    double ps = 35;    // room noise at the send side (dB(A))
    double pr = 35;    // room noise at the receive side (dB(A))
    double nc = -70;   // circuit noise (dBm0p)
    double nfor = -64; // noise floor at the receive side (dBmp)
};

// The rating and the terms it is made of: R = Ro - Is - Id - IeEff + A.
struct EModelResult {
    double r = 0;
    double ro = 0;
    double is = 0;
    double id = 0;
    double ieEff = 0;
};

// The rating for `in`; the last few inputs' ratings of this thread are kept and handed back
// when the same inputs come again (the same figures as EvaluateRFactor, bit for bit).
EModelResult ComputeRFactor(const EModelInputs& in);
// The rating worked out in full every time.
EModelResult EvaluateRFactor(const EModelInputs& in);

// G.107 equation 7-29: Ie,eff = Ie + (95 - Ie) * Ppl / (Ppl / BurstR + Bpl).
double EffectiveEquipmentImpairment(double ie, double bpl, double ppl, double burstR);

// G.107 Annex B: MOS on the ACR scale from R (1 below R 0, 4.5 above R 100).
double RFactorToMos(double r);

// The score this library reports as MOS-LQ and MOS-CQ: a listening-quality scale that keeps
// the shape of Annex B's curve, fitted to the probe's table of best reachable scores.
double RFactorToReportedMos(double r, bool wideband);

// A MOS-LQ expressed as the raw P.862 score it corresponds to (inverse of P.862.1's mapping).
double MosToP862Raw(double mos);

} // namespace vqmon
