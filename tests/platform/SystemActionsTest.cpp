#include "platform/SystemActions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class DefaultEnabled {
public:
    DefaultEnabled() { SystemActions::EnableDefault(true); }
    ~DefaultEnabled() { SystemActions::EnableDefault(false); }
};

TEST(SystemActionsTest, DefaultDoesNothingUntilEnabled) {
    auto actions = SystemActions::Current();
    ASSERT_FALSE(SystemActions::IsDefaultEnabled());
    EXPECT_TRUE(actions->ListProcesses().empty());
    EXPECT_EQ(actions->TerminateProcess(999999), EPERM);
    EXPECT_EQ(actions->RestartSystem(), EPERM);
    // The clock is left alone: the epoch would be a time no test may set.
    const timespec epoch{};
    EXPECT_EQ(actions->SetSystemClock(epoch), EPERM);
    EXPECT_GT(time(nullptr), 1000000000);
}

TEST(SystemActionsTest, EnabledDefaultListsAndEndsProcesses) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    DefaultEnabled enabled;
    auto actions = SystemActions::Current();
    auto processes = actions->ListProcesses();
    auto self = std::find_if(processes.begin(), processes.end(),
                             [](const ProcessEntry& p) { return p.pid == getpid(); });
    ASSERT_NE(self, processes.end());
    EXPECT_EQ(self->name, "platform_tests");
    EXPECT_EQ(actions->TerminateProcess(getpid()), EINVAL); // never itself
    EXPECT_EQ(actions->TerminateProcess(child), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

} // namespace
