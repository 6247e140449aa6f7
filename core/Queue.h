#pragma once

#include "core/Queued_Object.h"
#include "platform/Event.h"
#include "platform/LockWait.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Writes the error line of a queue operation that could not take its queue's lock.
void ReportQueueLockTimeout(const std::string& queueName, const char* operation);

// A named, thread-safe FIFO through which threads hand each other work. Items are owned: the
// queue holds std::unique_ptr<T>, a reader takes ownership of what it gets, and whatever the
// queue drops (Flush, Stop, destruction) is deleted.
//
// Two manual-reset events drive the readers: the data event is set while items wait, the stop
// event once the queue is stopped. Readers wait on both outside the lock; the stop event wins.
//
// Any number of threads may put and get. Every change of the list or the events happens under
// the queue's lock, taken with a bounded wait: an operation that cannot take it in time gives
// up (put refuses, get answers null) and logs, never touching the list unlocked. Items are
// destroyed outside the lock.
template <class T>
class CQueue {
public:
    using Item = std::unique_ptr<T>;
    static constexpr std::chrono::milliseconds kLockTimeout{2000};

    explicit CQueue(const char* name = nullptr)
        : m_name(name != nullptr ? name : "Unnamed Queue") {}
    virtual ~CQueue() = default;
    CQueue(const CQueue&) = delete;
    CQueue& operator=(const CQueue&) = delete;

    // Adds the item at the tail (or the head). True when the queue took it. On false (stopped,
    // lock not obtained, null item) the item has not been moved from and stays the caller's.
    bool Put(Item&& item, bool atHead = false) {
        if (!item)
            return false;
        GivenBack givenBack(*this);
        std::unique_lock lock(m_mutex, std::defer_lock);
        if (!Lock(lock, "Put"))
            return false;
        givenBack.Take();
        if (m_stop.IsSet() || !m_accepting)
            return false;
        if (atHead)
            m_items.push_front(std::move(item));
        else
            m_items.push_back(std::move(item));
        m_count.store(m_items.size(), std::memory_order_relaxed);
        // The data event is set exactly while unpaused items wait, so only the first item
        // needs to set it; that keeps puts to a busy queue off the event's own lock.
        if (!m_paused && m_items.size() == 1)
            m_data.Set();
        return true;
    }

    // The head item, or null on stop, time-out or an empty queue (readers test their own stop
    // condition). A time-out of 0 only tests.
    Item Get(std::chrono::milliseconds timeout) {
        if (Event::WaitAny({&m_stop, &m_data}, timeout) != 1)
            return nullptr;
        return TakeHead("Get");
    }
    // The same without a time-out: waits until an item comes or the queue is stopped.
    Item Get() {
        if (Event::WaitAny({&m_stop, &m_data}) != 1)
            return nullptr;
        return TakeHead("Get");
    }

    // Puts the items at the tail in their order under one lock (a hand-off of many frames at
    // once). All or none: on false (stopped, lock not obtained) `items` keeps them.
    bool PutBatch(std::vector<Item>& items) {
        if (items.empty())
            return true;
        GivenBack givenBack(*this);
        std::unique_lock lock(m_mutex, std::defer_lock);
        if (!Lock(lock, "PutBatch"))
            return false;
        givenBack.Take();
        if (m_stop.IsSet() || !m_accepting)
            return false;
        const bool wasEmpty = m_items.empty();
        for (Item& item : items) {
            if (item)
                m_items.push_back(std::move(item));
        }
        items.clear();
        m_count.store(m_items.size(), std::memory_order_relaxed);
        if (!m_paused && wasEmpty && !m_items.empty())
            m_data.Set();
        return true;
    }

