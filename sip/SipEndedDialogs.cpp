#include "sip/SipEndedDialogs.h"

void CSipEndedDialogs::Add(const std::string& callId, int cseq, int64_t endTime) {
    if (callId.empty())
        return;
    m_entries[callId] = Entry{endTime, cseq};
    m_order.emplace_back(endTime, callId);
    Forget(endTime);
}

bool CSipEndedDialogs::EndedBefore(const std::string& callId, int64_t time, int& cseq) const {
    const auto found = m_entries.find(callId);
    if (found == m_entries.end())
        return false;
    const Entry& entry = found->second;
    if (time < entry.end || time - entry.end > kLingerMicroseconds)
        return false;
    cseq = entry.cseq;
    return true;
}

void CSipEndedDialogs::Clear() {
    m_entries.clear();
    m_order.clear();
}

void CSipEndedDialogs::Forget(int64_t now) {
    while (!m_order.empty()) {
        const auto& [end, callId] = m_order.front();
        if (m_order.size() <= kMaxEntries && now - end <= kLingerMicroseconds)
            break;
        // A dialog added again since keeps its newer entry.
        const auto found = m_entries.find(callId);
        if (found != m_entries.end() && found->second.end == end)
            m_entries.erase(found);
        m_order.pop_front();
    }
}

CSipEndedDialogs& SipEndedDialogs() {
    static CSipEndedDialogs dialogs;
    return dialogs;
}
