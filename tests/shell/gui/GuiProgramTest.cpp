// The vantora program with its window, run as a user runs it (on Qt's offscreen platform), and
// without a display.
#include "capture/PCapAdapters.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kStartTimeout = 30s;
constexpr auto kExitTimeout = 60s;

::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& part : parts) {
        const size_t found = text.find(part, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << part << "\" missing or out of order";
        at = found + part.size();
    }
    return ::testing::AssertionSuccess();
}

class GuiProgramTest : public ::testing::Test {
protected:
    testkit::TempDir dir;

    void SetUp() override {
        std::ofstream(dir / "Vantora.cfg") << "[Configuration]\nLogLevel=2\nNetwork Adapter=lo\n";
    }
    // Starts the program with its window on Qt's offscreen platform.
    ::testing::AssertionResult StartWithWindow(testkit::ChildProcess& program) {
        if (!program.Start(VANTORA_PROGRAM, {}, dir.Path(), dir / "program.out",
                           {"QT_QPA_PLATFORM=offscreen"}))
            return ::testing::AssertionFailure() << "vantora did not start";
        return ::testing::AssertionSuccess();
    }
    std::string Log() const { return testkit::ReadFile(dir / "Vantora.log"); }
    std::string Output() const { return testkit::ReadFile(dir / "program.out"); }
    ::testing::AssertionResult Terminate(testkit::ChildProcess& program) {
        program.Signal(SIGTERM);
        const std::optional<int> status = program.Wait(kExitTimeout);
        if (!status)
            return ::testing::AssertionFailure() << "still running after SIGTERM";
        if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            return ::testing::AssertionFailure() << "wait status " << *status;
        return ::testing::AssertionSuccess();
    }
};

TEST_F(GuiProgramTest, OpensItsWindowAndClosesItOnSigterm) {
    // Without an adapter start-up would ask whether to go on, and nobody answers here.
    if (PCapAdapterList.Load() == 0 || PCapAdapterList.GetCount() == 0)
        GTEST_SKIP() << "no capture adapter is listed here";
    testkit::ChildProcess program;
    ASSERT_TRUE(StartWithWindow(program));
    std::string said;
    ASSERT_TRUE(
        testkit::WaitForText(dir / "program.out", "vantora: window \"", kStartTimeout, &said))
        << said << "\n"
        << Log();
    EXPECT_NE(said.find("vantora: window \"Vantora (tm) Professional Edition w/QoS Version "
                        "3.12.1"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("no display"), std::string::npos) << said;
    ASSERT_TRUE(Terminate(program)) << Output() << Log();

    const std::string log = Log();
    EXPECT_TRUE(InOrder(log, {"7. Log file opened...", "Starting Application...",
                              "Document Check - OK", "ASN.1 Initialized - OK",
                              "CanCloseFrame: can_close is true", "CanCloseFrame: returning true",
                              "In Vantora destructor...", "Application Terminated."}))
        << log;
    // The frame's close noted where the window stood.
    const std::string options = testkit::ReadFile(dir / "Vantora.cfg");
    EXPECT_TRUE(
        std::regex_search(options, std::regex("Application Window Pos=-?\\d+,-?\\d+,\\d+,\\d+")))
        << options;
    EXPECT_NE(options.find("Exited Cleanly=TRUE"), std::string::npos) << options;
}

// A termination signal while start-up asks a question (no adapter is selected, so it asks
// whether to select one) answers it as nobody would and closes the program, instead of leaving
// it waiting for a click that never comes.
TEST_F(GuiProgramTest, SigtermAnswersAnOpenStartUpQuestionAndCloses) {
    if (PCapAdapterList.Load() == 0 || PCapAdapterList.GetCount() == 0)
        GTEST_SKIP() << "no capture adapter is listed here: start-up asks nothing";
    std::ofstream(dir / "Vantora.cfg") << "[Configuration]\nLogLevel=2\n";
    testkit::ChildProcess program;
    ASSERT_TRUE(StartWithWindow(program));
    std::string said;
    ASSERT_TRUE(
        testkit::WaitForText(dir / "Vantora.log", "11. Loading files...", kStartTimeout, &said))
        << said << Output();
    // The question comes right after that line; the signal closes it whether it is up yet or
    // not, but the test means the box to be there.
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(Terminate(program)) << Output() << Log();

    const std::string log = Log();
    EXPECT_TRUE(InOrder(log, {"11. Loading files...",
                              "Message box \"Continue?\" closed by a termination signal "
                              "(answered No)",
                              "In Vantora destructor...", "Application Terminated."}))
        << log;
}

// The program's environment without a display it could use, whatever the test's has: none at
// all, or a local X display whose server is not there.
class NoDisplayTest : public GuiProgramTest,
                      public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(NoDisplayTest, ItSaysHowToRunWithoutAWindowAndRunsWithoutOne) {
    if (PCapAdapterList.Load() == 0 || PCapAdapterList.GetCount() == 0)
        GTEST_SKIP() << "no capture adapter is listed here";
    std::vector<std::string> arguments = {"-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
    arguments.insert(arguments.end(), GetParam().begin(), GetParam().end());
    arguments.push_back(VANTORA_PROGRAM);
    testkit::ChildProcess program;
    ASSERT_TRUE(program.Start("/usr/bin/env", arguments, dir.Path(), dir / "program.out"));
    std::string said;
    ASSERT_TRUE(testkit::WaitForText(dir / "program.out", "vantora: started as instance",
                                     kStartTimeout, &said))
        << said << "\n"
        << Log();
    EXPECT_NE(said.find("Run `vantora -q` for quiet mode without a window."), std::string::npos)
        << said;
    EXPECT_EQ(said.find("vantora: window"), std::string::npos) << said;
    ASSERT_TRUE(Terminate(program)) << Output() << Log();
    EXPECT_NE(Log().find("Application Terminated."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Displays, NoDisplayTest,
                         ::testing::Values(std::vector<std::string>{"-u", "DISPLAY"},
                                           std::vector<std::string>{"DISPLAY=:97"}));

} // namespace
