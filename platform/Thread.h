#pragma once

#include "platform/Event.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The events a long-lived worker thread shares with the thread that started it. The procedure
// sets `start` once it runs and watches `stop`; `complete` is set for it when the procedure
// returns. All three are manual-reset.
struct ThreadControl {
    Event start;
    Event stop;
    Event complete;
};

// Scheduling is best-effort: above normal needs privileges that the probe usually lacks, and
// a refusal is not an error.
enum class ThreadPriority { BelowNormal, Normal, AboveNormal };

// A named worker thread with the start / stop / complete handshake of the system's threads.
// The name is visible to the operating system (ps, top, gdb), cut to its 15-character limit.
//
// Threads run on the system's default stack size: the 512000-byte stacks of the original
// design are too tight once the sanitizers instrument the code, and the default costs only
// address space.
//
// Owned by the thread that starts it; Start, Stop and the destructor are not meant to race.
class Thread {
public:
    // The procedure's result is the thread's exit code (0 for an orderly end).
    using Procedure = std::function<int(ThreadControl&)>;

    static constexpr std::chrono::milliseconds kStartTimeout{10000};
    static constexpr std::chrono::milliseconds kStopTimeout{10000};

    Thread();
    // Stops the thread (kStopTimeout) when it still runs; a thread that does not end in time is
    // left to end on its own.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs `procedure` on a new thread and waits up to `startTimeout` for it to set its start
    // event. False when no thread could be made, when one already runs, when the procedure
    // returns without setting it (the wait ends then), or when the start event does not come in
    // time: that thread is then asked to stop and left to end by itself.
    bool Start(std::string name, ThreadPriority priority, Procedure procedure,
               std::chrono::milliseconds startTimeout = kStartTimeout);

    // Sets the stop event and waits up to `timeout` for the procedure to return. True when the
    // thread has ended (or never ran); false on a time-out, leaving the thread running.
    bool Stop(std::chrono::milliseconds timeout = kStopTimeout);

    // Waits up to `timeout` for the thread to end by itself, without asking it to stop.
    bool WaitForComplete(std::chrono::milliseconds timeout);

    // Best-effort change of a running thread's priority; false when the system refuses.
    bool SetPriority(ThreadPriority priority);

    bool IsRunning() const;
    // The procedure's result, once it has returned.
    std::optional<int> ExitCode() const;
    const std::string& Name() const { return m_name; }
    // The control record of the current or last run (null before the first Start).
    ThreadControl* Control();

private:
    struct Run;

    void Release();

    std::string m_name;
    std::shared_ptr<Run> m_run;
};

// Names the calling thread for the operating system (cut to 15 characters).
void SetCurrentThreadName(std::string_view name);
// The calling thread's name as the operating system knows it.
std::string CurrentThreadName();
// Best-effort priority of the calling thread; false when the system refuses.
bool SetCurrentThreadPriority(ThreadPriority priority);
