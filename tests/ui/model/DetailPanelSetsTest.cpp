// The detail sets' tabs, lists and row captions, with and without the voice-quality library:
// the row positions are the fillers' contract, so a voice-quality row keeps its place empty.
#include "ui/model/DetailPanelSets.h"
#include "ui/model/CallDetailPanel.h"
#include "ui/model/CallPanes.h"
#include "ui/model/DetailList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Captions = std::vector<std::string>;

struct TabsCase {
    int detailTabs;
    bool voiceQuality;
    Captions tabs;
};

const TabsCase kTabCases[] = {
    {2101,
     true,
     {"Call Summary", "Call Flow", "Call Trace", "Call Metrics", "Audio Summary", "Audio Details",
      "Audio QoS", "Video Summary", "Video Details", "Data Details", "RTCP Summary",
      "RTCP XR Summary", "DTMF Summary"}},
    {2101,
     false,
     {"Call Summary", "Call Flow", "Call Trace", "Call Metrics", "Audio Summary", "Audio Details",
      "Video Summary", "Video Details", "Data Details", "RTCP Summary", "DTMF Summary"}},
    {2401,
     false,
     {"Call Summary", "Call Flow", "Call Trace", "Call Metrics", "Audio Summary", "Audio Details",
      "Video Summary", "Video Details", "Data Details", "RTCP Summary", "DTMF Summary"}},
    {2302,
     true,
     {"Call Summary", "Call Flow", "Call Trace", "Call Metrics", "Audio Details", "Audio QoS",
      "Video Details", "Data Details", "RTCP Summary", "RTCP XR Summary", "DTMF Summary"}},
    {2302,
     false,
     {"Call Summary", "Call Flow", "Call Trace", "Call Metrics", "Audio Details", "Video Details",
      "Data Details", "RTCP Summary", "DTMF Summary"}},
    {2301,
     true,
     {"Call Summary", "Call Flow", "Call Trace", "Call Metrics", "Audio Details", "Audio QoS",
      "Video Details", "Data Details", "RTCP Summary", "RTCP XR Summary", "DTMF Summary"}},
    {2301,
     false,
     {"Call Summary", "Call Flow", "Call Trace", "Call Metrics", "Audio Details", "Video Details",
      "Data Details", "RTCP Summary", "DTMF Summary"}},
    {2201, false, {"Registration Flow", "Registration Trace", "Registration Info"}},
    {2501, false, {"Endpoint Summary and Recent Call History", "Top Talkers"}},
    {2901, true, {"Channel Summary", "DTMF Summary", "Channel QoS"}},
    {2901, false, {"Channel Summary", "DTMF Summary"}},
    {3001, true, {"Channel Summary"}},
    {2601, true, {"Alert Summary"}},
    {2701, true, {"Alarm Summary"}},
    {2801, true, {"Call Summary"}},
    {9999, true, {}},
};

TEST(DetailPanelSetsTest, EachSubTabControlShowsItsTabsInTheirVisibleOrder) {
    for (const TabsCase& test : kTabCases) {
        SCOPED_TRACE(testing::Message() << test.detailTabs << " vq " << test.voiceQuality);
        EXPECT_EQ(DetailTabCaptions(test.detailTabs, test.voiceQuality), test.tabs);
    }
}

// One list of a call set: its row count and the captions at some of its rows.
struct ListCase {
    CallDetailSet set;
    bool voiceQuality;
    DetailListRole role;
    int id;
    int rows;
    std::vector<std::pair<int, std::string>> captions;
};

