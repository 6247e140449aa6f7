#include "capture/APOList.h"

#include "capture/APO.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "core/Configuration.h"
#include "core/InstanceCounters.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "core/TrafficLog.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

CAPOList::CAPOList(TimerClock& clock) : m_clock(clock) {
    BumpCounter(InstanceCounter::ApoListsCreated);
}

CAPOList::~CAPOList() {
    StopPurgeTimer();
    Clear();
    BumpCounter(InstanceCounter::ApoListsDeleted);
}

int64_t CAPOList::NowSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(m_clock.Now().time_since_epoch())
        .count();
}

CAPOList::BatchClock::BatchClock(CAPOList& list) : m_list(list) {
    m_list.m_batchSeconds.store(m_list.NowSeconds(), std::memory_order_relaxed);
}

CAPOList::BatchClock::~BatchClock() {
    m_list.m_batchSeconds.store(kNoBatchTime, std::memory_order_relaxed);
}

[[gnu::noinline]] bool CAPOList::Acquire(Lock& lock, const char* operation) const {
    // The lock is as good as always free: taken at once, it costs no clock reading for a
    // deadline (the IP thread takes it for every datagram).
    if (lock.try_lock() || lock.try_lock_for(kLockTimeout))
        return true;
    LogWarning("APOList: Error locking list.");
    LogWarning("CAPOList::%s Error acquiring lock.", operation);
    return false;
}

std::shared_ptr<CAPO> CAPOList::Find(const std::string& sourceAddress, int sourcePort,
                                     const std::string& destAddress, int destPort,
                                     uint8_t protocol) {
    return Find(FlowKey::FromText(sourceAddress, sourcePort, destAddress, destPort, protocol));
}

std::shared_ptr<CAPO> CAPOList::Find(const FlowKey& key) {
    // Taken at once nearly always: without the call that a wait needs.
    if (!m_mutex.try_lock()) [[unlikely]] {
        Lock lock(m_mutex, std::defer_lock);
        if (!Acquire(lock, "Find"))
            return nullptr;
        lock.release();
    }
    // Given back however Find leaves; a guard without a flag of its own, as it always holds.
    struct Held {
        FlowListLock& lock;
        ~Held() { lock.unlock(); }
    } const held{m_mutex};
    // Read before it is cleared: the flag is set once a minute, and a plain read costs the IP
    // thread no locked instruction per datagram.
    if (IsPurgeDue()) [[unlikely]]
        PurgeIfDue();
    std::shared_ptr<CAPO>* found = m_flows.Find(key);
    if (found == nullptr)
        return nullptr;
    (*found)->SetBusy(true);
    (*found)->Touch(ActivitySeconds());
    return *found;
}

int CAPOList::Add(const std::shared_ptr<CAPO>& flow) {
    return Add(flow, false, 0);
}

int CAPOList::Add(const std::shared_ptr<CAPO>& flow, bool halfOpen, int64_t since) {
    if (!flow || flow->GetSourceAddress().empty() || flow->GetDestAddress().empty() ||
        flow->GetSourcePort() == 0 || flow->GetDestPort() == 0)
        return 0;
    std::vector<std::shared_ptr<CAPO>> dropped; // freed after the lock is released
    Lock lock(m_mutex, std::defer_lock);
    if (!Acquire(lock, "Add"))
        return 0;
    const auto [entry, added] = m_flows.Insert(flow->GetFlowKey(), flow);
    if (!added) {
        LogWarning("APOList: Add was called for APO %08x for key '%s' but a entry %08x already "
                   "exists.",
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(flow.get())),
                   flow->GetKey().c_str(),
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(entry->get())));
        return 0;
    }
    flow->SetOwner(this);
    flow->Touch(ActivitySeconds());
    BumpCounter(InstanceCounter::ApoObjectsAdded);
    if (halfOpen) {
        m_halfOpen.Append(*flow, since);
        // Read for every new connection: the options may change while the analyzer runs. The
        // connection just listed is the newest, so never the one that makes room.
        const int limit = std::max(1, Configuration.GetMaxHalfOpenConnections());
        while (m_halfOpen.Size() > static_cast<size_t>(limit))
            DropOldestHalfOpenLocked(HalfOpenDrop::Limit, limit, since, dropped);
    }
    return 1;
}

std::shared_ptr<CAPO> CAPOList::EraseLocked(const FlowKey& key) {
    std::shared_ptr<CAPO> taken = m_flows.Erase(key);
    if (taken)
        m_halfOpen.Unlink(*taken);
    return taken;
}

