#include "sip/SipEndedDialogs.h"

void CSipEndedDialogs::Add(std::string_view callId, int cseq, int64_t endTime) {
    if (callId.empty())
        return;
    const std::string_view key = m_order.emplace_back(Ended{endTime, std::string(callId)}).callId;
    const auto [entry, added] = m_entries.try_emplace(key, Entry{endTime, cseq});
    if (!added) {
        // A dialog added again takes the view of its newest record as its key.
        auto node = m_entries.extract(entry);
        node.key() = key;
        node.mapped() = Entry{endTime, cseq};
        m_entries.insert(std::move(node));
    }
    Forget(endTime);
}

bool CSipEndedDialogs::EndedBefore(std::string_view callId, int64_t time, int& cseq) const {
    const auto found = m_entries.find(callId);
    if (found == m_entries.end())
        return false;
    const Entry& entry = found->second;
    if (time < entry.end || time - entry.end > m_linger)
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
        const Ended& oldest = m_order.front();
        if (m_order.size() <= kMaxEntries && now - oldest.end <= m_linger)
            break;
        // A dialog added again since keeps its newer entry.
        const auto found = m_entries.find(oldest.callId);
        if (found != m_entries.end() && found->second.end == oldest.end)
            m_entries.erase(found);
        m_order.pop_front();
    }
}

CSipEndedDialogs& SipEndedDialogs() {
    static CSipEndedDialogs dialogs;
    return dialogs;
}

CSipEndedDialogs& SipRefusedDialogs() {
    static CSipEndedDialogs dialogs(3'600'000'000);
    return dialogs;
}
