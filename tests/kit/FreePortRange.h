#pragma once

#include <string>
#include <vector>

namespace testkit {

// Ports of 127.0.0.1 for tests that hand a port to another program (sipp, snmptrapd, the probe's
// options). Fixed ports fail whenever two test runs share a machine or another process holds
// one; these come free from the kernel instead.

// A UDP port the kernel handed out as free a moment ago (bound to port 0 and read back).
int FreeUdpPort();

// A port of `address` (a loopback address such as 127.0.0.2) that the kernel hands out as free
// for TCP and that UDP can take too: a probe's command port takes both. 0 when the address
// cannot be bound here.
int FreePeerPort(const std::string& address);

// A run of `count` consecutive UDP ports of 127.0.0.1, each free when reserved, for a program
// that takes a base port and binds ports above it (sipp's media) and for capture filters that
// name a port range. The run lies below the kernel's ephemeral range, so the kernel hands none
// of it to another socket, and a lock file per block of ports keeps it from other test processes
// on this machine until the object goes. First() is 0 when no run is free.
class FreePortRange {
public:
    explicit FreePortRange(int count);
    ~FreePortRange();
    FreePortRange(FreePortRange&& other) noexcept;
    FreePortRange& operator=(FreePortRange&& other) noexcept;
    FreePortRange(const FreePortRange&) = delete;
    FreePortRange& operator=(const FreePortRange&) = delete;

    bool Reserved() const { return m_first > 0; }
    int First() const { return m_first; }
    int Last() const { return m_first > 0 ? m_first + m_count - 1 : 0; }

private:
    void Release();

    int m_first = 0;
    int m_count = 0;
    std::vector<int> m_locks;
};

} // namespace testkit