    // Up to `most` head items appended to `out`, under one lock, after waiting for them as Get
    // does; the number taken (0 on stop, time-out or an empty queue). Items taken this way still
    // count in GetCount until the reader says it is done with each (Done), so whoever waits for
    // the queue to drain also waits for the work in the reader's hands.
    size_t GetBatch(std::chrono::milliseconds timeout, std::vector<Item>& out, size_t most) {
        if (most == 0 || Event::WaitAny({&m_stop, &m_data}, timeout) != 1)
            return 0;
        std::unique_lock lock(m_mutex, std::defer_lock);
        if (!Lock(lock, "GetBatch"))
            return 0;
        size_t taken = 0;
        while (taken < most && !m_items.empty()) {
            out.push_back(std::move(m_items.front()));
            m_items.pop_front();
            ++taken;
        }
        // Held before they leave the count: a reader of GetCount that sees them gone from the
        // queue also sees them held.
        m_held.fetch_add(taken, std::memory_order_relaxed);
        m_count.store(m_items.size(), std::memory_order_release);
        if (m_items.empty())
            m_data.Reset();
        return taken;
    }
    // The reader is done with `count` items of GetBatch.
    // Released so that a reader of GetCount that sees them done also sees what the reader put
    // elsewhere before (the merge's next queue).
    void Done(size_t count) { m_held.fetch_sub(count, std::memory_order_release); }
    // The reader is done with the items of GetBatch in `items` (all of them; it is left empty).
    // While more items wait, the reader is the one the writers wait for, and it hands them back
    // instead: the next put destroys them, on the writer's thread, whose side made them (a
    // frame's last release reads a line the capture side wrote last). When an earlier pile still
    // waits they are destroyed here; when nothing waits, so is any pile left behind. Handed-back
    // items count as held until they are destroyed: whoever waits for the queue to drain also
    // waits for them.
    void Done(std::vector<Item>& items) {
        if (items.empty())
            return;
        const size_t capacity = items.capacity();
        GivenBack givenBack(*this);
        {
            std::unique_lock lock(m_mutex, std::defer_lock);
            if (Lock(lock, "Done")) {
                if (m_items.empty()) {
                    givenBack.Take();
                } else if (m_givenBack.empty()) {
                    m_givenBack.swap(items);
                    lock.unlock();
                    // The reader's next batch takes as many again.
                    items.reserve(capacity);
                    return;
                }
            }
        }
        DestroyHeld(items);
    }

    // The head item, or null when empty; leaves the events alone.
    Item RemoveHead() {
        std::unique_lock lock(m_mutex, std::defer_lock);
        if (!Lock(lock, "RemoveHead") || m_items.empty())
            return nullptr;
        Item item = std::move(m_items.front());
        m_items.pop_front();
        m_count.store(m_items.size(), std::memory_order_relaxed);
        return item;
    }

    // Takes every item out (the caller owns them) and clears the data event.
    std::deque<Item> TakeAll() {
        std::deque<Item> taken;
        GivenBack givenBack(*this);
        std::unique_lock lock(m_mutex, std::defer_lock);
        if (!Lock(lock, "TakeAll"))
            return taken;
        givenBack.Take();
        taken.swap(m_items);
        m_count.store(0, std::memory_order_relaxed);
        m_data.Reset();
        return taken;
    }

    // Deletes every item and clears the data event.
    void Flush() { TakeAll(); }

    // Accepts items again after a stop. Items that wait (only a queue that was never stopped
    // can hold any) stay visible to readers.
    bool Start() {
        std::unique_lock lock(m_mutex, std::defer_lock);
        if (!Lock(lock, "Start"))
            return false;
        m_accepting = true;
        m_stop.Reset();
        if (!m_items.empty() && !m_paused)
            m_data.Set();
        else
            m_data.Reset();
        return true;
    }

    // Refuses further items, wakes every reader and deletes what waits. False only when the
    // lock could not be taken.
    bool Stop() {
        std::deque<Item> dropped;
        GivenBack givenBack(*this);
        {
            std::unique_lock lock(m_mutex, std::defer_lock);
            if (!Lock(lock, "Stop"))
                return false;
            givenBack.Take();
            m_accepting = false;
            m_stop.Set();
            dropped.swap(m_items);
            m_count.store(0, std::memory_order_relaxed);
            m_data.Reset();
        }
        return true;
    }

    // While paused, puts do not wake readers. False when already paused.
    bool Pause() {
        std::unique_lock lock(m_mutex, std::defer_lock);
        if (!Lock(lock, "Pause") || m_paused)
            return false;
        m_paused = true;
        return true;
    }
    // Ends a pause and wakes readers when items wait. False when not paused.
    bool Resume() {
        std::unique_lock lock(m_mutex, std::defer_lock);
        if (!Lock(lock, "Resume") || !m_paused)
            return false;
        m_paused = false;
        if (!m_items.empty())
            m_data.Set();
        return true;
    }

    // Read without the lock: a snapshot that may be out of date at once. Counts the items a
    // reader took with GetBatch and is still working on.
    size_t GetCount() const {
        const size_t queued = m_count.load(std::memory_order_acquire);
        return queued + m_held.load(std::memory_order_acquire);
    }
    bool IsEmpty() const { return GetCount() == 0; }
    bool IsStopped() const { return m_stop.IsSet(); }
    const std::string& GetName() const { return m_name; }

protected:
    // Calls `read` with the head item under the lock (after waiting up to `timeout` for the
    // data event) and returns its answer, or `otherwise` when no item is visible.
    template <class R, class F>
    R PeekHead(std::chrono::milliseconds timeout, R otherwise, F read) {
        if (!m_data.Wait(timeout))
            return otherwise;
        std::unique_lock lock(m_mutex, std::defer_lock);
        if (!Lock(lock, "PeekHead") || m_items.empty())
            return otherwise;
        return read(*m_items.front());
    }

