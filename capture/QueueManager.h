#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CIPQueue;
class Event;

// Owns the input queues (one per capture adapter or replayed file, each in its own capture-time
// order) and runs the merge thread that moves their frames into one output queue, the IP queue,
// in capture-time order across all of them.
//
// Threads: queues are added, the output set and the manager started and stopped by one
// controlling thread (the analyzer start and stop, the import); while the manager runs only the
// merge thread reads the input queues. GetCount may be called from any thread.
class CQueueManager {
public:
    // Waits of the merge thread: for a queue that shows no frame (two of these and the queue is
    // left out until it shows one again), when nothing can be moved, and for the single source.
    static constexpr int kEmptyWaitMs = 1;
    static constexpr int kIdleWaitMs = 100;
    static constexpr int kSingleSourceWaitMs = 50;
    static constexpr int kWaitsBeforeIdle = 2;
    // The most frames a single source hands on at once.
    static constexpr size_t kBatch = 64;

    CQueueManager();
    // Stops a started manager.
    ~CQueueManager();
    CQueueManager(const CQueueManager&) = delete;
    CQueueManager& operator=(const CQueueManager&) = delete;

    // A new input queue named "Input Queue %d" by its 1-based position. The manager owns it; it
    // lives until Stop. Null when the manager runs (queues are added before Start).
    CIPQueue* AddInputQueue();
    // Makes `queue` (not owned) the output queue and starts it; false for null.
    bool SetOutputQueue(CIPQueue* queue);
    // Forgets the output queue when it is `queue`.
    bool ClearOutputQueue(CIPQueue* queue);

    // Starts every queue that does not accept, then the merge thread. True when there is at
    // least one input queue and an output queue (otherwise the merge thread ends at once).
    bool Start();
    // Ends the merge thread, then stops and deletes the input queues (the frames in them are
    // dropped) and stops the output queue. False when the manager was not started.
    bool Stop();

    // Frames waiting in the input queues and the output queue.
    int GetCount() const;
    CIPQueue* GetOutputQueue() const { return m_output; }
    bool IsStarted() const { return m_started.load(std::memory_order_acquire); }
    Event* GetStopEvent() const { return m_stopEvent.get(); }
    size_t GetInputQueueCountForTest() const;
    // The short waits the merge made for a queue that showed no frame (for the statistics and
    // the tests: an idle queue must not cost the busy ones a wait per frame).
    uint64_t GetEmptyWaits() const { return m_emptyWaits.load(std::memory_order_relaxed); }

private:
    friend void QueueMergeThread(CQueueManager* manager, Event* stopEvent);

    void JoinMergeThread();

    mutable std::mutex m_lock; // guards m_inputs against GetCount during Add and Stop
    std::vector<std::unique_ptr<CIPQueue>> m_inputs;
    CIPQueue* m_output = nullptr;
    std::atomic<bool> m_started{false};
    std::atomic<uint64_t> m_emptyWaits{0};
    std::unique_ptr<Event> m_stopEvent;
    std::thread m_mergeThread;
};

// The merge thread's procedure (started by CQueueManager::Start).
void QueueMergeThread(CQueueManager* manager, Event* stopEvent);

// The process's manager, used by the analyzer start and stop and the import.
extern CQueueManager InputQueueManager;
