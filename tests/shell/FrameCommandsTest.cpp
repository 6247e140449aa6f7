// The main frame's enable rules and its Stop Analyzer command, without a window.
#include "shell/FrameCommands.h"
#include "capture/PacketAnalyzer.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "tests/kit/RecordingSink.h"

#include <gtest/gtest.h>

namespace {

struct EnableCase {
    unsigned id;
    FrameCommandState state;
    bool enabled;
};

FrameCommandState Running(bool replay = false) {
    FrameCommandState state;
    state.running = true;
    state.replay = replay;
    return state;
}

FrameCommandState NoAdapters() {
    FrameCommandState state;
    state.noCaptureAdapters = true;
    return state;
}

class FrameEnableTest : public ::testing::TestWithParam<EnableCase> {};

TEST_P(FrameEnableTest, FollowsTheRunState) {
    const EnableCase& c = GetParam();
    EXPECT_EQ(IsFrameCommandEnabled(c.id, c.state), c.enabled) << c.id;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FrameEnableTest,
    ::testing::Values(
        EnableCase{ID_START_ANALYZER, {}, true}, EnableCase{ID_START_ANALYZER, Running(), false},
        EnableCase{ID_START_ANALYZER, NoAdapters(), false}, EnableCase{ID_STOP_ANALYZER, {}, false},
        EnableCase{ID_STOP_ANALYZER, Running(), true}, EnableCase{ID_FILE_REPLAY_CALL, {}, true},
        EnableCase{ID_FILE_REPLAY_CALL, Running(), false},
        // A replay may be replaced by the next one.
        EnableCase{ID_FILE_REPLAY_CALL, Running(true), true},
        EnableCase{ID_FILE_IMPORT_CAPTURE, Running(), false},
        EnableCase{ID_FILE_IMPORT_CAPTURE, Running(true), true},
        EnableCase{ID_CAPTURE_ERRORS, Running(), true}, EnableCase{ID_RECORD_WATCHES, {}, true},
        EnableCase{ID_CAPTURE_CALL, {}, true}, EnableCase{ID_RECORD_CALL, {}, true},
        EnableCase{ID_VIEW_LOG_FILE, Running(), true}, EnableCase{ID_PLAYBACK_G711_ALAW, {}, true},
        EnableCase{ID_PLAYBACK_G711_ULAW, Running(), true}, EnableCase{ID_APP_ABOUT, {}, true},
        EnableCase{ID_APP_EXIT, Running(), true},
        // The settings sheet, the summary and the display filters at any time; the adapters
        // only while no run captures from them.
        EnableCase{ID_SETTINGS, {}, true}, EnableCase{ID_SETTINGS, Running(), true},
        EnableCase{ID_SETTINGS_SUMMARY, Running(), true},
        EnableCase{ID_DISPLAY_FILTERS, Running(true), true},
        EnableCase{ID_SELECT_ADAPTER, {}, true}, EnableCase{ID_SELECT_ADAPTER, Running(), false},
        // The watches editor is always there, also without a main view; the call filters
        // belong to the main view, which gives their state.
        EnableCase{ID_WATCHES, {}, true}, EnableCase{ID_WATCHES, Running(true), true},
        EnableCase{ID_CALL_FILTERS, {}, false},
        // The Reports page also during a run, whose reports follow what it changed.
        EnableCase{ID_REPORTS, {}, true}, EnableCase{ID_REPORTS, Running(true), true},
        // The peer view shows the document's peers: only while it has a peer fabric.
        EnableCase{ID_PEER_DETAILS, {}, false},
        EnableCase{ID_PEER_DETAILS,
                   [] {
                       FrameCommandState state;
                       state.hasPeerObject = true;
                       return state;
                   }(),
                   true},
        EnableCase{ID_REMOTE_SOFTWARE_UPDATES, Running(), true},
        // The alert and alarm sheet at any time: a run takes its values with its next series.
        EnableCase{ID_ALERTS_AND_ALARMS, {}, true},
        EnableCase{ID_ALERTS_AND_ALARMS, Running(), true}));

TEST(FrameChecks, TheToggleItemsShowTheirOptions) {
    FrameCommandState state;
    state.captureErrors = true;
    state.recordWatches = true;
    EXPECT_TRUE(IsFrameCommandChecked(ID_CAPTURE_ERRORS, state));
    EXPECT_FALSE(IsFrameCommandChecked(ID_CAPTURE_WATCHES, state));
    EXPECT_FALSE(IsFrameCommandChecked(ID_CAPTURE_MEDIA, state));
    EXPECT_TRUE(IsFrameCommandChecked(ID_RECORD_WATCHES, state));
    EXPECT_FALSE(IsFrameCommandChecked(ID_START_ANALYZER, state));
    EXPECT_FALSE(IsFrameCommandChecked(ID_PEER_DETAILS, state));
    state.peerViewVisible = true;
    EXPECT_TRUE(IsFrameCommandChecked(ID_PEER_DETAILS, state));
}

struct StopCase {
    bool replay;
    int mode;
    bool autoReplay;
};

class StopAnalyzerCommandTest : public ::testing::TestWithParam<StopCase> {};

// The decision alone (no document): a run of the flags' kind is active.
TEST_P(StopAnalyzerCommandTest, AfterARunThatRecordedAsksForTheAutomaticReplay) {
    const StopCase& c = GetParam();
    auto sink = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink installed(sink);
    const int mode = CaptureMode.load();
    g_AnalyzerRunning.store(true);
    g_ReplayMode.store(c.replay);
    CaptureMode.store(c.mode);
    StopAnalyzerCommand(nullptr);
    g_AnalyzerRunning.store(false);
    g_ReplayMode.store(false);
    CaptureMode.store(mode);
    EXPECT_EQ(sink->Count(UM_START_IMPORT), c.autoReplay ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, StopAnalyzerCommandTest,
                         ::testing::Values(StopCase{false, CAPTURE_MODE_ANALYZE, false},
                                           StopCase{false, CAPTURE_MODE_ANALYZE_AND_RECORD, true},
                                           StopCase{false, CAPTURE_MODE_RECORD, true},
                                           StopCase{true, CAPTURE_MODE_RECORD, false}));

TEST(StopAnalyzerCommand, WithoutARunPostsNothing) {
    auto sink = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink installed(sink);
    const int mode = CaptureMode.load();
    CaptureMode.store(CAPTURE_MODE_RECORD);
    StopAnalyzerCommand(nullptr);
    CaptureMode.store(mode);
    EXPECT_EQ(sink->Count(), 0u);
}

} // namespace
