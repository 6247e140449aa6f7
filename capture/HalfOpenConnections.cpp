#include "capture/HalfOpenConnections.h"

#include "capture/APO.h"

void HalfOpenConnections::Append(CAPO& flow, int64_t since) {
    HalfOpenLink& link = flow.halfOpen;
    if (link.listed)
        return;
    link.listed = true;
    link.since = since;
    link.older = m_newest;
    link.newer = nullptr;
    if (m_newest != nullptr)
        m_newest->halfOpen.newer = &flow;
    m_newest = &flow;
    if (m_oldest == nullptr) {
        m_oldest = &flow;
        PublishOldest();
    }
    ++m_size;
}

void HalfOpenConnections::Unlink(CAPO& flow) {
    HalfOpenLink& link = flow.halfOpen;
    if (!link.listed)
        return;
    (link.older != nullptr ? link.older->halfOpen.newer : m_oldest) = link.newer;
    (link.newer != nullptr ? link.newer->halfOpen.older : m_newest) = link.older;
    const bool wasOldest = link.older == nullptr;
    link = HalfOpenLink{};
    --m_size;
    if (wasOldest)
        PublishOldest();
}

void HalfOpenConnections::Clear() {
    while (m_oldest != nullptr)
        Unlink(*m_oldest);
}

void HalfOpenConnections::PublishOldest() {
    m_oldestSince.store(m_oldest != nullptr ? m_oldest->halfOpen.since : kNone,
                        std::memory_order_relaxed);
}
