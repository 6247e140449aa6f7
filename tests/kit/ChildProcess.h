#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testkit {

// A program run by a test: started in a folder of the test's own with its output in a file,
// signalled and waited for. Killed when the object goes away while it still runs.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` with `arguments` in `folder`; stdout and stderr go to `output`. `env`
    // entries ("NAME=value") are added to the test's environment. False when it did not start.
    // With `errorOutput` stderr goes to that file of its own.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& folder, const std::filesystem::path& output,
               const std::vector<std::string>& env = {},
               const std::filesystem::path& errorOutput = {});
    bool Signal(int number) const;
    // The wait status once the program has ended within `timeout`; nullopt while it runs.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    bool Running() const { return m_pid > 0 && !m_status; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// Waits up to `timeout` for the file to hold `text`; the file's content so far in *content.
bool WaitForText(const std::filesystem::path& file, const std::string& text,
                 std::chrono::milliseconds timeout, std::string* content = nullptr);

// The installed program of that name in the usual folders, or "" when there is none.
std::string FindInstalledProgram(const std::string& name);

} // namespace testkit
