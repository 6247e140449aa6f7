#include "platform/TimerQueue.h"

#include "platform/Thread.h"

#include <condition_variable>
#include <map>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using TimePoint = TimerClock::TimePoint;

constexpr std::chrono::milliseconds kLongestTime = std::chrono::hours(24 * 365 * 10);

class SteadyTimerClock final : public TimerClock {
public:
    TimePoint Now() const override { return Clock::now(); }
};

} // namespace

TimerClock& TimerClock::Steady() {
    static SteadyTimerClock* clock =
        new SteadyTimerClock; // never destroyed: queues may outlive statics
    return *clock;
}

// The state of one queue, shared by the TimerQueue object, its thread and a manual clock, so
// that a thread left to finish a callback after ShutdownNoWait still has it.
class TimerQueueCore {
public:
    using TimerId = TimerQueue::TimerId;
    using Callback = TimerQueue::Callback;

    explicit TimerQueueCore(TimerClock& clock) : m_clock(clock) {}

    void Loop(const std::string& name);
    TimerId Create(std::chrono::milliseconds due, std::chrono::milliseconds period,
                   Callback callback);
    bool Cancel(TimerId id, bool waitForCallback);
    void Stop();
    size_t Count();

    // For a manual clock.
    std::optional<TimePoint> NextDue();
    void Wake();
    void WaitIdle(TimePoint now);

    std::thread worker;

private:
    struct Timer {
        std::chrono::nanoseconds period{0};
        std::shared_ptr<Callback> callback;
        std::multimap<TimePoint, TimerId>::iterator slot;
        bool scheduled = false;
    };

    void Schedule(TimerId id, Timer& timer, TimePoint due);
    bool OnWorker() const { return std::this_thread::get_id() == m_workerId; }

    TimerClock& m_clock;
    std::mutex m_mutex;
    std::condition_variable m_wake; // the schedule changed, the time moved, or stop
    std::condition_variable m_idle; // a callback returned
    std::map<TimerId, Timer> m_timers;
    // Multimap keeps equal due times in insertion order, so such timers fire in creation order.
    std::multimap<TimePoint, TimerId> m_schedule;
    TimerId m_nextId = 1;
    TimerId m_running = TimerQueue::kNoTimer;
    bool m_stopping = false;
    std::thread::id m_workerId;
};

void TimerQueueCore::Schedule(TimerId id, Timer& timer, TimePoint due) {
    timer.slot = m_schedule.emplace(due, id);
    timer.scheduled = true;
}

void TimerQueueCore::Loop(const std::string& name) {
    SetCurrentThreadName(name);
    std::unique_lock lock(m_mutex);
    m_workerId = std::this_thread::get_id();
    while (!m_stopping) {
        if (m_schedule.empty()) {
            m_wake.wait(lock);
            continue;
        }
        auto next = m_schedule.begin();
        TimePoint due = next->first;
        TimePoint now = m_clock.Now();
        if (due > now) {
            // Wait on the steady clock for as long as this queue's clock has to go.
            if (m_clock.IsManual())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, Clock::now() + (due - now));
            continue;
        }
        TimerId id = next->second;
        m_schedule.erase(next);
        Timer& timer = m_timers.at(id);
        timer.scheduled = false;
        std::shared_ptr<Callback> callback = timer.callback;
        m_running = id;

        lock.unlock();
        (*callback)();
        // A timer cancelled while it ran leaves its callback to us: let it go outside the lock,
        // as its captures may cancel timers of this queue when they are destroyed.
        callback.reset();
        lock.lock();

        m_running = TimerQueue::kNoTimer;
        auto found = m_timers.find(id);
        std::shared_ptr<Callback> finished;
        if (found != m_timers.end()) {
            Timer& still = found->second;
            if (still.period.count() == 0) {
                finished = std::move(still.callback);
                m_timers.erase(found);
            } else {
                TimePoint nextDue = due + still.period;
                TimePoint now = m_clock.Now();
                if (nextDue <= now)
                    nextDue = due + still.period * ((now - due) / still.period + 1);
                Schedule(id, still, nextDue);
            }
        }
        m_idle.notify_all();
        if (finished) {
            lock.unlock();
            finished.reset();
            lock.lock();
        }
    }
    m_idle.notify_all();
}

TimerQueueCore::TimerId TimerQueueCore::Create(std::chrono::milliseconds due,
                                               std::chrono::milliseconds period,
                                               Callback callback) {
    using std::chrono::milliseconds;
    if (!callback || due < milliseconds(0) || period < milliseconds(0) || due > kLongestTime ||
        period > kLongestTime)
        return TimerQueue::kNoTimer;
    std::lock_guard lock(m_mutex);
    if (m_stopping)
        return TimerQueue::kNoTimer;
    TimerId id = m_nextId++;
    Timer& timer = m_timers[id];
    timer.period = period;
    timer.callback = std::make_shared<Callback>(std::move(callback));
    Schedule(id, timer, m_clock.Now() + due);
    m_wake.notify_all();
    return id;
}

