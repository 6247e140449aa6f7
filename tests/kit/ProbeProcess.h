#pragma once

#include "tests/kit/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testkit {

// The probe program run by an end-to-end test in a folder of the test's own: started until it
// says so, stopped with SIGTERM and a clean exit, and read through its log (Vantora.log of the
// folder). `name` says which probe a failure message is about.
class ProbeProcess {
public:
    static constexpr std::chrono::seconds kStartTimeout{20};
    static constexpr std::chrono::seconds kExitTimeout{60};

    ProbeProcess(std::string name, std::filesystem::path folder,
                 std::chrono::milliseconds waitTimeout = std::chrono::seconds(30));

    // Starts `program` with `arguments` (and `env` entries, "NAME=value") and waits until it
    // says it started. Each start writes its output to a file of its own: program.out, then
    // program2.out and on.
    ::testing::AssertionResult Start(const std::string& program,
                                     const std::vector<std::string>& arguments = {"-q"},
                                     const std::vector<std::string>& env = {});
    // SIGTERM, then an exit with status 0 within kExitTimeout.
    ::testing::AssertionResult Stop();
    bool Running() const { return m_process.Running(); }
    ChildProcess& Process() { return m_process; }

    std::string Log() const;
    // Waits until the log holds `text` `count` times; `poll`, when given, runs between looks
    // (a test with a window of its own keeps it going).
    ::testing::AssertionResult WaitFor(const std::string& text, int count = 1,
                                       const std::function<void()>& poll = {}) const;

private:
    std::string m_name;
    std::filesystem::path m_folder;
    std::chrono::milliseconds m_waitTimeout;
    ChildProcess m_process;
    int m_starts = 0;
};

} // namespace testkit
