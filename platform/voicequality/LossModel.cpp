#include "platform/voicequality/LossModel.h"

#include <algorithm>

namespace vqmon {

double LossSummary::LossPercent() const {
    if (decided == 0) {
        return 0.0;
    }
    return 100.0 * static_cast<double>(losses) / static_cast<double>(decided);
}

double LossSummary::BurstRatio() const {
    if (lossRuns == 0 || decided == 0) {
        return 1.0;
    }
    const double p = static_cast<double>(losses) / static_cast<double>(decided);
    const double meanRun = static_cast<double>(losses) / static_cast<double>(lossRuns);
    return std::max(1.0, (1.0 - p) * meanRun);
}

double LossSummary::BurstDensity() const {
    return burstPackets == 0 ? 0.0
                             : static_cast<double>(burstLosses) / static_cast<double>(burstPackets);
}

double LossSummary::GapDensity() const {
    return gapPackets == 0 ? 0.0 : static_cast<double>(gapLosses) / static_cast<double>(gapPackets);
}

void LossModel::Add(bool lost) {
    LossSummary& s = m_done;
    ++s.decided;
    if (m_previousKnown) {
        if (m_previousLost) {
            ++s.afterLoss;
            if (lost) {
                ++s.lossToLoss;
            }
        } else {
            ++s.afterReceived;
            if (lost) {
                ++s.receivedToLoss;
            }
        }
    }
    m_previousKnown = true;
    m_previousLost = lost;

    if (!lost) {
        m_currentRun = 0;
        if (m_clusterLosses == 0) {
            m_gapOpen = AddGapPackets(s, 1, m_gapOpen);
            m_steady = true;
            return;
        }
        ++m_receivedSinceLoss;
        if (m_receivedSinceLoss >= kGmin) {
            // Gmin received packets in a row: the cluster is over, and the run is gap.
            m_gapOpen = CloseCluster(s, m_clusterLosses, m_clusterPackets, m_gapOpen);
            m_gapOpen = AddGapPackets(s, m_receivedSinceLoss, m_gapOpen);
            m_clusterLosses = 0;
            m_clusterPackets = 0;
            m_receivedSinceLoss = 0;
            m_steady = true;
        }
        return;
    }

    m_steady = false;
    ++s.losses;
    if (m_currentRun == 0) {
        ++s.lossRuns;
    }
    ++m_currentRun;
    s.longestRun = std::max(s.longestRun, m_currentRun);

    if (m_clusterLosses == 0) {
        m_clusterLosses = 1;
        m_clusterPackets = 1;
    } else {
        m_clusterPackets += m_receivedSinceLoss + 1;
        ++m_clusterLosses;
    }
    m_receivedSinceLoss = 0;
}

bool LossModel::CloseCluster(LossSummary& into, uint64_t losses, uint64_t packets, bool gapOpen) {
    if (losses >= 2) {
        ++into.bursts;
        into.burstPackets += packets;
        into.burstLosses += losses;
        return false;
    }
    if (losses == 1) {
        into.gapLosses += 1;
        return AddGapPackets(into, 1, gapOpen);
    }
    return gapOpen;
}

bool LossModel::AddGapPackets(LossSummary& into, uint64_t count, bool gapOpen) {
    if (count == 0) {
        return gapOpen;
    }
    if (!gapOpen) {
        ++into.gaps;
    }
    into.gapPackets += count;
    return true;
}

LossSummary LossModel::Summary() const {
    LossSummary s = m_done;
    s.decided += m_steadyReceived;
    s.afterReceived += m_steadyReceived;
    s.gapPackets += m_steadyReceived;
    const bool gapOpen = CloseCluster(s, m_clusterLosses, m_clusterPackets, m_gapOpen);
    AddGapPackets(s, m_receivedSinceLoss, gapOpen);
    return s;
}

} // namespace vqmon
