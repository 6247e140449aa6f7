#pragma once

#include "capture/FlowKey.h"
#include "capture/FlowListLock.h"
#include "capture/FlowTable.h"
#include "capture/HalfOpenConnections.h"
#include "platform/TimerQueue.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CAPO;

// The flows by their binary 5-tuple. The IP thread finds, adds and purges; calls and channels
// remove flows from other threads when they let them go. Every operation takes the list's lock
// (waited for at most 10 seconds; a failed wait is logged and the operation does nothing).
//
// A purge timer marks the list every minute; the purge itself runs on the IP thread at its next
// Find. It drops flows without users that have been idle (no datagram) for more than 30 seconds
// while untyped, or more than 60 seconds whatever their type. Idleness, not age: a signalling
// connection that keeps talking keeps its flow and its reassembly state.
//
// Half-open TCP connections are bounded apart from that: a TCP flow that the IP thread adds
// while it holds reassembly state and has carried no whole message yet is listed as half-open
// until its first whole message. At most "Maximum Half-Open Connections" are listed (the oldest
// makes room for a new one), and one listed longer than kHalfOpenAgeLimit seconds of capture
// time is dropped: the IP thread checks against each frame's capture time, not the clock, so a
// replay keeps the bound as a live capture does, and a flood of connections that never finish a
// message keeps memory flat. Each dropped connection is counted (the statistics dump's "APO
// Half-Open Connections Dropped" counters) and logged under the traffic log's budget.
class CAPOList {
public:
    static constexpr std::chrono::milliseconds kLockTimeout{10000};
    static constexpr std::chrono::milliseconds kPurgePeriod{60000};
    static constexpr int64_t kUntypedIdleLimit = 30; // seconds
    static constexpr int64_t kTypedIdleLimit = 60;   // seconds
    // A SIP client gives up a transaction 32 seconds after it sent the request (Timer B): a
    // connection without a whole message by then carries nothing anyone still waits for.
    static constexpr int64_t kHalfOpenAgeLimit = 32; // seconds of capture time

    // The clock measures idleness (tests drive a ManualClock).
    explicit CAPOList(TimerClock& clock = TimerClock::Steady());
    ~CAPOList();
    CAPOList(const CAPOList&) = delete;
    CAPOList& operator=(const CAPOList&) = delete;

    // Runs a due purge, then looks the flow up. A found flow is marked busy and its activity
    // time moves to now.
    std::shared_ptr<CAPO> Find(const FlowKey& key);
    // Starts reading where Find will look for the key of this hash (FlowKeyHash); the
    // datagram's checks run meanwhile.
    void PrefetchHash(size_t hash) const { m_flows.PrefetchHash(hash); }
    // The same for a flow given by its address texts.
    std::shared_ptr<CAPO> Find(const std::string& sourceAddress, int sourcePort,
                               const std::string& destAddress, int destPort, uint8_t protocol);
    // 1 when stored. A null flow, an empty address or a port 0 is refused without a word; an
    // existing key is refused with a warning and keeps its flow. A refused flow stays the
    // caller's (and is freed with the caller's last reference).
    int Add(const std::shared_ptr<CAPO>& flow);
    // Removes the entry under the flow's key when it is this flow. 1 when removed; when it was
    // not there, 0 while the flow is busy, else 1. The flow itself lives on while held.
    int Remove(CAPO* flow);
    // Drops every flow.
    void Clear();
    size_t GetCount() const;
    // The flows, ordered by key (the analyzer reset logs them).
    std::vector<std::shared_ptr<CAPO>> Snapshot() const;

