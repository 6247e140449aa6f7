#include "tests/kit/RecordingSink.h"

namespace testkit {

void RecordingSink::Deliver(ViewMessage message) {
    std::lock_guard lock(m_mutex);
    m_messages.push_back(std::move(message));
    m_arrived.notify_all();
}

std::vector<ViewMessage> RecordingSink::Messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

size_t RecordingSink::Count() const {
    std::lock_guard lock(m_mutex);
    return m_messages.size();
}

size_t RecordingSink::Count(unsigned id) const {
    std::lock_guard lock(m_mutex);
    size_t count = 0;
    for (const ViewMessage& message : m_messages)
        count += message.id == id ? 1 : 0;
    return count;
}

std::vector<unsigned> RecordingSink::Ids() const {
    std::lock_guard lock(m_mutex);
    std::vector<unsigned> ids;
    for (const ViewMessage& message : m_messages)
        ids.push_back(message.id);
    return ids;
}

bool RecordingSink::WaitForCount(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, timeout, [&] { return m_messages.size() >= count; });
}

void RecordingSink::Clear() {
    std::lock_guard lock(m_mutex);
    m_messages.clear();
}

} // namespace testkit
