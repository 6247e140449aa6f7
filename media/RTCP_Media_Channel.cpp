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

// With the count and the deleter that std::make_shared puts before it (16 bytes), a channel
// fits the allocator's 1,536-byte class; a call has two, and the next class is 1,792.
static_assert(sizeof(CRTCP_Media_Channel) <= 1536 - 16);

namespace {

template <class Times>
auto LowerBound(Times& times, uint32_t key) {
    return std::lower_bound(
        times.begin(), times.end(), key,
        [](const auto& entry, uint32_t wanted) { return entry.first < wanted; });
}

} // namespace

void CRTCP_Media_Channel::AddSenderReportTime(uint32_t key, const CClock_Time& time) {
    if (!m_senderReportTimes)
        m_senderReportTimes = std::make_unique<SenderReportTimes>();
    SenderReportTimes& times = *m_senderReportTimes;
    auto at = LowerBound(times, key);
    if (at != times.end() && at->first == key)
        return;
    if (times.size() >= kMaxSenderReportTimes) {
        times.erase(times.begin());
        at = LowerBound(times, key);
    }
    times.emplace(at, key, time);
}

bool CRTCP_Media_Channel::FindSenderReportTime(uint32_t key, CClock_Time& time) const {
    if (!m_senderReportTimes)
        return false;
    const SenderReportTimes& times = *m_senderReportTimes;
    const auto at = LowerBound(times, key);
    if (at == times.end() || at->first != key)
        return false;
    time = at->second;
    return true;
}

size_t CRTCP_Media_Channel::GetSenderReportTimeCount() const {
    return m_senderReportTimes ? m_senderReportTimes->size() : 0;
}

CRtcpXrSeries& CRTCP_Media_Channel::MakeXrSeries() {
    if (!m_xrSeries)
        m_xrSeries = std::make_unique<CRtcpXrSeries>();
    return *m_xrSeries;
}