    // What the IP thread does with a flow once the layer has returned `result` for the
    // datagram (`createdHere`: the flow was built for it and is not in the list yet), captured
    // at `captureTime` (microseconds): a new TCP flow kept without a whole message is listed as
    // half-open, and a listed one that has carried its first whole message leaves the listing.
    void Dispose(const std::shared_ptr<CAPO>& flow, bool createdHere, short result,
                 int64_t captureTime = 0);
    // Drops the half-open connections listed more than kHalfOpenAgeLimit seconds before
    // `captureTime` (microseconds). The IP thread calls it for every frame; without such a
    // connection it costs one read and no lock.
    void DropAgedHalfOpen(int64_t captureTime) {
        const int64_t oldest = m_halfOpen.OldestSince();
        if (oldest != HalfOpenConnections::kNone &&
            captureTime - oldest > kHalfOpenAgeLimit * 1000000)
            DropAgedHalfOpenNow(captureTime);
    }
    // The half-open connections listed now.
    size_t GetHalfOpenCount() const;

    // Arms the purge timer on `queue` (every 60 s); false when the timer could not be made.
    bool StartPurgeTimer(TimerQueue& queue);
    // Cancels it, waiting for a running callback.
    void StopPurgeTimer();
    // The timer's callback: only marks the purge as due.
    void SetPurgeDue() { m_purgeDue.store(1, std::memory_order_relaxed); }
    bool IsPurgeDue() const { return m_purgeDue.load(std::memory_order_relaxed) != 0; }

    // Seconds on the list's clock.
    int64_t NowSeconds() const;

    // While one lives, the flows that Find and Add stamp with their activity time get the one
    // reading of the list's clock it took when it was made, instead of a reading each: the IP
    // thread makes one for every batch of frames it takes, which lasts far less than a second,
    // and idleness is measured in whole seconds against limits of 30 and 60. The purge still
    // reads the clock itself. One at a time per list (the IP thread's).
    class BatchClock {
    public:
        explicit BatchClock(CAPOList& list);
        ~BatchClock();
        BatchClock(const BatchClock&) = delete;
        BatchClock& operator=(const BatchClock&) = delete;

    private:
        CAPOList& m_list;
    };

private:
    using Lock = std::unique_lock<FlowListLock>;
    static constexpr int64_t kNoBatchTime = INT64_MIN;
    // The batch's reading when a BatchClock lives, else the clock's.
    int64_t ActivitySeconds() const {
        const int64_t batch = m_batchSeconds.load(std::memory_order_relaxed);
        return batch != kNoBatchTime ? batch : NowSeconds();
    }
    bool Acquire(Lock& lock, const char* operation) const;
    void PurgeLocked();
    // Add for the IP thread's new flows: a half-open one is listed as captured at `since`.
    int Add(const std::shared_ptr<CAPO>& flow, bool halfOpen, int64_t since);
    // Takes the flow under the key out of the table and the half-open listing.
    std::shared_ptr<CAPO> EraseLocked(const FlowKey& key);
    enum class HalfOpenDrop { Limit, Age };
    // Drops the oldest half-open connection into `dropped` (freed once the lock is given back);
    // one in use (a user took it, or a layer works on it) only leaves the listing.
    void DropOldestHalfOpenLocked(HalfOpenDrop why, int limit, int64_t captureTime,
                                  std::vector<std::shared_ptr<CAPO>>& dropped);
    void DropAgedHalfOpenNow(int64_t captureTime);
    // Kept out of Find, which the IP thread calls for every datagram and which then saves no
    // registers for what happens once a minute.
    [[gnu::noinline]] void PurgeIfDue();

    TimerClock& m_clock;
    mutable FlowListLock m_mutex;
    FlowTable m_flows;              // guarded by m_mutex
    HalfOpenConnections m_halfOpen; // guarded by m_mutex (but its OldestSince)
    std::atomic<int64_t> m_batchSeconds{kNoBatchTime};
    std::atomic<int> m_purgeDue{0};
    std::mutex m_timerLock;
    TimerQueue* m_timerQueue = nullptr; // guarded by m_timerLock
    TimerQueue::TimerId m_timer = TimerQueue::kNoTimer;
};

// The process-wide flow list.
CAPOList& APOList();

// Installs the capture layers' figures of the statistics dump ("Processed", "APO Objects
// Current", the Data Queue size).
void InstallCaptureStatisticsSources();
