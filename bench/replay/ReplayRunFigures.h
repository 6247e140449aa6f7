#pragma once

#include "bench/replay/ThreadTimes.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

struct BareReadFigures;
struct CaptureFileFacts;

// The figures of one replay run.
struct ReplayFigures {
    std::string path;
    int64_t framesInFile = 0;
    int64_t framesImported = 0;    // the frames the loader queued (IPv4, bare or VLAN-tagged)
    int64_t framesAnalyzed = 0;    // the frames the IP thread took
    double seconds = 0;            // steady clock over the import, analysis included
    double secondsToLastFrame = 0; // from the start to the IP thread's taking the last frame
    int64_t peakMemoryKiB = 0;     // the process's peak resident size
    int64_t queuePeak = 0;         // the most frames the loader's queue held at once
    // The IP thread's processor time over the run, when the system says it.
    std::optional<ThreadSeconds> ipThreadSeconds;
    // The loader's processor time: the thread that read the file (this program's own, which
    // also waits for the analysis to take the last frame, asleep).
    ThreadSeconds loaderThreadSeconds;
    // Objects the limits of the options kept out of the lists (a replay lifts the limits, so
    // anything but 0 says a limit still bites).
    int64_t callsRefused = 0;
    int64_t registrationsRefused = 0;
    int64_t rogueStreamsRefused = 0;
    // TCP connections that carried no whole message, dropped at "Maximum Half-Open
    // Connections" or past their age in capture time (a replay keeps both bounds).
    int64_t halfOpenDroppedAtLimit = 0;
    int64_t halfOpenDroppedByAge = 0;
    // SIP messages read in spite of a malformed header, whose text did not parse, and too long
    // to take (the statistics dump's SIP faults).
    int64_t sipMalformed = 0;
    int64_t sipParseErrors = 0;
    int64_t sipOversized = 0;
    // The calls the analyzer announced (set up), registrations apart.
    int64_t callsAnnounced = 0;
};

// The replay's figures, written to `out` ahead of its lists (shell/ReplayReport.h): one
// "Name: value" line each.
void PrintRunFigures(std::FILE* out, const CaptureFileFacts& facts, const ReplayFigures& figures);
// The bare libpcap loop's figures and the analyzer's rate as a share of its rate, with the
// analyzer's call set-ups a second.
void PrintBaselineFigures(std::FILE* out, const ReplayFigures& figures,
                          const BareReadFigures& bare);