const ListCase kListCases[] = {
    {CallDetailSet::ActiveCalls,
     true,
     DetailListRole::Signaling,
     2071,
     21,
     {{0, "Src Address"},
      {3, ""},
      {14, "Proxy/Gatekeeper"},
      {16, "Recording"},
      {20, "Capture Filename"}}},
    {CallDetailSet::UserWatches,
     true,
     DetailListRole::Signaling,
     2074,
     26,
     {{16, "Call Score"}, {22, "Dest Vid Score"}, {23, ""}, {25, "Capture Filename"}}},
    {CallDetailSet::RecentCalls,
     false,
     DetailListRole::Signaling,
     5571,
     26,
     {{10, "Duration"}, {24, "Record Filename"}}},
    {CallDetailSet::ActiveCalls,
     true,
     DetailListRole::AudioSummary,
     2072,
     27,
     {{8, "Src Listening R Factor"},
      {10, "Optimal Listening R Factor/MOS Score"},
      {12, "Src Round-trip delay (ms)"},
      {14, "Dest Audio Channel"},
      {26, "Dest Round-trip delay (ms)"}}},
    // Without the library the rows stay, empty; the round-trip rows keep their captions.
    {CallDetailSet::ActiveCalls,
     false,
     DetailListRole::AudioSummary,
     2072,
     27,
     {{8, ""},
      {9, ""},
      {10, ""},
      {11, ""},
      {12, "Src Round-trip delay (ms)"},
      {14, "Dest Audio Channel"},
      {22, ""},
      {25, ""},
      {26, "Dest Round-trip delay (ms)"}}},
    {CallDetailSet::UserWatches,
     true,
     DetailListRole::AudioSummary,
     2075,
     25,
     {{12, ""},
      {13, "Dest Audio Channel"},
      {20, "Dest TOS/DSCP Flag"},
      {24, "Stream Quality Index (SQI)"}}},
    {CallDetailSet::RecentCalls,
     true,
     DetailListRole::AudioSummary,
     5572,
     28,
     {{10, "Src Conversational R Factor"},
      {12, "Stream Quality Index (SQI)"},
      {14, "Dest Audio Channel"},
      {27, "Round-trip delay (ms)"}}},
    {CallDetailSet::RecentCalls,
     false,
     DetailListRole::AudioSummary,
     5572,
     28,
     {{10, ""}, {27, "Round-trip delay (ms)"}}},
    {CallDetailSet::RecentErrors,
     true,
     DetailListRole::AudioSummary,
     5552,
     27,
     {{26, "Stream Quality Index (SQI)"}}},
    {CallDetailSet::ActiveCalls,
     true,
     DetailListRole::VideoSummary,
     2073,
     21,
     {{7, "Src TOS/DSCP Flag"}, {12, ""}, {13, "Dest Video Channel"}}},
    {CallDetailSet::RecentErrors,
     true,
     DetailListRole::VideoSummary,
     5553,
     22,
     {{13, ""}, {14, "Dest Video Channel"}}},
    {CallDetailSet::ActiveCalls,
     true,
     DetailListRole::CallMetrics,
     5202,
     14,
     {{0, "Initial Response Time"}, {8, "Signaling Latency"}, {9, ""}, {13, "Dest Video Delay"}}},
    {CallDetailSet::UserWatches,
     false,
     DetailListRole::ProtocolCounts,
     5301,
     18,
     {{0, "IP"}, {1, ""}, {9, "H.225"}, {12, "SIP"}, {17, "Other"}}},
    {CallDetailSet::ActiveCalls,
     true,
     DetailListRole::SourceRtcp,
     5205,
     29,
     {{13, "Last SR"}, {19, "Round-trip delay (ms)"}, {28, "Private"}}},
    {CallDetailSet::ActiveCalls,
     true,
     DetailListRole::DestRtcp,
     5206,
     29,
     {{19, "Round-trip delay  (ms)"}}},
    {CallDetailSet::RecentCalls,
     true,
     DetailListRole::SourceRtcp,
     5205,
     29,
     {{19, "Round-trip delay  (ms)"}}},
    {CallDetailSet::UserWatches,
     true,
     DetailListRole::DestRtcp,
     5307,
     26,
     {{13, "Delay Since Last SR (sec)"}, {18, "Canonical Name"}, {25, "Private"}}},
    // The RTCP XR lists exist without the library; only their tab needs it.
    {CallDetailSet::RecentErrors,
     true,
     DetailListRole::SourceRtcpXr,
     5208,
     26,
     {{3, "Extended Reports"}, {25, "Jitter Buffer Absolute Max Delay (ms)"}}},
    {CallDetailSet::ActiveCalls,
     true,
     DetailListRole::AudioStatistics,
     5401,
     14,
     {{0, "Src  Jitter (ms)"}, {1, "    occurred at:"}, {13, "    occurred at:"}}},
    {CallDetailSet::ActiveCalls,
     true,
     DetailListRole::AudioParameters,
     5407,
     15,
     {{4, "Audio/Packet (ms)"}, {14, "Total Payload Bytes"}}},
    {CallDetailSet::RecentCalls,
     true,
     DetailListRole::VideoParameters,
     5408,
     14,
     {{9, "Pictures"}}},
    {CallDetailSet::UserWatches,
     true,
     DetailListRole::DataStatistics,
     5501,
     9,
     {{0, "Src  Packet Interval (ms)"}, {8, "    occurred at:"}}},
    {CallDetailSet::ActiveCalls,
     true,
     DetailListRole::DataParameters,
     5409,
     10,
     {{7, "Current Bandwidth (kb/s)"}}},
    {CallDetailSet::ActiveCalls,
     true,
     DetailListRole::AudioQos,
     5401,
     26,
     {{1, "Actual Listening R Factor"}, {7, "P.862 Raw MOS Score"}, {25, "Jitter Buffer Mode"}}},
    {CallDetailSet::ActiveCalls, true, DetailListRole::SourceDtmf, 5203, 0, {}},
};