bool TimerQueueCore::Cancel(TimerId id, bool waitForCallback) {
    std::shared_ptr<Callback> callback;
    {
        std::unique_lock lock(m_mutex);
        auto found = m_timers.find(id);
        if (found == m_timers.end())
            return false;
        if (found->second.scheduled)
            m_schedule.erase(found->second.slot);
        callback = std::move(found->second.callback);
        m_timers.erase(found);
        m_wake.notify_all();
        if (waitForCallback && !OnWorker())
            m_idle.wait(lock, [&] { return m_running != id; });
    }
    return true;
}

void TimerQueueCore::Stop() {
    std::map<TimerId, Timer> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_timers);
        m_schedule.clear();
        m_wake.notify_all();
        m_idle.notify_all();
    }
    m_clock.Detach(this);
}

size_t TimerQueueCore::Count() {
    std::lock_guard lock(m_mutex);
    return m_timers.size();
}

std::optional<TimePoint> TimerQueueCore::NextDue() {
    std::lock_guard lock(m_mutex);
    if (m_stopping || m_schedule.empty())
        return std::nullopt;
    return m_schedule.begin()->first;
}

void TimerQueueCore::Wake() {
    std::lock_guard lock(m_mutex);
    m_wake.notify_all();
}

void TimerQueueCore::WaitIdle(TimePoint now) {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] {
        return m_stopping || (m_running == TimerQueue::kNoTimer &&
                              (m_schedule.empty() || m_schedule.begin()->first > now));
    });
}

TimerQueue::TimerQueue(std::string name, TimerClock& clock)
    : m_core(std::make_shared<TimerQueueCore>(clock)) {
    clock.Attach(m_core);
    m_core->worker = std::thread([core = m_core, name = std::move(name)] { core->Loop(name); });
}

TimerQueue::~TimerQueue() {
    Shutdown();
}

TimerQueue::TimerId TimerQueue::CreateTimer(std::chrono::milliseconds due,
                                            std::chrono::milliseconds period, Callback callback) {
    return m_core->Create(due, period, std::move(callback));
}

bool TimerQueue::Cancel(TimerId id) {
    return m_core->Cancel(id, true);
}

bool TimerQueue::CancelNoWait(TimerId id) {
    return m_core->Cancel(id, false);
}

void TimerQueue::Shutdown() {
    m_core->Stop();
    std::thread& worker = m_core->worker;
    if (!worker.joinable())
        return;
    if (worker.get_id() == std::this_thread::get_id())
        worker.detach(); // destroyed from its own callback: the thread keeps the core alive
    else
        worker.join();
}

void TimerQueue::ShutdownNoWait() {
    m_core->Stop();
    if (m_core->worker.joinable())
        m_core->worker.detach();
}

size_t TimerQueue::TimerCount() const {
    return m_core->Count();
}

ManualClock::ManualClock() = default;

ManualClock::~ManualClock() = default;

TimePoint ManualClock::Now() const {
    return TimePoint(TimePoint::duration(m_now.load()));
}

void ManualClock::SetNow(TimePoint now) {
    m_now = now.time_since_epoch().count();
}

void ManualClock::Attach(const std::shared_ptr<TimerQueueCore>& queue) {
    std::lock_guard lock(m_mutex);
    m_queues.push_back(queue);
}

void ManualClock::Detach(const TimerQueueCore* queue) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_queues, [&](const auto& weak) {
        auto live = weak.lock();
        return !live || live.get() == queue;
    });
}

std::vector<std::shared_ptr<TimerQueueCore>> ManualClock::LiveQueues() {
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<TimerQueueCore>> live;
    for (const auto& weak : m_queues) {
        if (auto queue = weak.lock())
            live.push_back(std::move(queue));
    }
    return live;
}

// Lets every queue run what is due at the current time, until none has anything left; a
// callback on one queue may arm a timer due at once on another.
void ManualClock::Settle() {
    for (;;) {
        auto queues = LiveQueues();
        for (auto& queue : queues)
            queue->Wake();
        for (auto& queue : queues)
            queue->WaitIdle(Now());
        bool more = false;
        for (auto& queue : queues) {
            auto due = queue->NextDue();
            more = more || (due && *due <= Now());
        }
        if (!more)
            return;
    }
}

void ManualClock::Advance(std::chrono::milliseconds step) {
    std::lock_guard advancing(m_advancing);
    if (step < std::chrono::milliseconds(0))
        step = std::chrono::milliseconds(0);
    const TimePoint target = Now() + step;
    for (;;) {
        std::optional<TimePoint> earliest;
        for (auto& queue : LiveQueues()) {
            auto due = queue->NextDue();
            if (due && (!earliest || *due < *earliest))
                earliest = due;
        }
        if (!earliest || *earliest > target)
            break;
        if (*earliest > Now())
            SetNow(*earliest);
        Settle();
    }
    SetNow(target);
    Settle();
}
