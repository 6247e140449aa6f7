#pragma once

#include <csignal>
#include <cstddef>

// An alternate stack for the calling thread's signal handlers, so that the crash report still
// runs when a thread has used up its own stack. Each thread needs its own: the system keeps one
// per thread. Installed for the life of the object, which must live on that thread; the
// alternate stack that was there before (the sanitizers set one) comes back afterwards.
//
// The stack sits above a page that may not be touched, so a handler that overflows it too ends
// the process instead of writing over other memory.
class SignalStack {
public:
    SignalStack();
    ~SignalStack();
    SignalStack(const SignalStack&) = delete;
    SignalStack& operator=(const SignalStack&) = delete;

    // False when no memory could be had or the system refused it; handlers then run on the
    // thread's own stack.
    bool IsInstalled() const { return m_installed; }

private:
    void* m_mapping = nullptr;
    std::size_t m_mappingSize = 0;
    stack_t m_previous{};
    bool m_installed = false;
};