    // How long operations wait for the lock (tests shorten it).
    void SetLockTimeout(std::chrono::milliseconds timeout) { m_lockTimeout = timeout; }
    std::mutex& Mutex() { return m_mutex; }

private:
    // The items a reader handed back, taken under the lock (Take) and destroyed when the
    // holder goes, after the lock: items are destroyed outside it.
    class GivenBack {
    public:
        explicit GivenBack(CQueue& queue) : m_queue(queue) {}
        GivenBack(const GivenBack&) = delete;
        GivenBack& operator=(const GivenBack&) = delete;
        // Nearly every put finds no pile: the queue's members are left unwritten then.
        void Take() {
            if (!m_queue.m_givenBack.empty())
                m_items.swap(m_queue.m_givenBack);
        }
        ~GivenBack() { m_queue.DestroyHeld(m_items); }

    private:
        CQueue& m_queue;
        std::vector<Item> m_items;
    };

    // Destroys items a reader took with GetBatch (outside the lock) and reports them done.
    void DestroyHeld(std::vector<Item>& items) {
        if (items.empty())
            return;
        const size_t count = items.size();
        items.clear();
        Done(count);
    }

    // The lock is held only for constant-time list work, so a short wait almost always wins:
    // yield a few times, then sleep in small steps until the time-out.
    bool Lock(std::unique_lock<std::mutex>& lock, const char* operation) {
        if (lock.try_lock() ||
            lock_wait::RetryFor([&lock] { return lock.try_lock(); }, m_lockTimeout))
            return true;
        ReportQueueLockTimeout(m_name, operation);
        return false;
    }

    Item TakeHead(const char* operation) {
        std::unique_lock lock(m_mutex, std::defer_lock);
        if (!Lock(lock, operation))
            return nullptr;
        if (m_items.empty()) {
            m_data.Reset();
            return nullptr;
        }
        Item item = std::move(m_items.front());
        m_items.pop_front();
        m_count.store(m_items.size(), std::memory_order_relaxed);
        if (m_items.empty())
            m_data.Reset();
        return item;
    }

    const std::string m_name;
    std::chrono::milliseconds m_lockTimeout = kLockTimeout;
    std::mutex m_mutex;
    std::deque<Item> m_items;      // guarded by m_mutex
    std::vector<Item> m_givenBack; // guarded by m_mutex; held until destroyed
    bool m_accepting = true;       // guarded by m_mutex
    bool m_paused = false;         // guarded by m_mutex
    std::atomic<size_t> m_count{0};
    std::atomic<size_t> m_held{0}; // taken by GetBatch, not yet Done
    Event m_data{Event::Mode::ManualReset};
    Event m_stop{Event::Mode::ManualReset};
};

// The queue of captured frames between the capture sources and the IP thread.
class CIPQueue : public CQueue<CQueued_Object> {
public:
    using CQueue::CQueue;

    // The capture time (microseconds) of the head frame, left in the queue, when a frame is
    // visible within the time-out; otherwise 0.
    int64_t PeekHeadTime(std::chrono::milliseconds timeout) {
        return PeekHead(timeout, int64_t{0}, [](const CQueued_Object& frame) {
            return frame.GetCaptureTime().GetTime();
        });
    }
    // The same for a caller that must tell a frame stamped 0 from no frame: true when a head
    // frame is visible within the time-out, its capture time in `time`.
    bool PeekHeadTime(std::chrono::milliseconds timeout, int64_t& time) {
        return PeekHead(timeout, false, [&time](const CQueued_Object& frame) {
            time = frame.GetCaptureTime().GetTime();
            return true;
        });
    }
};

// The base of the records that the peer sockets queue for the peer command thread; the queue
// deletes what it flushes through the virtual destructor.
class CPeerQueueItem {
public:
    virtual ~CPeerQueueItem() = default;
};

// Inbound peer messages.
class CPeerMessageQueue : public CQueue<CPeerQueueItem> {
public:
    using CQueue::CQueue;
};

// The frames for the IP thread ("IP Queue").
extern CIPQueue g_IPQueue;
// Set while the flow control holds the input back: the capture threads then queue only what
// their filters pass, so media measured meanwhile would show losses the network never had.
extern std::atomic<bool> g_InputPaused;
