#include "capture/QueueManager.h"

#include "capture/FrameLookAhead.h"
#include "core/Clock_Time.h"
#include "core/Log.h"
#include "core/Queue.h"
#include "platform/Event.h"
#include "platform/StrFormat.h"

#include <chrono>

CQueueManager InputQueueManager;

namespace {

using std::chrono::milliseconds;

// Moves the source's head frame to the output queue; a frame the output refuses is dropped.
// The frame is worked on ahead of the IP thread on the way (FrameLookAhead.h).
void MoveHead(CIPQueue& source, CIPQueue& output) {
    std::unique_ptr<CQueued_Object> frame = source.Get(milliseconds(0));
    if (!frame)
        return;
    LookAheadFrame(*frame);
    output.Put(std::move(frame));
}

std::string TimeOfDay(int64_t time) {
    CClock_Time clock;
    clock.SetTime(time);
    return clock.FormatTimeOfDay();
}

} // namespace

CQueueManager::CQueueManager() = default;

CQueueManager::~CQueueManager() {
    if (IsStarted())
        Stop();
    JoinMergeThread();
}

CIPQueue* CQueueManager::AddInputQueue() {
    if (m_mergeThread.joinable() && IsStarted())
        return nullptr;
    std::lock_guard lock(m_lock);
    const std::string name = StrFormat("Input Queue %d", static_cast<int>(m_inputs.size()) + 1);
    m_inputs.push_back(std::make_unique<CIPQueue>(name.c_str()));
    return m_inputs.back().get();
}

bool CQueueManager::SetOutputQueue(CIPQueue* queue) {
    if (queue == nullptr)
        return false;
    m_output = queue;
    return queue->Start();
}

bool CQueueManager::ClearOutputQueue(CIPQueue* queue) {
    if (queue == nullptr || queue != m_output)
        return false;
    m_output = nullptr;
    return true;
}

bool CQueueManager::Start() {
    // A merge thread of an earlier run either ended by itself or is told to end now: a start
    // never waits on a merge that nobody stopped.
    if (m_mergeThread.joinable() && m_stopEvent)
        m_stopEvent->Set();
    JoinMergeThread();
    m_stopEvent.reset();
    bool haveInput = false;
    {
        std::lock_guard lock(m_lock);
        for (auto& queue : m_inputs) {
            if (queue->IsStopped())
                queue->Start();
            haveInput = true;
        }
    }
    if (m_output != nullptr && m_output->IsStopped())
        m_output->Start();
    m_started.store(haveInput && m_output != nullptr, std::memory_order_release);
    if (!m_stopEvent)
        m_stopEvent = std::make_unique<Event>(Event::Mode::ManualReset);
    m_mergeThread = std::thread(&QueueMergeThread, this, m_stopEvent.get());
    return IsStarted();
}

bool CQueueManager::Stop() {
    if (!IsStarted())
        return false;
    if (m_stopEvent)
        m_stopEvent->Set();
    // Stopped, the input queues wake a merge that waits for their frames (a stop would
    // otherwise wait out its wait, which every import's end would take); they go only once it
    // has left its loop, as it reads them.
    bool inputStopped = false;
    {
        std::lock_guard lock(m_lock);
        for (auto& queue : m_inputs)
            inputStopped = queue->Stop() || inputStopped;
    }
    JoinMergeThread();
    {
        std::lock_guard lock(m_lock);
        m_inputs.clear();
    }
    bool outputStopped = false;
    if (m_output != nullptr && !m_output->IsStopped())
        outputStopped = m_output->Stop();
    m_stopEvent.reset();
    const bool result = inputStopped && outputStopped;
    m_started.store(!result, std::memory_order_release);
    return result;
}

int CQueueManager::GetCount() const {
    size_t count = 0;
    {
        std::lock_guard lock(m_lock);
        for (const auto& queue : m_inputs)
            count += queue->GetCount();
    }
    if (m_output != nullptr)
        count += m_output->GetCount();
    return static_cast<int>(count);
}

size_t CQueueManager::GetInputQueueCountForTest() const {
    std::lock_guard lock(m_lock);
    return m_inputs.size();
}

