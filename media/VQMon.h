#pragma once

#include "platform/SpinLock.h"

// The lock of a voice-quality object. A stream's voice-quality object is used from the IP
// thread, the view, the rogue timers and the database writer; every operation holds this lock
// for its whole run, and the voice-quality library is called only under it.
//
// Nearly every taking is the IP thread's, once for each datagram of the stream, and finds the
// lock free: a one-byte lock like a metric series' own, with no call into the thread library
// and no 40-byte mutex in each of a call's streams.
class CVQMon {
public:
    // Always 1: the lock cannot fail to be taken. Inline: every datagram of a stream takes it.
    int Lock() {
        m_lock.lock();
        return 1;
    }
    // Takes the lock only if it is free at once (SpinLock::try_lock).
    bool TryLock() { return m_lock.try_lock(); }
    int Unlock() {
        m_lock.unlock();
        return 1;
    }
    bool IsHeld() const { return m_lock.IsHeld(); }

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
    SpinLock m_lock;
};
