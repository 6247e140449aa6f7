#include "platform/SignalStack.h"

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Room for the crash report's formatting and the module search, whatever the processor's
// register file needs on top.
constexpr std::size_t kMinimumSize = 64 * 1024;

std::size_t StackSize() {
    std::size_t size = kMinimumSize;
#ifdef _SC_SIGSTKSZ
    long wanted = sysconf(_SC_SIGSTKSZ);
    if (wanted > 0)
        size = std::max(size, static_cast<std::size_t>(wanted) * 4);
#endif
    return size;
}

} // namespace

SignalStack::SignalStack() {
    std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t size = (StackSize() + page - 1) / page * page;
    void* mapping = mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    // Stacks grow down: the lowest page is the guard.
    mprotect(mapping, page, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(mapping) + page;
    stack.ss_size = size;
    if (sigaltstack(&stack, &m_previous) != 0) {
        munmap(mapping, size + page);
        return;
    }
    m_mapping = mapping;
    m_mappingSize = size + page;
    m_installed = true;
}

SignalStack::~SignalStack() {
    if (!m_installed)
        return;
    // Put the earlier stack back only while ours is still the one in place; whoever replaced it
    // since owns what is there now. Either way ours is no longer in use.
    stack_t current{};
    sigaltstack(nullptr, &current);
    if (current.ss_sp >= m_mapping && current.ss_sp < static_cast<char*>(m_mapping) + m_mappingSize)
        sigaltstack(&m_previous, nullptr);
    munmap(m_mapping, m_mappingSize);
}
