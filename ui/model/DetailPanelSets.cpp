#include "ui/model/DetailPanelSets.h"

#include "ui/model/ListIds.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

using Rows = std::vector<std::string>;

// One insertion step of a sub-tab control: the caption, the index asked for, and whether the
// tab exists only with the voice-quality library.
struct TabInsertion {
    std::string_view caption;
    int index;
    bool voiceQuality;
};

constexpr std::array<TabInsertion, 13> kFullCallTabs{{
    {"Call Summary", 0, false},
    {"Call Flow", 1, false},
    {"Call Trace", 2, false},
    {"Call Metrics", 3, false},
    {"Audio Summary", 4, false},
    {"Audio QoS", 6, true},
    {"Audio Details", 5, false},
    {"Video Summary", 7, false},
    {"Video Details", 8, false},
    {"Data Details", 9, false},
    {"RTCP Summary", 10, false},
    {"RTCP XR Summary", 11, true},
    {"DTMF Summary", 12, false},
}};

constexpr std::array<TabInsertion, 11> kRecentCallTabs{{
    {"Call Summary", 0, false},
    {"Call Flow", 1, false},
    {"Call Trace", 2, false},
    {"Call Metrics", 3, false},
    {"Audio Details", 4, false},
    {"Audio QoS", 5, true},
    {"Video Details", 6, false},
    {"Data Details", 7, false},
    {"RTCP Summary", 10, false},
    {"RTCP XR Summary", 9, true},
    {"DTMF Summary", 10, false},
}};

constexpr std::array<TabInsertion, 11> kErrorCallTabs{{
    {"Call Summary", 0, false},
    {"Call Flow", 1, false},
    {"Call Trace", 2, false},
    {"Call Metrics", 3, false},
    {"Audio QoS", 5, true},
    {"Audio Details", 4, false},
    {"Video Details", 6, false},
    {"Data Details", 7, false},
    {"RTCP Summary", 8, false},
    {"RTCP XR Summary", 9, true},
    {"DTMF Summary", 10, false},
}};

struct OtherTabs {
    int id;
    std::vector<TabInsertion> tabs;
};

const std::vector<OtherTabs>& OtherTabSets() {
    static const std::vector<OtherTabs> sets{
        {2001,
         {{"Network Summary", 0, false},
          {"Network Details", 1, false},
          {"VoIP Summary", 2, false},
          {"Media Summary", 3, false}}},
        {2201,
         {{"Registration Flow", 0, false},
          {"Registration Trace", 1, false},
          {"Registration Info", 2, false}}},
        {2601, {{"Alert Summary", 0, false}}},
        {2701, {{"Alarm Summary", 0, false}}},
        {2501, {{"Endpoint Summary and Recent Call History", 0, false}, {"Top Talkers", 1, false}}},
        {2901,
         {{"Channel Summary", 0, false}, {"DTMF Summary", 1, false}, {"Channel QoS", 2, true}}},
        {3001, {{"Channel Summary", 0, false}}},
        {2801, {{"Call Summary", 1, false}}},
        {2802, {{"Error Summary", 1, false}}},
        {2803, {{"Watch Summary", 1, false}}},
        {2804, {{"Alert Summary", 0, false}}},
        {2805, {{"Alarm Summary", 0, false}}},
    };
    return sets;
}

template <class Tabs>
std::vector<std::string> Insert(const Tabs& tabs, bool voiceQuality) {
    std::vector<std::string> captions;
    for (const TabInsertion& tab : tabs) {
        if (tab.voiceQuality && !voiceQuality)
            continue;
        const size_t at = std::min(static_cast<size_t>(tab.index), captions.size());
        captions.insert(captions.begin() + static_cast<std::ptrdiff_t>(at),
                        std::string(tab.caption));
    }
    return captions;
}

// A caption written only with the voice-quality library; the row stays without it.
std::string Vq(bool voiceQuality, const char* caption) {
    return voiceQuality ? caption : "";
}

void Append(Rows& rows, const Rows& more) {
    rows.insert(rows.end(), more.begin(), more.end());
}

Rows Blanks(int count) {
    return Rows(static_cast<size_t>(count));
}

// --- Call Summary ---

