#pragma once

#include <optional>
#include <string>
#include <vector>

// The detail sets under the main lists: per sub-tab control its tabs in their visible order and,
// per tab, the lists (with their columns and fixed row captions), charts and panes it holds.
// Row position to caption is the contract with the fillers, so a voice-quality row keeps its
// place with an empty caption when the voice-quality library is absent.

// The four sets that show one call each.
enum class CallDetailSet { ActiveCalls, UserWatches, RecentCalls, RecentErrors };

// What a list of a call set holds; the fillers reach a list by its role, never by its id
// (ids repeat between sets and even within one).
enum class DetailListRole {
    Other,
    Signaling,
    AudioSummary,
    VideoSummary,
    CallMetrics,
    ProtocolCounts,
    SourceDtmf,
    DestDtmf,
    SourceRtcp,
    DestRtcp,
    SourceRtcpXr,
    DestRtcpXr,
    AudioStatistics,
    AudioParameters,
    AudioQos,
    VideoStatistics,
    VideoParameters,
    DataStatistics,
    DataParameters,
};

// One report list: caption labels above it (none, or a title and for a DTMF half also the
// "Event Detail" caption), its columns and its fixed rows (column 0; "" is a spacer row).
struct DetailListSpec {
    int id = 0;
    DetailListRole role = DetailListRole::Other;
    std::vector<std::string> columns;
    std::vector<std::string> rows;
    std::string caption;
    // The DTMF halves: the keypad summary caption beside its value label, then `caption`.
    std::string summaryCaption;
};

// One timeline chart: its caption, units and range; two series carry the legends "Source"
// and "Dest".
struct DetailChartSpec {
    int id = 0;
    std::string caption;
    std::string units;
    double rangeHigh = 0;
    int decimals = 0;
    bool twoSeries = false;
};

// What a sub-tab shows: report lists and charts, or the call's ladder or message list beside
// their decode panes (those belong to the main view's call panes).
enum class DetailPageKind { Lists, CallFlow, CallTrace };

struct DetailPageSpec {
    std::string caption;
    DetailPageKind kind = DetailPageKind::Lists;
    std::vector<DetailChartSpec> charts;
    std::vector<DetailListSpec> lists;
};

// The call set whose list is `listId`, or none.
std::optional<CallDetailSet> CallDetailSetOfList(int listId);
// The sub-tab control of a call set (2101, 2401, 2302, 2301).
int CallDetailTabsId(CallDetailSet set);

// The tab captions of a sub-tab control in visible order, built by its insertion steps (an
// index beyond the end appends; voice-quality tabs only with the library). Empty for an id
// that is no sub-tab control.
std::vector<std::string> DetailTabCaptions(int detailTabs, bool voiceQuality);

// The pages of a call set in visible order: 13 tabs of Active Calls and User Watches with the
// voice-quality library, 11 without; 11 and 9 of Recent Calls and Recent Errors.
std::vector<DetailPageSpec> CallDetailPages(CallDetailSet set, bool voiceQuality);

// The pages of the other sub-tab controls (Registrations, Endpoints, Other Audio, Other Video,
// User Alerts and Alarms, the remote-probe summaries): tabs whose page holds nothing are
// listed with no lists and no charts.
std::vector<DetailPageSpec> OtherDetailPages(int detailTabs, bool voiceQuality);
