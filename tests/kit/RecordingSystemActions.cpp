#include "tests/kit/RecordingSystemActions.h"

namespace testkit {

std::vector<ProcessEntry> RecordingSystemActions::ListProcesses() {
    std::lock_guard lock(m_mutex);
    return m_processes;
}

int RecordingSystemActions::TerminateProcess(pid_t pid) {
    std::lock_guard lock(m_mutex);
    auto failure = m_failures.find(pid);
    if (failure != m_failures.end())
        return failure->second;
    m_terminated.push_back(pid);
    return 0;
}

int RecordingSystemActions::RestartSystem() {
    std::lock_guard lock(m_mutex);
    if (m_restartError != 0)
        return m_restartError;
    ++m_restarts;
    return 0;
}

int RecordingSystemActions::SetSystemClock(const timespec& utc) {
    std::lock_guard lock(m_mutex);
    if (m_clockError != 0)
        return m_clockError;
    m_clockSettings.push_back(utc);
    return 0;
}

void RecordingSystemActions::FailClockSetting(int error) {
    std::lock_guard lock(m_mutex);
    m_clockError = error;
}

std::vector<timespec> RecordingSystemActions::WouldHaveSetClockTo() const {
    std::lock_guard lock(m_mutex);
    return m_clockSettings;
}

void RecordingSystemActions::SetProcesses(std::vector<ProcessEntry> processes) {
    std::lock_guard lock(m_mutex);
    m_processes = std::move(processes);
}

void RecordingSystemActions::FailTermination(pid_t pid, int error) {
    std::lock_guard lock(m_mutex);
    m_failures[pid] = error;
}

void RecordingSystemActions::FailRestart(int error) {
    std::lock_guard lock(m_mutex);
    m_restartError = error;
}

std::vector<pid_t> RecordingSystemActions::Terminated() const {
    std::lock_guard lock(m_mutex);
    return m_terminated;
}

int RecordingSystemActions::Restarts() const {
    std::lock_guard lock(m_mutex);
    return m_restarts;
}

ScopedSystemActions::ScopedSystemActions()
    : m_actions(std::make_shared<RecordingSystemActions>()),
      m_previous(SystemActions::Install(m_actions)) {}

ScopedSystemActions::~ScopedSystemActions() {
    SystemActions::Install(std::move(m_previous));
}

} // namespace testkit