Rows SignalingRows(CallDetailSet set) {
    Rows rows{"Src Address",
              "Src ID / E.164",
              "Src Name / H.323 ID",
              "",
              "Dest Address",
              "Dest ID / E.164",
              "Dest Name / H.323 ID",
              "",
              "Start Time",
              "Stop Time",
              "Duration",
              "",
              "Call Terminator",
              "",
              "Proxy/Gatekeeper",
              ""};
    if (set == CallDetailSet::ActiveCalls) {
        Append(rows, {"Recording", "Recorded", "Captured", "Record Filename", "Capture Filename"});
    } else {
        Append(rows,
               {"Call Score", "Signaling Score", "Media Score", "Src Aud Score", "Dest Aud Score",
                "Src Vid Score", "Dest Vid Score", "", "Record Filename", "Capture Filename"});
    }
    return rows;
}

// The eight rows of one direction's audio or video block.
Rows ChannelBlock(const char* side, const char* medium) {
    const std::string s(side);
    return {s + " " + medium + " Channel",
            s + " Media Type",
            s + " Packet Count",
            s + " Average Jitter (ms)",
            s + " Average Packet Interval (ms)",
            s + " Average Bandwidth (kb/s)",
            s + " Lost Packets",
            s + " TOS/DSCP Flag"};
}

Rows AudioSummaryRows(CallDetailSet set, bool vq) {
    Rows rows = ChannelBlock("Src", "Audio");
    const auto quality = [&](const char* side, bool conversational) {
        const std::string s(side);
        Rows block{Vq(vq, (s + " Listening R Factor").c_str()),
                   Vq(vq, (s + " Listening MOS Score").c_str())};
        if (conversational) {
            block.push_back(Vq(vq, (s + " Conversational R Factor").c_str()));
            block.push_back(Vq(vq, (s + " Conversational MOS Score").c_str()));
        } else {
            block.push_back(Vq(vq, "Optimal Listening R Factor/MOS Score"));
        }
        block.push_back(Vq(vq, "Stream Quality Index (SQI)"));
        return block;
    };
    switch (set) {
    case CallDetailSet::ActiveCalls:
        Append(rows, quality("Src", false));
        rows.push_back("Src Round-trip delay (ms)");
        rows.push_back("");
        Append(rows, ChannelBlock("Dest", "Audio"));
        Append(rows, quality("Dest", false));
        rows.push_back("Dest Round-trip delay (ms)");
        break;
    case CallDetailSet::UserWatches:
        Append(rows, quality("Src", false));
        rows.push_back("");
        Append(rows, ChannelBlock("Dest", "Audio"));
        Append(rows, quality("Dest", false));
        break;
    case CallDetailSet::RecentCalls:
    case CallDetailSet::RecentErrors:
        Append(rows, quality("Src", true));
        rows.push_back("");
        Append(rows, ChannelBlock("Dest", "Audio"));
        Append(rows, quality("Dest", true));
        if (set == CallDetailSet::RecentCalls)
            rows.push_back("Round-trip delay (ms)");
        break;
    }
    return rows;
}

Rows VideoSummaryRows(CallDetailSet set) {
    Rows rows = ChannelBlock("Src", "Video");
    const bool full = set == CallDetailSet::ActiveCalls || set == CallDetailSet::UserWatches;
    Append(rows, Blanks(full ? 5 : 6));
    Append(rows, ChannelBlock("Dest", "Video"));
    return rows;
}

// --- Call Metrics ---

const Rows kCallMetricRows{"Initial Response Time", "Post-Dial Delay",
                           "Ring Duration",         "Time To Answer",
                           "Time To Connect",       "Teardown Time",
                           "Time Connected",        "End-To-End Time",
                           "Signaling Latency",     "",
                           "Source Audio Delay",    "Source Video Delay",
                           "Dest Audio Delay",      "Dest Video Delay"};

const Rows kProtocolRows{"IP",    "",      "ICMP", "UDP", "TCP", "",    "H.323", "RAS", "TPKT",
                         "H.225", "H.245", "",     "SIP", "",    "RTP", "RTCP",  "",    "Other"};

// --- RTCP and RTCP XR ---

