#pragma once

#include <cstddef>
#include <cstdint>

namespace vqmon {

// Summary of a stream's loss pattern.
struct LossSummary {
    // What every received position counts first, together.
    uint64_t decided = 0;       // sequence positions decided
    uint64_t afterReceived = 0; // positions that follow a received one
    uint64_t gapPackets = 0;
    uint64_t gaps = 0;
    uint64_t losses = 0;   // lost or discarded among them
    uint64_t lossRuns = 0; // runs of consecutive losses
    uint64_t longestRun = 0;
    uint64_t bursts = 0;
    uint64_t burstPackets = 0;
    uint64_t burstLosses = 0;
    uint64_t gapLosses = 0;
    uint64_t lossToLoss = 0;     // transitions lost -> lost
    uint64_t receivedToLoss = 0; // transitions received -> lost
    uint64_t afterLoss = 0;      // positions that follow a lost one

    double LossPercent() const; // Ppl of G.107
    // G.107's burst ratio of the two-state (Gilbert) model fitted to the loss runs:
    // BurstR = 1 / (p + q) = (1 - P) * mean run length; 1 for random loss, above for bursty.
    // A pattern more spread out than random loss counts as random.
    double BurstRatio() const;
    double BurstDensity() const; // fraction of lost positions within bursts
    double GapDensity() const;   // fraction of lost positions within gaps
};

// The loss pattern of a stream, fed one decided sequence position at a time in sequence
// order. Bursts and gaps follow RFC 3611 section 4.7.2: a burst starts and ends with a lost
// (or discarded) packet and holds no run of Gmin received packets; a loss with at least Gmin
// received packets on either side is an isolated loss and belongs to the gap.
class LossModel {
public:
    static constexpr uint32_t kGmin = 16;

    void Add(bool lost);
    // Add(false), inline for the usual case: a received position after a received one, with no
    // losses waiting to be told burst or gap. All it does there is count the position into the
    // open gap, and the three counts that takes are one until the summary is asked for.
    void AddReceived() {
        if (!m_steady) {
            Add(false);
            return;
        }
        ++m_steadyReceived;
    }

    // Whether AddReceived would only count the position.
    bool Steady() const { return m_steady; }

    // The summary as it stands, with an open burst closed as if the stream ended here.
    LossSummary Summary() const;

    // How many bytes from the model's start AddReceived works on in the usual case.
    static constexpr uint32_t SteadyBytes();

private:
    // Closes the cluster of losses into a burst or into the gap; returns whether a gap is open
    // afterwards.
    static bool CloseCluster(LossSummary& into, uint64_t losses, uint64_t packets, bool gapOpen);
    static bool AddGapPackets(LossSummary& into, uint64_t count, bool gapOpen);

    // The flags together, where they take one word; the model's own state ahead of the
    // summary, whose first counts follow it on the same cache line.
    bool m_previousKnown = false;
    bool m_previousLost = false;
    bool m_gapOpen = false;
    // The previous position was received and no cluster is open: the gap is open, the current
    // run 0 and no received packet waits since a loss.
    bool m_steady = false;
    // Received positions since the cluster's last loss; a run of Gmin closes the cluster, so
    // it stays below Gmin and shares the flags' word.
    uint32_t m_receivedSinceLoss = 0;
    // Received positions that AddReceived took: each a decided position, one after a received
    // one and one of the open gap, not yet in m_done's counts of them.
    uint64_t m_steadyReceived = 0;
    uint64_t m_currentRun = 0; // consecutive losses ending at the previous position
    // Losses closer together than Gmin received packets, not yet known to be burst or gap.
    uint64_t m_clusterLosses = 0;
    uint64_t m_clusterPackets = 0; // from its first loss to its last, inclusive
    LossSummary m_done;
};

constexpr uint32_t LossModel::SteadyBytes() {
    return offsetof(LossModel, m_currentRun);
}

} // namespace vqmon
