#pragma once

#include <mutex>

// The lock of a voice-quality object. A stream's voice-quality object is used from the IP
// thread, the view, the rogue timers and the database writer; every operation holds this lock
// for its whole run, and the voice-quality library is called only under it.
class CVQMon {
public:
    // Always 1: a std::mutex cannot fail to be taken short of a broken program.
    int Lock();
    int Unlock();
    bool IsHeld() const { return m_held; }

protected:
    // For the derived classes' operations: takes the lock for a scope.
    class Guard {
    public:
        explicit Guard(CVQMon& owner) : m_owner(owner) { m_owner.Lock(); }
        ~Guard() { m_owner.Unlock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        CVQMon& m_owner;
    };

private:
    std::mutex m_mutex;
    bool m_held = false; // guarded by m_mutex
};