Rows RtcpRows(bool longLayout, const char* roundTrip) {
    Rows rows{"Sender Address",
              "Receiver Address",
              "",
              "Sender Reports",
              "Receiver Reports",
              "SDES Reports",
              "Bye Reports",
              "Application Reports",
              "",
              "Senders RTP Packet Count",
              "Senders RTP Byte Count",
              "",
              "Reported Jitter (ms)"};
    if (longLayout) {
        Append(rows, {"Last SR", "Delay Since Last SR (sec)", "Reported Packets Lost",
                      "Highest Sequence Number", "Fraction Lost (%)", "", roundTrip, ""});
    } else {
        Append(rows, {"Delay Since Last SR (sec)", "Reported Packets Lost",
                      "Highest Sequence Number", "Fraction Lost (%)", ""});
    }
    Append(rows, {"Canonical Name", "Name", "E-Mail Address", "Phone Number", "Location", "Tool",
                  "Note", "Private"});
    return rows;
}

const Rows kRtcpXrRows{"Sender Address",
                       "Receiver Address",
                       "",
                       "Extended Reports",
                       "Loss Rate (%)",
                       "Discard Rate (%)",
                       "Average Burst Density (%)",
                       "Average Gap Density (%)",
                       "Average Burst Duration (ms)",
                       "Average Gap Duration (ms)",
                       "Round Trip Delay (ms)",
                       "End System Delay (ms)",
                       "Signal Level (db)",
                       "Noise Level (db)",
                       "Residual Echo Return Loss (db)",
                       "Gap Threshold",
                       "R Factor",
                       "External R Factor",
                       "Listening MOS",
                       "Conversational MOS",
                       "Packet Loss Concealment",
                       "Jitter Buffer Adaptive",
                       "Jitter Buffer Rate",
                       "Jitter Buffer Nominal Delay (ms)",
                       "Jitter Buffer Max Delay (ms)",
                       "Jitter Buffer Absolute Max Delay (ms)"};

// --- Details and QoS ---

const Rows kMediaMetricRows{"Src  Jitter (ms)",
                            "    occurred at:",
                            "Dest Jitter (ms)",
                            "    occurred at:",
                            "",
                            "Src  Packet Interval (ms)",
                            "    occurred at:",
                            "Dest Packet Interval (ms)",
                            "    occurred at:",
                            "",
                            "Src  Bandwidth (kb/s)",
                            "    occurred at:",
                            "Dest Bandwidth (kb/s)",
                            "    occurred at:"};

const Rows kDataMetricRows{"Src  Packet Interval (ms)",
                           "    occurred at:",
                           "Dest Packet Interval (ms)",
                           "    occurred at:",
                           "",
                           "Src  Bandwidth (kb/s)",
                           "    occurred at:",
                           "Dest Bandwidth (kb/s)",
                           "    occurred at:"};

const Rows kAudioParameterRows{"Address",
                               "Port",
                               "Media Type",
                               "SSRC",
                               "Audio/Packet (ms)",
                               "Frames/Packet",
                               "Total Packets",
                               "Lost Packets",
                               "Duplicate Packets",
                               "Early Packets",
                               "Late Packets",
                               "DTMF Events",
                               "Current Bandwidth (kb/s)",
                               "Longest Packet Loss Burst",
                               "Total Payload Bytes"};

const Rows kVideoParameterRows{"Address",
                               "Port",
                               "Media Type",
                               "SSRC",
                               "Total Packets",
                               "Lost Packets",
                               "Duplicate Packets",
                               "Early Packets",
                               "Late Packets",
                               "Pictures",
                               "Picture Rate",
                               "Current Bandwidth (kb/s)",
                               "Longest Packet Loss Burst",
                               "Total Payload Bytes"};

const Rows kDataParameterRows{"Address",
                              "Port",
                              "Media Type",
                              "SSRC",
                              "Total Packets",
                              "Lost Packets",
                              "Duplicate Packets",
                              "Current Bandwidth (kb/s)",
                              "Longest Packet Loss Burst",
                              "Total Payload Bytes"};

const Rows kAudioQosRows{"Optimal Listening R Factor",
                         "Actual Listening R Factor",
                         "Conversational R Factor",
                         "",
                         "Optimal Listening MOS Score",
                         "Actual Listening MOS Score",
                         "Conversational MOS Score",
                         "P.862 Raw MOS Score",
                         "",
                         "Stream Quality Index (SQI)",
                         "",
                         "Packet Loss Rate (%)",
                         "Burst Packet Loss Rate (%)",
                         "",
                         "Good Packets",
                         "Lost Packets",
                         "Discarded Packets",
                         "",
                         "Media Type",
                         "",
                         "",
                         "Jitter Buffer Min Delay (ms)",
                         "Jitter Buffer Max Delay (ms)",
                         "Jitter Buffer Avg Delay (ms)",
                         "Jitter Buffer Current Delay (ms)",
                         "Jitter Buffer Mode"};

