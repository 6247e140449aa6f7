#include "platform/Thread.h"

#include "platform/SignalStack.h"
#include "platform/ThreadIDs.h"

#include <atomic>
#include <cerrno>
#include <pthread.h>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

constexpr size_t kMaxThreadName = 15;

// Nice values standing in for the relative priorities: a thread's nice value is its own on
// Linux, so this moves only the calling thread.
int NiceOf(ThreadPriority priority) {
    switch (priority) {
    case ThreadPriority::BelowNormal:
        return 5;
    case ThreadPriority::Normal:
        return 0;
    case ThreadPriority::AboveNormal:
        return -5;
    }
    return 0;
}

} // namespace

void SetCurrentThreadName(std::string_view name) {
    std::string cut(name.substr(0, kMaxThreadName));
    pthread_setname_np(pthread_self(), cut.c_str());
}

std::string CurrentThreadName() {
    char name[64] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0)
        return {};
    return name;
}

bool SetCurrentThreadPriority(ThreadPriority priority) {
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), NiceOf(priority)) == 0;
}

// The state of one run, shared by the Thread object and the thread itself, so that a thread
// left running after a time-out never touches a Thread that has gone away.
struct Thread::Run {
    ThreadControl control;
    std::thread thread;
    std::atomic<pid_t> tid{0};
    std::atomic<bool> ended{false};
    std::atomic<int> exitCode{0};
    Event finished; // set only here, once the procedure has returned
};

Thread::Thread() = default;

Thread::~Thread() {
    if (IsRunning())
        Stop(kStopTimeout);
    Release();
}

bool Thread::Start(std::string name, ThreadPriority priority, Procedure procedure,
                   std::chrono::milliseconds startTimeout) {
    if (!procedure || IsRunning())
        return false;
    Release();
    m_name = std::move(name);
    auto run = std::make_shared<Run>();
    try {
        run->thread =
            std::thread([run, name = m_name, priority, procedure = std::move(procedure)]() mutable {
                SetCurrentThreadName(name);
                run->tid = gettid();
                // Named for the crash report before anyone hears of the start, and reportable
                // even when the procedure runs out of stack.
                ThreadRegistration registration(name);
                SignalStack signalStack;
                if (priority != ThreadPriority::Normal)
                    SetCurrentThreadPriority(priority);
                int code = procedure(run->control);
                // Drop what the procedure holds before telling anyone it is over.
                procedure = nullptr;
                run->exitCode = code;
                run->ended = true;
                run->control.complete.Set();
                run->finished.Set();
            });
    } catch (const std::system_error&) {
        return false;
    }
    m_run = run;
    // A procedure that gives up before it signals its start (an adapter it cannot open, say)
    // ends the wait at once instead of at the time-out.
    Event* const started[] = {&run->control.start, &run->finished};
    if (Event::WaitAny(started, startTimeout) == 0 || run->control.start.IsSet())
        return true;
    // A thread that starts late must find its stop event set and end at once.
    run->control.stop.Set();
    return false;
}

bool Thread::Stop(std::chrono::milliseconds timeout) {
    if (!m_run)
        return true;
    m_run->control.stop.Set();
    return WaitForComplete(timeout);
}

bool Thread::WaitForComplete(std::chrono::milliseconds timeout) {
    if (!m_run)
        return true;
    if (!m_run->finished.Wait(timeout))
        return false;
    if (m_run->thread.joinable() && m_run->thread.get_id() != std::this_thread::get_id())
        m_run->thread.join();
    return true;
}

void Thread::Release() {
    if (!m_run)
        return;
    if (m_run->thread.joinable()) {
        if (m_run->ended && m_run->thread.get_id() != std::this_thread::get_id())
            m_run->thread.join();
        else
            m_run->thread.detach();
    }
    m_run.reset();
}

bool Thread::SetPriority(ThreadPriority priority) {
    if (!IsRunning() || m_run->tid == 0)
        return false;
    return setpriority(PRIO_PROCESS, static_cast<id_t>(m_run->tid.load()), NiceOf(priority)) == 0;
}

bool Thread::IsRunning() const {
    return m_run && !m_run->ended;
}

std::optional<int> Thread::ExitCode() const {
    if (!m_run || !m_run->ended)
        return std::nullopt;
    return m_run->exitCode.load();
}

ThreadControl* Thread::Control() {
    return m_run ? &m_run->control : nullptr;
}