TEST(DetailPanelSetsTest, CallSetListsHoldTheirRowsAtFixedPositions) {
    for (const ListCase& test : kListCases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(test.set) << " list " << test.id
                                        << " vq " << test.voiceQuality);
        const CCallDetailPanel panel(test.set, test.voiceQuality);
        const CDetailList* list = panel.FindList(test.role);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetId(), test.id);
        EXPECT_EQ(list->GetRowCount(), test.rows);
        for (const auto& [row, caption] : test.captions)
            EXPECT_EQ(list->GetText(row, 0), caption) << "row " << row;
    }
}

TEST(DetailPanelSetsTest, TheAudioQosListAndItsChartsExistOnlyWithTheLibrary) {
    for (const CallDetailSet set : {CallDetailSet::ActiveCalls, CallDetailSet::UserWatches,
                                    CallDetailSet::RecentCalls, CallDetailSet::RecentErrors}) {
        SCOPED_TRACE(static_cast<int>(set));
        CCallDetailPanel with(set, true);
        CCallDetailPanel without(set, false);
        EXPECT_NE(with.FindList(DetailListRole::AudioQos), nullptr);
        EXPECT_EQ(without.FindList(DetailListRole::AudioQos), nullptr);
        const bool charted = set == CallDetailSet::ActiveCalls || set == CallDetailSet::UserWatches;
        // Six audio and six video charts, and four R factor and MOS charts with the library;
        // the recent sets have none.
        EXPECT_EQ(with.Charts().size(), charted ? 16u : 0u);
        EXPECT_EQ(without.Charts().size(), charted ? 12u : 0u);
    }
    CCallDetailPanel watches(CallDetailSet::UserWatches, true);
    ASSERT_NE(watches.FindChart(3376), nullptr);
    EXPECT_EQ(watches.FindChart(3376)->GetSpec().caption, "Destination Audio Channel R Factor");
    CCallDetailPanel active(CallDetailSet::ActiveCalls, true);
    ASSERT_NE(active.FindChart(3333), nullptr);
    EXPECT_EQ(active.FindChart(3333)->GetSpec().caption, "Audio Packet Activity");
    EXPECT_TRUE(active.FindChart(3333)->GetSpec().twoSeries);
    EXPECT_EQ(active.FindChart(3333)->GetPointLimit(), 60);
}

// The lists of the other sets, found by page and id.
struct OtherCase {
    int detailTabs;
    bool voiceQuality;
    const char* page;
    int id;
    int rows;
    std::vector<std::string> columns;
    std::vector<std::pair<int, std::string>> captions;
};

const OtherCase kOtherCases[] = {
    {2501,
     true,
     "Endpoint Summary and Recent Call History",
     5601,
     11,
     {"", ""},
     {{0, "Total Calls"}, {1, "    Successful Calls"}, {10, "    Cumulative Time"}}},
    {2501,
     true,
     "Endpoint Summary and Recent Call History",
     5602,
     0,
     {"In/Out", "Protocol", "Result", "Remote ID", "Remote Address", "Started", "Ended", "Duration",
      "Aud. Codec", "MOS Score", "R Factor", "Aud. Jitter", "Aud. Interval", "Vid. Codec",
      "Vid. Jitter", "Vid. Interval"},
     {}},
    {2501,
     true,
     "Top Talkers",
     5603,
     0,
     {"ID", "Description", "Total Calls", "Total Time", "Total Bandwidth Used (KB)"},
     {}},
    {2901,
     true,
     "Channel Summary",
     5702,
     15,
     {"Parameter", "Value"},
     {{3, "TOS/DSCP Flag"}, {9, "Audio/Packet (ms)"}}},
    {2901, true, "Channel QoS", 5703, 26, {"Metric", "Value"}, {{25, "Jitter Buffer Mode"}}},
    {3001, false, "Channel Summary", 5802, 14, {"Parameter", "Value"}, {{9, "Pictures"}}},
    {3001,
     false,
     "Channel Summary",
     5801,
     3,
     {"Metric", "Average", "Low", "High"},
     {{2, "Bandwidth (kb/s)"}}},
    {2801,
     true,
     "Call Summary",
     5561,
     23,
     {"Signaling", "Value"},
     {{14, "Reported By"}, {22, "Dest Vid Score"}}},
    {2802,
     false,
     "Error Summary",
     5562,
     25,
     {"Audio", "Value"},
     {{7, "Src TOS/DSCP Flag"}, {8, ""}, {11, ""}, {13, "Dest Audio Channel"}, {21, ""}, {24, ""}}},
    {2803,
     true,
     "Watch Summary",
     5562,
     25,
     {"Audio", "Value"},
     {{8, "Src Listening R Factor"}, {24, "Dest Conversational MOS Score"}}},
    {2803, true, "Watch Summary", 5563, 21, {"Video", "Value"}, {{13, "Dest Video Channel"}}},
};