const Rows kDtmfColumns{"Time",     "Elapsed", "Event",  "Digit",   "Power",
                        "Duration", "End Bit", "Marker", "Seq Num", "Timestamp"};

const Rows kStatisticsColumns{"Metric", "Average", "Low", "High"};
const Rows kParameterColumns{"Parameter", "Source", "Destination"};
const Rows kQosColumns{"Metric", "Source", "Destination"};

// The ids of one call set's lists and charts, as the layout gives them.
struct CallSetIds {
    int signaling, audio, video;
    int metrics, protocols;
    int sourceDtmf, destDtmf;
    int sourceRtcp, destRtcp;
    int sourceRtcpXr, destRtcpXr;
    int audioStatistics, audioParameters, audioQos;
    int videoStatistics, videoParameters;
    int dataStatistics, dataParameters;
    std::array<int, 6> audioCharts; // grid order: packets, bandwidth, jitter x2, interval x2
    std::array<int, 6> videoCharts;
    std::array<int, 4> qosCharts;
};

const CallSetIds& IdsOf(CallDetailSet set) {
    static const CallSetIds active{2071,
                                   2072,
                                   2073,
                                   5202,
                                   5201,
                                   5203,
                                   5204,
                                   5205,
                                   5206,
                                   5208,
                                   5209,
                                   5401,
                                   5407,
                                   5401,
                                   5402,
                                   5408,
                                   5403,
                                   5409,
                                   {3333, 3334, 3331, 3341, 3332, 3342},
                                   {3348, 3347, 3335, 3345, 3336, 3346},
                                   {3370, 3371, 3372, 3373}};
    static const CallSetIds watches{2074,
                                    2075,
                                    2076,
                                    5302,
                                    5301,
                                    5303,
                                    5304,
                                    5306,
                                    5307,
                                    5308,
                                    5309,
                                    5501,
                                    5507,
                                    5501,
                                    5502,
                                    5508,
                                    5501,
                                    5507,
                                    {3364, 3363, 3351, 3361, 3352, 3362},
                                    {3368, 3367, 3355, 3365, 3356, 3366},
                                    {3375, 3376, 3377, 3378}};
    static const CallSetIds recent{5571, 5572, 5573, 5202, 5201, 5203, 5204, 5205, 5206, 5208, 5209,
                                   5401, 5407, 5401, 5402, 5408, 5403, 5409, {},   {},   {}};
    static const CallSetIds errors{5551, 5552, 5553, 5202, 5201, 5203, 5204, 5205, 5206, 5208, 5209,
                                   5401, 5407, 5401, 5402, 5408, 5403, 5409, {},   {},   {}};
    switch (set) {
    case CallDetailSet::ActiveCalls:
        return active;
    case CallDetailSet::UserWatches:
        return watches;
    case CallDetailSet::RecentCalls:
        return recent;
    case CallDetailSet::RecentErrors:
        return errors;
    }
    return active;
}

std::vector<DetailChartSpec> SummaryCharts(const std::array<int, 6>& ids, const char* medium) {
    const std::string m(medium);
    return {
        {ids[0], m + " Packet Activity", "Packets/Sec", 128, 0, true},
        {ids[1], m + " Bandwidth Consumption", "Kb/Sec", 128, 1, true},
        {ids[2], "Source " + m + " Channel Jitter", "milliseconds", 10, 2, false},
        {ids[3], "Destination " + m + " Channel Jitter", "milliseconds", 10, 2, false},
        {ids[4], "Source " + m + " Channel Packet Interval", "milliseconds", 100, 2, false},
        {ids[5], "Destination " + m + " Channel Packet Interval", "milliseconds", 100, 2, false}};
}

