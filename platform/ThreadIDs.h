#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

// One registration: a thread id (the kernel's, as gettid() gives it) and the index of the
// thread's name in the registry's name table, packed into one word so that a reader sees both
// halves of the same registration, never the id of one and the name of the next. 0 marks a
// free entry: no thread has id 0.
class CThreadIDEntry {
public:
    static constexpr std::uint64_t kFree = 0;

    static constexpr std::uint64_t Pack(std::uint32_t threadId, std::uint32_t nameIndex) {
        return (std::uint64_t{nameIndex} << 32) | threadId;
    }
    static constexpr std::uint32_t ThreadIdOf(std::uint64_t packed) {
        return static_cast<std::uint32_t>(packed);
    }
    static constexpr std::uint32_t NameIndexOf(std::uint64_t packed) {
        return static_cast<std::uint32_t>(packed >> 32);
    }

    std::atomic<std::uint64_t> packed{kFree};
};

// The thread registry: the name of each long-lived thread by its id, so that the crash report
// can say which thread crashed. Every platform Thread registers itself when it starts and is
// forgotten when it ends; the main thread registers once at start-up.
//
// Lookup runs inside the crash handler, on a thread that may hold any lock and may have broken
// the heap, so it takes no lock and allocates nothing: the entries and the names live in
// fixed-size tables inside the object, an entry is published with a single atomic store, and a
// name, once in the table, never changes. Add and Remove serialise on a mutex among themselves.
//
// Names repeat (every capture thread is "Packet_Analyzer", every replay "Replay"), so each
// text is kept once; the tables hold far more threads and names than the probe runs.
class CThreadIDs {
public:
    static constexpr std::size_t kMaxEntries = 512;
    static constexpr std::size_t kMaxNames = 128;
    // Longer names are cut to fit.
    static constexpr std::size_t kMaxNameLength = 63;
    static constexpr const char* kNotFound = "<not found>";

    constexpr CThreadIDs() = default;
    CThreadIDs(const CThreadIDs&) = delete;
    CThreadIDs& operator=(const CThreadIDs&) = delete;

    // Registers `name` for the thread. A thread already registered keeps its first name (a
    // lookup gives the first entry's name, so a second entry would never be read). False when
    // the id is 0 or a table is full; the thread then reads as "<not found>".
    bool Add(std::uint32_t threadId, std::string_view name);

    // Forgets every entry of a thread that has ended. The kernel hands its id to a later
    // thread, which must not inherit the old name; and its entry is free for the next thread.
    void Remove(std::uint32_t threadId);

    // The name registered for the thread, or "<not found>". Safe inside a signal handler. The text
    // lives as long as the registry; a thread that ends while it is looked up may read as "<not
    // found>".
    const char* Lookup(std::uint32_t threadId) const;

private:
    // Under m_lock: the index of `name` in the name table, adding it when new; -1 when full.
    int InternLocked(std::string_view name);

    std::mutex m_lock; // serialises Add and Remove; Lookup never takes it
    std::array<CThreadIDEntry, kMaxEntries> m_entries{};
    // How many entries have ever been used: Lookup reads no further.
    std::atomic<std::size_t> m_entriesUsed{0};
    std::array<std::array<char, kMaxNameLength + 1>, kMaxNames> m_names{};
    std::atomic<std::size_t> m_nameCount{0}; // written under m_lock
};

// The process's registry. Constant-initialised, so it is there before any static constructor
// runs a thread and still there while the statics go away.
extern CThreadIDs g_ThreadIDs;

// Registers the calling thread under `name` for the rest of its run: meant to live as long as
// the thread's procedure; going away, it forgets every entry of the thread.
class ThreadRegistration {
public:
    explicit ThreadRegistration(std::string_view name);
    ~ThreadRegistration();
    ThreadRegistration(const ThreadRegistration&) = delete;
    ThreadRegistration& operator=(const ThreadRegistration&) = delete;

private:
    std::uint32_t m_threadId;
};
