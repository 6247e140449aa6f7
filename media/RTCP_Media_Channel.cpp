#include "media/RTCP_Media_Channel.h"

#include <algorithm>

const std::string& CSdesItems::operator[](int item) const {
    static const std::string kNone;
    for (const auto& [number, text] : m_items)
        if (number == item)
            return text;
    return kNone;
}

void CSdesItems::Set(int item, std::string text) {
    for (auto& [number, kept] : m_items)
        if (number == item) {
            kept = std::move(text);
            return;
        }
    m_items.emplace_back(item, std::move(text));
}

CRTCP_Media_Channel::CRTCP_Media_Channel() = default;

CRTCP_Media_Channel::~CRTCP_Media_Channel() = default;

namespace {

template <class Times>
auto LowerBound(Times& times, uint32_t key) {
    return std::lower_bound(
        times.begin(), times.end(), key,
        [](const auto& entry, uint32_t wanted) { return entry.first < wanted; });
}

} // namespace

void CRTCP_Media_Channel::AddSenderReportTime(uint32_t key, const CClock_Time& time) {
    auto at = LowerBound(m_senderReportTimes, key);
    if (at != m_senderReportTimes.end() && at->first == key)
        return;
    if (m_senderReportTimes.size() >= kMaxSenderReportTimes) {
        m_senderReportTimes.erase(m_senderReportTimes.begin());
        at = LowerBound(m_senderReportTimes, key);
    }
    m_senderReportTimes.emplace(at, key, time);
}

bool CRTCP_Media_Channel::FindSenderReportTime(uint32_t key, CClock_Time& time) const {
    const auto at = LowerBound(m_senderReportTimes, key);
    if (at == m_senderReportTimes.end() || at->first != key)
        return false;
    time = at->second;
    return true;
}

size_t CRTCP_Media_Channel::GetSenderReportTimeCount() const {
    return m_senderReportTimes.size();
}

CRtcpXrSeries& CRTCP_Media_Channel::MakeXrSeries() {
    if (!m_xrSeries)
        m_xrSeries = std::make_unique<CRtcpXrSeries>();
    return *m_xrSeries;
}