DetailPageSpec CallPage(CallDetailSet set, const std::string& caption, bool vq) {
    const CallSetIds& ids = IdsOf(set);
    const bool charted = set == CallDetailSet::ActiveCalls || set == CallDetailSet::UserWatches;
    const bool longRtcp = set == CallDetailSet::ActiveCalls || set == CallDetailSet::RecentCalls;
    DetailPageSpec page{caption, DetailPageKind::Lists, {}, {}};
    using R = DetailListRole;
    if (caption == "Call Summary") {
        page.lists = {
            {ids.signaling, R::Signaling, {"Signaling", "Value"}, SignalingRows(set), "", ""},
            {ids.audio, R::AudioSummary, {"Audio", "Value"}, AudioSummaryRows(set, vq), "", ""},
            {ids.video, R::VideoSummary, {"Video", "Value"}, VideoSummaryRows(set), "", ""}};
    } else if (caption == "Call Flow") {
        page.kind = DetailPageKind::CallFlow;
    } else if (caption == "Call Trace") {
        page.kind = DetailPageKind::CallTrace;
    } else if (caption == "Call Metrics") {
        page.lists = {{ids.metrics, R::CallMetrics, {"Metric", "Value"}, kCallMetricRows, "", ""},
                      {ids.protocols,
                       R::ProtocolCounts,
                       {"Protocol", "Packets", "Bytes"},
                       kProtocolRows,
                       "",
                       ""}};
    } else if (caption == "Audio Summary") {
        page.charts = SummaryCharts(ids.audioCharts, "Audio");
    } else if (caption == "Video Summary") {
        page.charts = SummaryCharts(ids.videoCharts, "Video");
    } else if (caption == "Audio Details") {
        page.lists = {
            {ids.audioStatistics, R::AudioStatistics, kStatisticsColumns, kMediaMetricRows, "", ""},
            {ids.audioParameters, R::AudioParameters, kParameterColumns, kAudioParameterRows, "",
             ""}};
    } else if (caption == "Audio QoS") {
        if (charted) {
            const bool watches = set == CallDetailSet::UserWatches;
            page.charts = {{ids.qosCharts[0], "Source Audio Channel Listening R Factor", "R Factor",
                            100, 0, false},
                           {ids.qosCharts[1],
                            watches ? "Destination Audio Channel R Factor"
                                    : "Destination Audio Channel Listening R Factor",
                            "R Factor", 100, 0, false},
                           {ids.qosCharts[2], "Source Audio Channel Listening MOS Score",
                            "MOS Score", 5, 1, false},
                           {ids.qosCharts[3], "Destination Audio Channel Listening MOS Score",
                            "MOS Score", 5, 1, false}};
        }
        page.lists = {{ids.audioQos, R::AudioQos, kQosColumns, kAudioQosRows, "", ""}};
    } else if (caption == "Video Details") {
        page.lists = {
            {ids.videoStatistics, R::VideoStatistics, kStatisticsColumns, kMediaMetricRows, "", ""},
            {ids.videoParameters, R::VideoParameters, kParameterColumns, kVideoParameterRows, "",
             ""}};
    } else if (caption == "Data Details") {
        page.lists = {
            {ids.dataStatistics, R::DataStatistics, kStatisticsColumns, kDataMetricRows, "", ""},
            {ids.dataParameters, R::DataParameters, kParameterColumns, kDataParameterRows, "", ""}};
    } else if (caption == "RTCP Summary") {
        const bool recent = set == CallDetailSet::RecentCalls;
        const char* single = "Round-trip delay (ms)";
        const char* doubled = "Round-trip delay  (ms)";
        const Rows columns{"Metric", "Audio Channel", "Video Channel"};
        page.lists = {
            {ids.sourceRtcp, R::SourceRtcp, columns, RtcpRows(longRtcp, recent ? doubled : single),
             "Source RTCP Channel Summary:", ""},
            {ids.destRtcp, R::DestRtcp, columns, RtcpRows(longRtcp, recent ? single : doubled),
             "Destination RTCP Channel Summary:", ""}};
    } else if (caption == "RTCP XR Summary") {
        const Rows columns{"Metric", "Audio Channel", "Video Channel"};
        page.lists = {{ids.sourceRtcpXr, R::SourceRtcpXr, columns, kRtcpXrRows,
                       "Source RTCP XR Channel Summary:", ""},
                      {ids.destRtcpXr, R::DestRtcpXr, columns, kRtcpXrRows,
                       "Destination RTCP XR Channel Summary:", ""}};
    } else if (caption == "DTMF Summary") {
        page.lists = {{ids.sourceDtmf,
                       R::SourceDtmf,
                       kDtmfColumns,
                       {},
                       "Source Audio DTMF Event Detail",
                       "Source Keypad Event Summary:"},
                      {ids.destDtmf,
                       R::DestDtmf,
                       kDtmfColumns,
                       {},
                       "Destination Audio DTMF Event Detail",
                       "Destination Keypad Event Summary:"}};
    }
    return page;
}