TEST(DetailPanelSetsTest, OtherSetsHoldTheirListsAndCaptions) {
    for (const OtherCase& test : kOtherCases) {
        SCOPED_TRACE(testing::Message() << test.detailTabs << " " << test.page << " " << test.id);
        const std::vector<DetailPageSpec> pages =
            OtherDetailPages(test.detailTabs, test.voiceQuality);
        const DetailListSpec* found = nullptr;
        for (const DetailPageSpec& page : pages)
            if (page.caption == test.page)
                for (const DetailListSpec& list : page.lists)
                    if (list.id == test.id)
                        found = &list;
        ASSERT_NE(found, nullptr);
        const CDetailList list(*found);
        EXPECT_EQ(list.GetRowCount(), test.rows);
        EXPECT_EQ(list.GetColumns(), test.columns);
        for (const auto& [row, caption] : test.captions)
            EXPECT_EQ(list.GetText(row, 0), caption) << "row " << row;
    }
    // Without the library Other Audio has no QoS page, so no list 5703 and no charts 3405/3406.
    for (const DetailPageSpec& page : OtherDetailPages(2901, false))
        for (const DetailChartSpec& chart : page.charts)
            EXPECT_TRUE(chart.id != 3405 && chart.id != 3406) << chart.id;
}

TEST(DetailPanelSetsTest, TheWidthUnitFollowsTheScreenWidth) {
    const std::pair<int, int> cases[] = {{800, 45},   {801, 60},   {1024, 60}, {1025, 100},
                                         {1150, 100}, {1280, 120}, {1281, 150}};
    for (const auto& [width, unit] : cases)
        EXPECT_EQ(DetailWidthUnit(width), unit) << width;
}

TEST(DetailPanelSetsTest, TextPanesAreColouredByTheirIds) {
    const std::pair<int, DetailChildColours> cases[] = {
        {2048, DetailChildColours::BlueOnWhite},  {2050, DetailChildColours::RedOnWhite},
        {1100, DetailChildColours::Default},      {0, DetailChildColours::BlueOnWhite},
        {-1024, DetailChildColours::BlueOnWhite}, {-1025, DetailChildColours::RedOnWhite},
        {-1, DetailChildColours::Default},
    };
    for (const auto& [id, colours] : cases)
        EXPECT_EQ(DetailChildColoursOf(id), colours) << id;
    // Every set's upper panes read blue, its lower ones red.
    for (const CallPaneSet& set : CallPaneSets()) {
        EXPECT_EQ(DetailChildColoursOf(set.flowPanes[0]), DetailChildColours::BlueOnWhite);
        EXPECT_EQ(DetailChildColoursOf(set.tracePanes[0]), DetailChildColours::BlueOnWhite);
        EXPECT_EQ(DetailChildColoursOf(set.flowPanes[1]), DetailChildColours::RedOnWhite);
        EXPECT_EQ(DetailChildColoursOf(set.tracePanes[1]), DetailChildColours::RedOnWhite);
    }
}

TEST(DetailPanelSetsTest, AListIgnoresWritesOutsideItsCells) {
    CDetailList list({5202, DetailListRole::CallMetrics, {"Metric", "Value"}, {"A", "B"}, "", ""});
    const uint64_t version = list.GetVersion();
    list.SetText(2, 1, "x");
    list.SetText(0, 2, "x");
    list.SetText(-1, 0, "x");
    EXPECT_EQ(list.GetVersion(), version);
    EXPECT_EQ(list.GetText(5, 5), "");
    list.SetText(1, 1, "7");
    EXPECT_EQ(list.GetText(1, 1), "7");
    EXPECT_GT(list.GetVersion(), version);
}

} // namespace