void CAPOList::DropOldestHalfOpenLocked(HalfOpenDrop why, int limit, int64_t captureTime,
                                        std::vector<std::shared_ptr<CAPO>>& dropped) {
    CAPO* oldest = m_halfOpen.Oldest();
    if (oldest == nullptr)
        return;
    m_halfOpen.Unlink(*oldest);
    if (oldest->GetUserCount() > 0 || oldest->IsBusy())
        return;
    const std::shared_ptr<CAPO>* entry = m_flows.Find(oldest->GetFlowKey());
    if (entry == nullptr || entry->get() != oldest)
        return;
    dropped.push_back(m_flows.Erase(oldest->GetFlowKey()));
    oldest->SetOwner(nullptr);
    BumpCounter(InstanceCounter::ApoObjectsRemoved);
    CClock_Time time;
    time.SetTime(captureTime);
    if (why == HalfOpenDrop::Limit) {
        BumpCounter(InstanceCounter::ApoHalfOpenDroppedAtLimit);
        LogTrafficWarning(TrafficLine::HalfOpenAtLimit, time,
                          "APO List: Maximum Half-Open Connections (%d) reached: the oldest "
                          "half-open TCP connection (%s:%d -> %s:%d) was dropped.",
                          limit, oldest->GetSourceAddress().c_str(), oldest->GetSourcePort(),
                          oldest->GetDestAddress().c_str(), oldest->GetDestPort());
    } else {
        BumpCounter(InstanceCounter::ApoHalfOpenDroppedByAge);
        LogTrafficWarning(TrafficLine::HalfOpenAged, time,
                          "APO List: A half-open TCP connection (%s:%d -> %s:%d) carried no "
                          "whole message in %d seconds and was dropped.",
                          oldest->GetSourceAddress().c_str(), oldest->GetSourcePort(),
                          oldest->GetDestAddress().c_str(), oldest->GetDestPort(),
                          static_cast<int>(kHalfOpenAgeLimit));
    }
}

void CAPOList::DropAgedHalfOpenNow(int64_t captureTime) {
    std::vector<std::shared_ptr<CAPO>> dropped; // freed after the lock is released
    Lock lock(m_mutex, std::defer_lock);
    if (!Acquire(lock, "DropAgedHalfOpen"))
        return;
    const int limit = std::max(1, Configuration.GetMaxHalfOpenConnections());
    while (m_halfOpen.Oldest() != nullptr &&
           captureTime - m_halfOpen.OldestSince() > kHalfOpenAgeLimit * 1000000)
        DropOldestHalfOpenLocked(HalfOpenDrop::Age, limit, captureTime, dropped);
}

size_t CAPOList::GetHalfOpenCount() const {
    Lock lock(m_mutex, std::defer_lock);
    if (!Acquire(lock, "GetHalfOpenCount"))
        return 0;
    return m_halfOpen.Size();
}

int CAPOList::Remove(CAPO* flow) {
    if (flow == nullptr)
        return 0;
    std::shared_ptr<CAPO> dropped; // freed after the lock is released
    Lock lock(m_mutex, std::defer_lock);
    if (!Acquire(lock, "Remove"))
        return 0;
    const std::shared_ptr<CAPO>* found = m_flows.Find(flow->GetFlowKey());
    if (found == nullptr || found->get() != flow)
        return flow->IsBusy() ? 0 : 1;
    dropped = EraseLocked(flow->GetFlowKey());
    flow->SetOwner(nullptr);
    BumpCounter(InstanceCounter::ApoObjectsRemoved);
    lock.unlock();
    return 1;
}

void CAPOList::Clear() {
    std::vector<std::shared_ptr<CAPO>> dropped;
    Lock lock(m_mutex, std::defer_lock);
    if (!Acquire(lock, "Clear"))
        return;
    m_halfOpen.Clear();
    dropped = m_flows.TakeAll();
    for (auto& flow : dropped) {
        flow->SetOwner(nullptr);
        BumpCounter(InstanceCounter::ApoObjectsRemoved);
    }
    lock.unlock();
}

size_t CAPOList::GetCount() const {
    Lock lock(m_mutex, std::defer_lock);
    if (!Acquire(lock, "GetCount"))
        return 0;
    return m_flows.Size();
}