// --- The other sets ---

Rows EndpointSummaryRows() {
    return {"Total Calls", "    Successful Calls", "    Failed Calls",    "",
            "Inbound",     "    Total Calls",      "    Cumulative Time", "",
            "Outbound",    "    Total Calls",      "    Cumulative Time"};
}

const Rows kChannelMetricRows{"Jitter (ms)", "Packet Interval (ms)", "Bandwidth (kb/s)"};

const Rows kAudioChannelRows{"Address",
                             "Port",
                             "Media Type",
                             "TOS/DSCP Flag",
                             "Total Packets",
                             "Lost Packets",
                             "Duplicate Packets",
                             "Early Packets",
                             "Late Packets",
                             "Audio/Packet (ms)",
                             "Frames/Packet",
                             "DTMF Events",
                             "Current Bandwidth (kb/s)",
                             "Longest Packet Loss Burst",
                             "Total Payload Bytes"};

const Rows kVideoChannelRows{"Address",
                             "Port",
                             "Media Type",
                             "TOS/DSCP Flag",
                             "Total Packets",
                             "Lost Packets",
                             "Duplicate Packets",
                             "Early Packets",
                             "Late Packets",
                             "Pictures",
                             "Picture Rate",
                             "Current Bandwidth (kb/s)",
                             "Longest Packet Loss Burst",
                             "Total Payload Bytes"};

std::vector<DetailListSpec> RemoteSummaryLists(bool vq) {
    Rows signaling{"Src Address",
                   "Src ID / E.164",
                   "Src Name / H.323 ID",
                   "",
                   "Dest Address",
                   "Dest ID / E.164",
                   "Dest Name / H.323 ID",
                   "",
                   "Start Time",
                   "Stop Time",
                   "Duration",
                   "",
                   "Call Terminator",
                   "",
                   "Reported By",
                   "",
                   "Call Score",
                   "Signaling Score",
                   "Media Score",
                   "Src Aud Score",
                   "Dest Aud Score",
                   "Src Vid Score",
                   "Dest Vid Score"};
    const auto quality = [vq](const char* side) {
        const std::string s(side);
        return Rows{Vq(vq, (s + " Listening R Factor").c_str()),
                    Vq(vq, (s + " Listening MOS Score").c_str()),
                    Vq(vq, (s + " Conversational R Factor").c_str()),
                    Vq(vq, (s + " Conversational MOS Score").c_str())};
    };
    Rows audio = ChannelBlock("Src", "Audio");
    Append(audio, quality("Src"));
    audio.push_back("");
    Append(audio, ChannelBlock("Dest", "Audio"));
    Append(audio, quality("Dest"));
    Rows video = ChannelBlock("Src", "Video");
    Append(video, Blanks(5));
    Append(video, ChannelBlock("Dest", "Video"));
    return {{5561, DetailListRole::Other, {"Signaling", "Value"}, signaling, "", ""},
            {5562, DetailListRole::Other, {"Audio", "Value"}, audio, "", ""},
            {5563, DetailListRole::Other, {"Video", "Value"}, video, "", ""}};
}

