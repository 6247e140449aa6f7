#pragma once

#include "platform/MessageBus.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

// The view's end of the message bus: any thread puts, the user-interface thread takes in
// batches. An update of an object whose previous update still waits, with nothing else about
// that object in between, is dropped: the row is rewritten from the object itself, so one
// rewrite shows both, and a burst of updates costs one. Every other message is kept, in order.
class CViewMessageQueue {
public:
    // Asks the user-interface thread to take a batch; called with the queue's lock held, so it
    // must only post (never wait for that thread).
    using Wake = std::function<void()>;

    explicit CViewMessageQueue(Wake wake) : m_wake(std::move(wake)) {}

    // Any thread. False when the message was dropped (queue closed, or a coalesced update).
    bool Put(ViewMessage message);
    // The user-interface thread: up to `limit` messages, oldest first. When messages are left
    // over, the queue wakes its taker again.
    std::vector<ViewMessage> Take(size_t limit);
    // No message is taken in, and no wake made, from now on.
    void Close();

    size_t GetCount() const;
    uint64_t GetCoalesced() const;

private:
    static bool IsUpdate(unsigned id);

    mutable std::mutex m_lock;
    Wake m_wake;
    std::deque<ViewMessage> m_messages; // guarded by m_lock
    uint64_t m_taken = 0;               // messages taken so far; guarded by m_lock
    // Per object: the sequence number of its latest queued message and whether that one is an
    // update. Guarded by m_lock.
    struct Latest {
        uint64_t sequence;
        bool update;
    };
    std::unordered_map<const void*, Latest> m_latest;
    uint64_t m_sequence = 0;
    uint64_t m_coalesced = 0;
    bool m_wakePending = false;
    bool m_closed = false;
};
