#pragma once

#include <cstdint>
#include <string>

// What a bare libpcap read of a capture file costs: every frame read and its bytes touched,
// nothing decoded. The replay puts the analyzer's rate beside it, so that its figures can be
// compared across machines.
struct BareReadFigures {
    int64_t frames = 0;
    int64_t bytes = 0;
    double seconds = 0;

    double FramesPerSecond() const {
        return seconds > 0 ? static_cast<double>(frames) / seconds : 0;
    }
};

// Reads the libpcap or pcapng file through once with pcap_next_ex. False, with a one-line
// reason in `error`, when libpcap cannot open it (a native recording, for one) or stops on a
// read error.
bool TimeBareReadLoop(const std::string& path, BareReadFigures& figures, std::string& error);
