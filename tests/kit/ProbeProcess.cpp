#include "tests/kit/ProbeProcess.h"

#include "tests/kit/TestPaths.h"

#include <sys/wait.h>

#include <csignal>
#include <optional>
#include <thread>

namespace testkit {

ProbeProcess::ProbeProcess(std::string name, std::filesystem::path folder,
                           std::chrono::milliseconds waitTimeout)
    : m_name(std::move(name)), m_folder(std::move(folder)), m_waitTimeout(waitTimeout) {}

::testing::AssertionResult ProbeProcess::Start(const std::string& program,
                                               const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& env) {
    ++m_starts;
    const std::filesystem::path output =
        m_folder / (m_starts == 1 ? std::string("program.out")
                                  : "program" + std::to_string(m_starts) + ".out");
    if (!m_process.Start(program, arguments, m_folder, output, env))
        return ::testing::AssertionFailure() << m_name << " did not start";
    std::string said;
    if (!WaitForText(output, "vantora: started as instance", kStartTimeout, &said))
        return ::testing::AssertionFailure() << said << "\n" << Log();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProbeProcess::Stop() {
    m_process.Signal(SIGTERM);
    const std::optional<int> status = m_process.Wait(kExitTimeout);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        return ::testing::AssertionFailure() << m_name << " did not end cleanly\n" << Log();
    return ::testing::AssertionSuccess();
}

std::string ProbeProcess::Log() const {
    return ReadFile(m_folder / "Vantora.log");
}

::testing::AssertionResult ProbeProcess::WaitFor(const std::string& text, int count,
                                                 const std::function<void()>& poll) const {
    const auto until = std::chrono::steady_clock::now() + m_waitTimeout;
    while (std::chrono::steady_clock::now() < until) {
        if (CountOf(Log(), text) >= count)
            return ::testing::AssertionSuccess();
        if (poll)
            poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(poll ? 50 : 100));
    }
    return ::testing::AssertionFailure()
           << m_name << ": \"" << text << "\" not " << count << " times\n"
           << Log();
}

} // namespace testkit