DetailPageSpec OtherPage(int detailTabs, const std::string& caption, bool vq) {
    DetailPageSpec page{caption, DetailPageKind::Lists, {}, {}};
    using R = DetailListRole;
    switch (detailTabs) {
    case 2201:
        if (caption == "Registration Flow")
            page.kind = DetailPageKind::CallFlow;
        else if (caption == "Registration Trace")
            page.kind = DetailPageKind::CallTrace;
        else
            page.charts = {{2099, "Registrations", "Active Registrations", 100, 0, false},
                           {2099, "Registration Rate", "Registrations/Second", 10, 1, false}};
        break;
    case 2501:
        if (caption == "Top Talkers") {
            page.lists = {
                {5603,
                 R::Other,
                 {"ID", "Description", "Total Calls", "Total Time", "Total Bandwidth Used (KB)"},
                 {},
                 "",
                 ""}};
        } else {
            page.lists = {
                {5601, R::Other, {"", ""}, EndpointSummaryRows(), "", ""},
                {5602,
                 R::Other,
                 {"In/Out", "Protocol", "Result", "Remote ID", "Remote Address", "Started", "Ended",
                  "Duration", "Aud. Codec", "MOS Score", "R Factor", "Aud. Jitter", "Aud. Interval",
                  "Vid. Codec", "Vid. Jitter", "Vid. Interval"},
                 {},
                 "",
                 ""}};
        }
        break;
    case 2901:
        if (caption == "Channel Summary") {
            page.charts = {{3401, "Audio Packet Activity", "Packets/Sec", 128, 0, false},
                           {3402, "Audio Bandwidth Consumption", "Kb/Sec", 128, 1, false},
                           {3403, "Jitter", "milliseconds", 10, 2, false},
                           {3404, "Packet Interval", "milliseconds", 100, 2, false}};
            page.lists = {{5701, R::Other, kStatisticsColumns, kChannelMetricRows, "", ""},
                          {5702, R::Other, {"Parameter", "Value"}, kAudioChannelRows, "", ""}};
        } else if (caption == "DTMF Summary") {
            page.lists = {
                {5704, R::Other, kDtmfColumns, {}, "DTMF Event Detail", "Keypad Event Summary:"}};
        } else if (caption == "Channel QoS") {
            page.charts = {{3405, "R Factor", "R Factor", 100, 0, false},
                           {3406, "MOS Score", "MOS Score", 5, 1, false}};
            page.lists = {{5703, R::Other, {"Metric", "Value"}, kAudioQosRows, "", ""}};
        }
        break;
    case 3001:
        page.charts = {{3407, "Video Packet Activity", "Packets/Sec", 128, 0, false},
                       {3408, "Video Bandwidth Consumption", "Kb/Sec", 128, 1, false},
                       {3409, "Jitter", "milliseconds", 10, 2, false},
                       {3410, "Packet Interval", "milliseconds", 100, 2, false}};
        page.lists = {{5801, R::Other, kStatisticsColumns, kChannelMetricRows, "", ""},
                      {5802, R::Other, {"Parameter", "Value"}, kVideoChannelRows, "", ""}};
        break;
    case 2801:
    case 2802:
    case 2803:
        page.lists = RemoteSummaryLists(vq);
        break;
    default:
        break;
    }
    return page;
}

} // namespace

std::optional<CallDetailSet> CallDetailSetOfList(int listId) {
    switch (listId) {
    case kActiveCallList:
        return CallDetailSet::ActiveCalls;
    case kWatchList:
        return CallDetailSet::UserWatches;
    case kRecentCallList:
        return CallDetailSet::RecentCalls;
    case kErrorList:
        return CallDetailSet::RecentErrors;
    default:
        return std::nullopt;
    }
}

int CallDetailTabsId(CallDetailSet set) {
    switch (set) {
    case CallDetailSet::ActiveCalls:
        return 2101;
    case CallDetailSet::UserWatches:
        return 2401;
    case CallDetailSet::RecentCalls:
        return 2302;
    case CallDetailSet::RecentErrors:
        return 2301;
    }
    return 0;
}

std::vector<std::string> DetailTabCaptions(int detailTabs, bool voiceQuality) {
    switch (detailTabs) {
    case 2101:
    case 2401:
        return Insert(kFullCallTabs, voiceQuality);
    case 2302:
        return Insert(kRecentCallTabs, voiceQuality);
    case 2301:
        return Insert(kErrorCallTabs, voiceQuality);
    default:
        break;
    }
    for (const OtherTabs& set : OtherTabSets())
        if (set.id == detailTabs)
            return Insert(set.tabs, voiceQuality);
    return {};
}

std::vector<DetailPageSpec> CallDetailPages(CallDetailSet set, bool voiceQuality) {
    std::vector<DetailPageSpec> pages;
    for (const std::string& caption : DetailTabCaptions(CallDetailTabsId(set), voiceQuality))
        pages.push_back(CallPage(set, caption, voiceQuality));
    return pages;
}

std::vector<DetailPageSpec> OtherDetailPages(int detailTabs, bool voiceQuality) {
    std::vector<DetailPageSpec> pages;
    for (const std::string& caption : DetailTabCaptions(detailTabs, voiceQuality))
        pages.push_back(OtherPage(detailTabs, caption, voiceQuality));
    return pages;
}
