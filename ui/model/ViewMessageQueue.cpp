#include "ui/model/ViewMessageQueue.h"

#include "core/ViewMessages.h"

bool CViewMessageQueue::IsUpdate(unsigned id) {
    return id == UM_UPDATE_CALL || id == UM_UPDATE_REGISTRATION;
}

bool CViewMessageQueue::Put(ViewMessage message) {
    std::lock_guard lock(m_lock);
    if (m_closed)
        return false;
    const void* object = message.object.get();
    const bool update = IsUpdate(message.id);
    if (object) {
        const auto found = m_latest.find(object);
        // The object's last message still waits and is an update: this one adds nothing.
        if (update && found != m_latest.end() && found->second.update &&
            found->second.sequence >= m_taken) {
            ++m_coalesced;
            return false;
        }
        m_latest[object] = {m_sequence, update};
    }
    ++m_sequence;
    m_messages.push_back(std::move(message));
    if (!m_wakePending && m_wake) {
        m_wakePending = true;
        m_wake();
    }
    return true;
}

std::vector<ViewMessage> CViewMessageQueue::Take(size_t limit) {
    std::vector<ViewMessage> batch;
    std::lock_guard lock(m_lock);
    m_wakePending = false;
    while (!m_messages.empty() && batch.size() < limit) {
        batch.push_back(std::move(m_messages.front()));
        m_messages.pop_front();
        ++m_taken;
    }
    if (m_messages.empty()) {
        m_latest.clear();
    } else if (!m_closed && m_wake) {
        m_wakePending = true;
        m_wake();
    }
    return batch;
}

void CViewMessageQueue::Close() {
    std::lock_guard lock(m_lock);
    m_closed = true;
    m_messages.clear();
    m_latest.clear();
}

size_t CViewMessageQueue::GetCount() const {
    std::lock_guard lock(m_lock);
    return m_messages.size();
}

uint64_t CViewMessageQueue::GetCoalesced() const {
    std::lock_guard lock(m_lock);
    return m_coalesced;
}
