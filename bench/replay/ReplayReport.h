#pragma once

#include "bench/replay/ThreadTimes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CRTP_Media_Channel;
struct BareReadFigures;
struct CaptureFileFacts;
struct ReplayCallEntry;
class ReplaySummaryList;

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
    bool paced = false; // loaded as the program's import paces itself
    // Objects the limits of the options kept out of the lists (a replay lifts the limits, so
    // anything but 0 says a limit still bites).
    int64_t callsRefused = 0;
    int64_t registrationsRefused = 0;
    int64_t rogueStreamsRefused = 0;
    // The calls the analyzer announced (set up), registrations apart.
    int64_t callsAnnounced = 0;
};

// The replay's report, written to `out`: first the run's figures, one "Name: value" line each,
// then one tab-separated line per call, registration and media stream, each section led by a
// "#" line with its count and column names. Lines are ordered by stable keys so that two runs of
// the same file print the same lists.
void PrintRunFigures(std::FILE* out, const CaptureFileFacts& facts, const ReplayFigures& figures);
// The bare libpcap loop's figures and the analyzer's rate as a share of its rate, with the
// analyzer's call set-ups a second.
void PrintBaselineFigures(std::FILE* out, const ReplayFigures& figures,
                          const BareReadFigures& bare);
void PrintCalls(std::FILE* out, const std::vector<ReplayCallEntry>& calls);
void PrintRegistrations(std::FILE* out, const std::vector<ReplayCallEntry>& registrations);
// The one place that lists media streams: the calls' and then the rogue ones.
void PrintMediaStreams(std::FILE* out, const std::vector<ReplayCallEntry>& calls,
                       const std::vector<std::shared_ptr<CRTP_Media_Channel>>& rogues = {});

// One call or registration as the lists show it: its place in them and its lines, written once
// the analyzer has let it go (nothing can change it any more) or when the replay ends, so that
// the replay keeps a few lines per ended call instead of the call.
struct ReplayCallSummary {
    // The order of the lists: start time, identifier, arrival.
    int64_t start = 0;
    std::string identifier;
    uint64_t arrival = 0;
    bool registration = false;
    std::string line;                   // its "call" or "registration" line
    std::vector<std::string> mediaKeys; // its "media" lines
    std::vector<std::string> streams;   // its "stream" lines, in the order the lists show them
    std::string quality;                // its "quality" line; empty for a call without media
    std::string detailTexts; // the detail texts of its signalling rows, when they were asked for
};

// The summary of one call or registration, its keys as the entry holds them; with
// `detailTexts` also the detail texts of its signalling rows.
ReplayCallSummary SummarizeCall(const ReplayCallEntry& entry, bool detailTexts = false);
// The lists from summaries: the same sections and lines as PrintCalls, PrintRegistrations and
// PrintMediaStreams give for the calls themselves.
void PrintCallSummaries(std::FILE* out, const ReplaySummaryList& calls);
void PrintRegistrationSummaries(std::FILE* out, const ReplaySummaryList& registrations);
void PrintMediaStreamSummaries(std::FILE* out, const ReplaySummaryList& calls,
                               const std::vector<std::shared_ptr<CRTP_Media_Channel>>& rogues);
// The detail texts of the calls and then of the registrations, in the lists' order, led by a
// "#" line with their counts.
void PrintDetailTextSummaries(std::FILE* out, const ReplaySummaryList& calls,
                              const ReplaySummaryList& registrations);

// A capture time (microseconds since 1970) as UTC "YYYY-MM-DD hh:mm:ss.uuuuuu"; "-" for 0.
std::string FormatReplayTime(int64_t microseconds);
// Text from the wire made fit for one tab-separated field: control characters become '?', and
// an empty text becomes "-".
std::string ReplayField(const std::string& text);
