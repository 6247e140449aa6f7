#include "media/RTCP_Media_Channel.h"

CRTCP_Media_Channel::CRTCP_Media_Channel() = default;

CRTCP_Media_Channel::~CRTCP_Media_Channel() {
    std::lock_guard lock(m_timesLock);
    m_senderReportTimes.clear();
}

void CRTCP_Media_Channel::AddSenderReportTime(uint32_t key, const CClock_Time& time) {
    std::lock_guard lock(m_timesLock);
    if (m_senderReportTimes.count(key) != 0)
        return;
    if (m_senderReportTimes.size() >= kMaxSenderReportTimes)
        m_senderReportTimes.erase(m_senderReportTimes.begin());
    m_senderReportTimes.emplace(key, time);
}

bool CRTCP_Media_Channel::FindSenderReportTime(uint32_t key, CClock_Time& time) const {
    std::lock_guard lock(m_timesLock);
    const auto found = m_senderReportTimes.find(key);
    if (found == m_senderReportTimes.end())
        return false;
    time = found->second;
    return true;
}

size_t CRTCP_Media_Channel::GetSenderReportTimeCount() const {
    std::lock_guard lock(m_timesLock);
    return m_senderReportTimes.size();
}

CRtcpXrSeries& CRTCP_Media_Channel::MakeXrSeries() {
    if (!m_xrSeries)
        m_xrSeries = std::make_unique<CRtcpXrSeries>();
    return *m_xrSeries;
}
