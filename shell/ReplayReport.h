#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CRTP_Media_Channel;
struct ReplayCallEntry;
class ReplaySummaryList;

// The lists of a replay or of a quiet import, written to `out`: one tab-separated line per
// call, registration and media stream, each section led by a "#" line with its count and column
// names. Lines are ordered by stable keys so that two runs of the same file print the same
// lists.
void PrintCalls(std::FILE* out, const std::vector<ReplayCallEntry>& calls);
void PrintRegistrations(std::FILE* out, const std::vector<ReplayCallEntry>& registrations);
// The one place that lists media streams: the calls' and then the rogue ones, and after the
// call quality the RTCP streams beside the rogue streams still listed, with the last RTCP XR
// VoIP metrics block of each ("xr" lines, a section printed only when it has one).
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
