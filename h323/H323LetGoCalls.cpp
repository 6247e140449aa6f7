#include "h323/H323LetGoCalls.h"

#include "platform/StrFormat.h"

void CH323LetGoCalls::Note(std::string_view key, int64_t time) {
    if (key.empty())
        return;
    m_entries.insert_or_assign(std::string(key), time);
    m_order.push_back(Noted{time, std::string(key)});
    Forget(time);
}

bool CH323LetGoCalls::Holds(std::string_view key, int64_t time) const {
    const auto found = m_entries.find(std::string(key));
    if (found == m_entries.end())
        return false;
    return time >= found->second && time - found->second <= m_linger;
}

void CH323LetGoCalls::Clear() {
    m_entries.clear();
    m_order.clear();
}

void CH323LetGoCalls::Forget(int64_t now) {
    while (!m_order.empty()) {
        const Noted& oldest = m_order.front();
        if (m_order.size() <= kMaxEntries && now - oldest.time <= m_linger)
            break;
        // A call noted again since keeps its newer entry.
        const auto found = m_entries.find(oldest.key);
        if (found != m_entries.end() && found->second == oldest.time)
            m_entries.erase(found);
        m_order.pop_front();
    }
}

std::string CallSignalKey(const std::string& address, int port, const std::string& otherAddress,
                          int otherPort, int callReference) {
    std::string one = StrFormat("%s:%d", address.c_str(), port);
    std::string other = StrFormat("%s:%d", otherAddress.c_str(), otherPort);
    if (other < one)
        one.swap(other);
    return StrFormat("%s::%s-%d", one.c_str(), other.c_str(), callReference);
}

CH323LetGoCalls& H323EndedCalls() {
    static CH323LetGoCalls calls;
    return calls;
}

CH323LetGoCalls& H323RefusedCalls() {
    static CH323LetGoCalls calls(3'600'000'000);
    return calls;
}
