// The figures of the statistics dump, with the program's own wiring (InstallAnalysis, as the
// program and the replay tool run it) and real captures replayed through the whole analyzer:
// every figure that a capture exercises reads non-zero right after its import, while what the
// run built still stands. The figures that such a run leaves at 0 say why.
#include "capture/LayerReports.h"
#include "capture/WatchLists.h"
#include "core/Configuration.h"
#include "core/Statistics.h"
#include "media/AlarmThresholds.h"
#include "shell/Installation.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/RecordingSink.h"
#include "tests/kit/TestPaths.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using F = StatisticsFigure;

// wiki__SIP_CALL_RTP_G711.pcap (tshark): two SIP calls, neither with a BYE in the file, with
// RTP and RTCP, and REGISTER transactions answered 200. ndpi__h323.pcap: an H.225.0 call with
// H.245 and RTP, and RAS.
constexpr const char* kG711 = "wiki__SIP_CALL_RTP_G711.pcap";
constexpr const char* kH323 = "ndpi__h323.pcap";

// A figure of the dump: the capture that exercises it (a run without a window), or why a run
// without a window leaves it at 0.
struct FigureCase {
    F figure;
    const char* name;
    const char* capture;
    const char* zeroBecause;
};

void PrintTo(const FigureCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr const char* kViewLists =
    "a list of the main view: filled as the view lists the calls (ViewReplayTest)";

constexpr const char* kWellFormedSip = "every SIP message of the capture is whole and well formed";

const FigureCase kFigures[] = {
    {F::ActiveVoipCalls, "ActiveVoipCalls", kG711, kViewLists},
    {F::ActiveSipCalls, "ActiveSipCalls", kG711, ""},
    {F::ActiveRegistrations, "ActiveRegistrations", kG711, ""},
    {F::TotalEndpoints, "TotalEndpoints", kG711, ""},
    {F::WatchList, "WatchList", kG711, kViewLists},
    {F::ErrorList, "ErrorList", kG711, kViewLists},
    {F::InactiveList, "InactiveList", kG711, kViewLists},
    {F::RegistrationList, "RegistrationList", kG711, kViewLists},
    {F::CurrentRtpChannels, "CurrentRtpChannels", kG711, ""},
    {F::CurrentRtcpChannels, "CurrentRtcpChannels", kG711, ""},
    {F::EndpointList, "EndpointList", kG711, ""},
    {F::EndpointEps, "EndpointEps", kG711, ""},
    {F::EndpointTts, "EndpointTts", kG711,
     "the top list is built only when the view's top endpoints are asked for"},
    {F::Watches, "Watches", kG711, ""},
    {F::CallFilters, "CallFilters", kG711, ""},
    {F::RogueChannels, "RogueChannels", kG711,
     "every RTP stream of the capture belongs to a call the analyzer follows"},
    {F::ActiveEndpoints, "ActiveEndpoints", kG711, ""},
    {F::CallSummaryList, "CallSummaryList", kG711,
     "the main view keeps no summary list: finished calls leave report rows instead"},
    {F::WatchSummaryList, "WatchSummaryList", kG711,
     "the main view keeps no summary list: finished calls leave report rows instead"},
    {F::ErrorCategories, "ErrorCategories", kG711, kViewLists},
    {F::CommandQueueSize, "CommandQueueSize", kG711,
     "no Command Queue: the program takes no peer commands"},
    {F::DataQueueSize, "DataQueueSize", kH323, ""},
    {F::DumpQueueSize, "DumpQueueSize", kG711,
     "only a recording fills the Packet Dump Queue, and its thread empties it"},
    {F::SnmpQueueSize, "SnmpQueueSize", kG711,
     "a replay queues no traps, and the trap thread empties the queue"},
    {F::ProcessedPackets, "ProcessedPackets", kH323, ""},
    {F::ApoObjectsCurrent, "ApoObjectsCurrent", kH323, ""},
    // Hostile text raises these (HostileTextReplayTest).
    {F::SipMessagesMalformed, "SipMessagesMalformed", kG711, kWellFormedSip},
    {F::SipParseErrors, "SipParseErrors", kG711, kWellFormedSip},
    {F::SipMessagesOversized, "SipMessagesOversized", kG711, kWellFormedSip},
};

static_assert(std::size(kFigures) == static_cast<size_t>(F::kCount));

class StatisticsFiguresReplayTest
    : public HeadlessRunFixture<::testing::TestWithParam<const char*>> {
protected:
    StatisticsFiguresReplayTest() : HeadlessRunFixture(LOG_INFO) {}

    void SetUp() override {
        ASSERT_EQ(InstallAnalysis(), 0);
        ResetForReplay();
        ResetStatistics();
        // A watch that every call with a SIP URI matches.
        Configuration.SetPatternMatchWatches(true);
        g_Watches.clear();
        g_Watches["sip:"] = nullptr;
        // Streams are checked for a second source sending to their destination.
        g_AlarmThresholds.SetEnabled(AlarmRow::DuplicateDestination, true);
        // The quiet-mode connection reports go to the Data Queue, which nothing here reads.
        SetQuietReportingOverride(1);
    }
    void TearDown() override {
        SetQuietReportingOverride(-1);
        g_AlarmThresholds.SetDefaults();
        doc.StopAnalyzer(true);
        ClearReplayLists();
        g_Watches.clear();
        g_CallFilters = CStringList();
        (void)DataQueue().TakeAll();
    }
};

TEST_P(StatisticsFiguresReplayTest, EveryFigureTheCaptureExercisesIsNotZero) {
    const std::string capture = GetParam();
    doc.ImportCaptureFile(testkit::SharedTestData(capture).string(), nullptr);
    // A call filter only after the run: with one, only the calls it names are followed.
    g_CallFilters.AddTail("no-such-party");
    for (const FigureCase& c : kFigures) {
        if (capture != c.capture)
            continue;
        const int64_t value = ReadStatisticsFigure(c.figure);
        if (*c.zeroBecause == '\0')
            EXPECT_GT(value, 0) << c.name;
        else
            EXPECT_EQ(value, 0) << c.name << ": " << c.zeroBecause;
    }
}

INSTANTIATE_TEST_SUITE_P(Captures, StatisticsFiguresReplayTest, ::testing::Values(kG711, kH323));

} // namespace
