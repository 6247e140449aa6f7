#pragma once

#include "calls/RegistrationTable.h"
#include "calls/SipCallList.h"
#include "core/Configuration.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/RecordingSink.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <memory>

// What a run of the whole analyzer without a window needs around it: the view messages
// recorded, every question answered by the recording prompter, the log captured at the given
// level, a folder of the test's own, and the document. The document goes first, so a run it
// stops still finds the rest, its folder included. `Base` is ::testing::Test, or
// ::testing::TestWithParam<...> for a table of captures.
template <class Base = ::testing::Test>
class HeadlessRunFixture : public Base {
protected:
    explicit HeadlessRunFixture(int logLevel = LOG_TRACE) : log(logLevel) {}

    std::shared_ptr<testkit::RecordingSink> sink = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink scopedSink{sink};
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::ScopedLogCapture log;
    testkit::TempDir dir;
    CVantoraDoc doc;
};

using HeadlessRunTest = HeadlessRunFixture<>;

// What a replay test starts from: the default options, the end of the file stopping the
// analyzer as the main frame does, and no registration or call left by an earlier test.
inline void ClearReplayLists() {
    RegistrationTable().RemoveAll();
    SipCallList().Clear();
}
inline void ResetForReplay() {
    Configuration.SetDefaults();
    Configuration.SetStopAnalyzerOnImportEOF(true);
    ClearReplayLists();
}

// Switches every analysis off: a start then asks whether to go on with nothing to analyze.
inline void SwitchAllAnalysesOff() {
    Configuration.SetAnalyzeH323(false);
    Configuration.SetAnalyzeSIP(false);
    Configuration.SetAnalyzeMedia(false);
    Configuration.SetAnalyzeRogueAudio(false);
    Configuration.SetAnalyzeRogueVideo(false);
}