void CQueueManager::JoinMergeThread() {
    if (m_mergeThread.joinable() && m_mergeThread.get_id() != std::this_thread::get_id())
        m_mergeThread.join();
}

void QueueMergeThread(CQueueManager* manager, Event* stopEvent) {
    if (manager == nullptr || stopEvent == nullptr || !manager->IsStarted())
        return;
    // The list does not change while this thread runs (adds come before Start, removals after
    // the join in Stop), so it is read without the lock.
    const std::vector<std::unique_ptr<CIPQueue>>& inputs = manager->m_inputs;
    CIPQueue& output = *manager->m_output;
    const bool singleSource = inputs.size() == 1;

    int64_t previous = 0;
    bool havePrevious = false;
    // Per queue, the waits in a row in which it showed no frame. A queue past kWaitsBeforeIdle
    // is idle and no longer holds the others back, until it shows a frame again: a silent
    // adapter must not cost every frame of the busy ones a wait.
    std::vector<int> emptyWaits(inputs.size(), 0);
    std::vector<bool> emptyNow(inputs.size(), false);
    const auto move = [&](CIPQueue& source, int64_t time) {
        if (havePrevious && time < previous)
            LogOverride("%s: Adding out of order packet (%lld) with ts of %s to output queue %s.  "
                        "Previous: %s",
                        source.GetName().c_str(), 0LL, TimeOfDay(time).c_str(),
                        output.GetName().c_str(), TimeOfDay(previous).c_str());
        previous = time;
        havePrevious = true;
        MoveHead(source, output);
    };
    // A single source needs no choosing: its frames go over in batches, one hand-off each.
    std::vector<std::unique_ptr<CQueued_Object>> batch;
    const auto moveBatch = [&](CIPQueue& source) {
        const size_t taken = source.GetBatch(milliseconds(CQueueManager::kSingleSourceWaitMs),
                                             batch, CQueueManager::kBatch);
        if (taken == 0) {
            // A stopped queue answers at once: wait as for a quiet one.
            if (source.IsStopped())
                stopEvent->Wait(milliseconds(CQueueManager::kSingleSourceWaitMs));
            return;
        }
        for (const auto& frame : batch) {
            const int64_t time = frame->GetCaptureTime().GetTime();
            if (havePrevious && time < previous)
                LogOverride("%s: Adding out of order packet (%lld) with ts of %s to output "
                            "queue %s.  Previous: %s",
                            source.GetName().c_str(), 0LL, TimeOfDay(time).c_str(),
                            output.GetName().c_str(), TimeOfDay(previous).c_str());
            previous = time;
            havePrevious = true;
        }
        LookAheadFrames(batch);
        // Frames the output refuses are dropped, as a single move drops its frame.
        output.PutBatch(batch);
        batch.clear();
        source.Done(taken);
    };
    while (manager->IsStarted() && !stopEvent->IsSet()) {
        if (singleSource) {
            moveBatch(*inputs.front());
            continue;
        }
        CIPQueue* source = nullptr;
        int64_t candidate = 0;
        bool someEmpty = false;
        for (size_t i = 0; i < inputs.size(); ++i) {
            int64_t time = 0;
            emptyNow[i] = !inputs[i]->PeekHeadTime(milliseconds(0), time);
            if (emptyNow[i]) {
                if (emptyWaits[i] < CQueueManager::kWaitsBeforeIdle)
                    someEmpty = true;
                continue;
            }
            emptyWaits[i] = 0;
            // Equal times keep the queue added first.
            if (source == nullptr || time < candidate) {
                source = inputs[i].get();
                candidate = time;
            }
        }
        if (!someEmpty && source != nullptr) {
            move(*source, candidate);
        } else if (someEmpty) {
            for (size_t i = 0; i < inputs.size(); ++i) {
                if (emptyNow[i] && emptyWaits[i] < CQueueManager::kWaitsBeforeIdle)
                    ++emptyWaits[i];
            }
            manager->m_emptyWaits.fetch_add(1, std::memory_order_relaxed);
            stopEvent->Wait(milliseconds(CQueueManager::kEmptyWaitMs));
        } else {
            stopEvent->Wait(milliseconds(CQueueManager::kIdleWaitMs));
        }
    }
}
