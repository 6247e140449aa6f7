#include "peer/PeerEventLoop.h"

#include "core/Log.h"

CPeerEventLoop::CPeerEventLoop() = default;

CPeerEventLoop::~CPeerEventLoop() {
    Stop();
}

bool CPeerEventLoop::Start() {
    if (m_running)
        return false;
    m_context.restart();
    m_guard.emplace(asio::make_work_guard(m_context));
    const bool started =
        m_thread.Start("PeerEventLoop", ThreadPriority::Normal, [this](ThreadControl& control) {
            m_threadId = std::this_thread::get_id();
            control.start.Set();
            m_context.run();
            return 0;
        });
    if (!started) {
        LogError("Peer fabric: the network thread did not start.");
        m_guard.reset();
        return false;
    }
    m_running = true;
    return true;
}

void CPeerEventLoop::Stop() {
    if (!m_running)
        return;
    m_running = false;
    m_guard.reset();
    m_context.stop();
    m_thread.Stop();
    m_threadId.store(std::thread::id());
    // Work posted before the stop but never reached runs now, on the stopping thread (the loop's
    // own is gone): a caller waiting in Call gets its answer, and nothing stays queued.
    m_context.restart();
    m_context.poll();
}
