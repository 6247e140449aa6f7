#pragma once

#include "platform/SystemActions.h"

#include <map>
#include <mutex>

namespace testkit {

// Stands in for the workstation: serves a made-up process list, records what would have been
// terminated, restarted or set the clock to, and fails on request. Installed for the life of the
// object.
class RecordingSystemActions : public SystemActions {
public:
    RecordingSystemActions() = default;

    std::vector<ProcessEntry> ListProcesses() override;
    int TerminateProcess(pid_t pid) override;
    int RestartSystem() override;
    // Records the time instead of setting the clock.
    int SetSystemClock(const timespec& utc) override;

    void SetProcesses(std::vector<ProcessEntry> processes);
    // Terminating this process fails with `error`.
    void FailTermination(pid_t pid, int error);
    void FailRestart(int error);
    void FailClockSetting(int error);

    std::vector<pid_t> Terminated() const;
    int Restarts() const;
    // The times the clock would have been set to, in order.
    std::vector<timespec> WouldHaveSetClockTo() const;

private:
    mutable std::mutex m_mutex;
    std::vector<ProcessEntry> m_processes;
    std::map<pid_t, int> m_failures;
    std::vector<pid_t> m_terminated;
    int m_restartError = 0;
    int m_restarts = 0;
    int m_clockError = 0;
    std::vector<timespec> m_clockSettings;
};

// Installs a RecordingSystemActions for the life of the object.
class ScopedSystemActions {
public:
    ScopedSystemActions();
    ~ScopedSystemActions();
    ScopedSystemActions(const ScopedSystemActions&) = delete;
    ScopedSystemActions& operator=(const ScopedSystemActions&) = delete;

    RecordingSystemActions* operator->() const { return m_actions.get(); }
    RecordingSystemActions& operator*() const { return *m_actions; }

private:
    std::shared_ptr<RecordingSystemActions> m_actions;
    std::shared_ptr<SystemActions> m_previous;
};

} // namespace testkit
