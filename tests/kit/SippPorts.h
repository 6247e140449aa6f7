#pragma once

#include "tests/kit/FreePortRange.h"

#include <string>

namespace testkit {

// The ports of one pair of sipp processes (SippCalls), all from a run of free ports that this
// object keeps to itself: the callee's SIP port, the caller's two above it, and the media ports
// from Media() to Media() + 1100 (the callee's from Media(), the caller's from Media() + 1000).
// Tests capture the loopback adapter with CaptureFilter(), so none captures another's traffic.
class SippPorts {
public:
    SippPorts();

    bool Reserved() const { return m_range.Reserved(); }
    int Sip() const { return m_range.First(); }
    int CallerSip() const { return Reserved() ? Sip() + 2 : 0; }
    int Media() const { return Reserved() ? Sip() + 4 : 0; }
    int MediaLast() const { return m_range.Last(); }
    // "udp and (port <callee> or port <caller> or portrange <media>-<media + 1100>)".
    std::string CaptureFilter() const;

private:
    FreePortRange m_range;
};

} // namespace testkit
