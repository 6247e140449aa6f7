#include "platform/SignalStack.h"

#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <thread>

namespace {

stack_t CurrentAlternateStack() {
    stack_t stack{};
    sigaltstack(nullptr, &stack);
    return stack;
}

bool Disabled(const stack_t& stack) {
    return (stack.ss_flags & SS_DISABLE) != 0;
}

std::atomic<std::uintptr_t> g_handlerFrame{0};

void NoteHandlerFrame(int) {
    int local = 0;
    g_handlerFrame = reinterpret_cast<std::uintptr_t>(&local);
}

bool Within(std::uintptr_t address, const stack_t& stack) {
    auto base = reinterpret_cast<std::uintptr_t>(stack.ss_sp);
    return address >= base && address < base + stack.ss_size;
}

TEST(SignalStackTest, AHandlerRunsOnTheThreadsOwnAlternateStack) {
    std::thread worker([] {
        // The sanitizers give each thread a stack of their own; any other thread has none.
        stack_t before = CurrentAlternateStack();
        struct sigaction action {};
        struct sigaction previous {};
        action.sa_handler = NoteHandlerFrame;
        action.sa_flags = SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &previous);
        {
            SignalStack stack;
            ASSERT_TRUE(stack.IsInstalled());
            stack_t installed = CurrentAlternateStack();
            EXPECT_FALSE(Disabled(installed));
            EXPECT_GE(installed.ss_size, 64u * 1024u);
            raise(SIGUSR1);
            EXPECT_TRUE(Within(g_handlerFrame, installed));
        }
        stack_t after = CurrentAlternateStack();
        EXPECT_EQ(Disabled(after), Disabled(before));
        EXPECT_EQ(after.ss_sp, before.ss_sp);
        sigaction(SIGUSR1, &previous, nullptr);
    });
    worker.join();
}

TEST(SignalStackTest, TheEarlierStackComesBack) {
    std::thread worker([] {
        SignalStack outer;
        stack_t before = CurrentAlternateStack();
        {
            SignalStack inner;
            EXPECT_NE(CurrentAlternateStack().ss_sp, before.ss_sp);
        }
        EXPECT_EQ(CurrentAlternateStack().ss_sp, before.ss_sp);
        EXPECT_EQ(CurrentAlternateStack().ss_size, before.ss_size);
    });
    worker.join();
}

TEST(SignalStackTest, EveryPlatformThreadHasOne) {
    Thread thread;
    stack_t seen{};
    seen.ss_flags = SS_DISABLE;
    ASSERT_TRUE(thread.Start("Packet_Dump", ThreadPriority::Normal, [&](ThreadControl& control) {
        seen = CurrentAlternateStack();
        control.start.Set();
        return 0;
    }));
    ASSERT_TRUE(thread.WaitForComplete(Thread::kStopTimeout));
    EXPECT_FALSE(Disabled(seen));
    EXPECT_NE(seen.ss_sp, nullptr);
}

} // namespace