std::vector<std::shared_ptr<CAPO>> CAPOList::Snapshot() const {
    std::vector<std::shared_ptr<CAPO>> flows;
    Lock lock(m_mutex, std::defer_lock);
    if (!Acquire(lock, "Snapshot"))
        return flows;
    flows.reserve(m_flows.Size());
    m_flows.ForEach([&flows](const std::shared_ptr<CAPO>& flow) { flows.push_back(flow); });
    lock.unlock();
    // A flow makes its key text when asked: made once each here, not once a comparison.
    std::vector<std::pair<std::string, std::shared_ptr<CAPO>>> keyed;
    keyed.reserve(flows.size());
    for (std::shared_ptr<CAPO>& flow : flows)
        keyed.emplace_back(flow->GetKey(), std::move(flow));
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        flows[i] = std::move(keyed[i].second);
    return flows;
}

void CAPOList::PurgeIfDue() {
    if (m_purgeDue.exchange(0, std::memory_order_relaxed) != 0)
        PurgeLocked();
}

void CAPOList::PurgeLocked() {
    const int64_t now = NowSeconds();
    std::vector<FlowKey> stale;
    m_flows.ForEach([&](const std::shared_ptr<CAPO>& flow) {
        const int64_t idle = now - flow->GetLastActivity();
        if (((flow->IsUntyped() && idle > kUntypedIdleLimit) || idle > kTypedIdleLimit) &&
            flow->GetUserCount() == 0)
            stale.push_back(flow->GetFlowKey());
    });
    std::vector<std::shared_ptr<CAPO>> purged;
    purged.reserve(stale.size());
    for (const FlowKey& key : stale) {
        purged.push_back(EraseLocked(key));
        purged.back()->SetOwner(nullptr);
        BumpCounter(InstanceCounter::ApoObjectsPurged);
    }
}

void CAPOList::Dispose(const std::shared_ptr<CAPO>& flow, bool createdHere, short result,
                       int64_t captureTime) {
    if (!flow)
        return;
    // Once per connection: its first whole message ends its time as a half-open one.
    if (flow->TakeFirstWholeMessage() && !createdHere) {
        Lock lock(m_mutex, std::defer_lock);
        if (Acquire(lock, "Dispose"))
            m_halfOpen.Unlink(*flow);
    }
    if (!flow->ClearBusy()) {
        // The flow's last user let it go while a layer worked on it.
        if (!createdHere)
            Remove(flow.get());
        if (CAPOList* owner = flow->GetOwner(); owner != nullptr)
            owner->Remove(flow.get());
        BumpCounter(InstanceCounter::ApoDeferredDeletesExecuted);
        return;
    }
    if (result == -1) {
        Remove(flow.get());
        return;
    }
    if (result == 1) {
        // A TCP flow kept for its reassembly state before any whole message: half-open.
        if (createdHere)
            Add(flow, flow->GetProtocol() == 6 && !flow->HasCarriedWholeMessage(), captureTime);
        return;
    }
    if (flow->GetUserCount() > 0)
        return;
    if (!createdHere)
        Remove(flow.get());
    if (CAPOList* owner = flow->GetOwner(); owner != nullptr && owner != this)
        owner->Remove(flow.get());
}

bool CAPOList::StartPurgeTimer(TimerQueue& queue) {
    std::lock_guard lock(m_timerLock);
    if (m_timerQueue != nullptr)
        return true;
    m_timer = queue.CreateTimer(kPurgePeriod, kPurgePeriod, [this] { SetPurgeDue(); });
    if (m_timer == TimerQueue::kNoTimer) {
        LogError("APO List: Error Creating APO Cleanup Timer Event (Error code = %d).", 0);
        return false;
    }
    m_timerQueue = &queue;
    return true;
}

void CAPOList::StopPurgeTimer() {
    std::lock_guard lock(m_timerLock);
    if (m_timerQueue == nullptr)
        return;
    m_timerQueue->Cancel(m_timer);
    m_timerQueue = nullptr;
    m_timer = TimerQueue::kNoTimer;
}

CAPOList& APOList() {
    static CAPOList list;
    return list;
}

void InstallCaptureStatisticsSources() {
    SetStatisticsFigureSource(StatisticsFigure::ProcessedPackets,
                              [] { return NetPackets(NetRow::Processed); });
    SetStatisticsFigureSource(StatisticsFigure::ApoObjectsCurrent,
                              [] { return static_cast<int64_t>(APOList().GetCount()); });
    SetStatisticsFigureSource(StatisticsFigure::DataQueueSize,
                              [] { return static_cast<int64_t>(DataQueue().GetCount()); });
}
