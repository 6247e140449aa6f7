// The enable rules of the view's commands of the frame's menus, over every main tab, the run
// state and the selected call's state.
#include "calls/SipCall.h"
#include "capture/APO.h"
#include "ui/model/ListCommands.h"
#include "ui/model/ListMenus.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

CClock_Time Seconds(int64_t seconds) {
    CClock_Time time;
    time.SetTime(seconds * 1000000);
    return time;
}

// A SIP call in `state` that holds one frame, as the IP thread hands it over.
std::shared_ptr<CSipCall> CallWithFrame(int state) {
    auto call = std::make_shared<CSipCall>();
    call->SetSourceID("alice");
    const std::vector<uint8_t> bytes(60, 0x45);
    call->AddPackets(std::make_shared<CAPO>("192.0.2.1", 5060, "192.0.2.2", 5060, 17, nullptr),
                     bytes.data(), static_cast<int>(bytes.size()), CDataConnection::kFrameRowType,
                     "frame", "192.0.2.1", 5060, "192.0.2.2", 5060, Seconds(1000), 0);
    call->SetState(state);
    return call;
}

struct RuleCase {
    int tab;
    bool running;
    bool replaying;
    int state; // the selected call's state; 0: nothing selected
    bool capture;
    bool record;
    bool unlock;
};

TEST(ViewCommandRulesTest, EachCommandIsEnabledOnlyWhereItCanAct) {
    const RuleCase cases[] = {
        // Network Monitor: no list.
        {0, true, false, STATE_COMPLETED, false, false, false},
        // Active Calls: the capture waits for the end; unlock only while the analyzer runs.
        {1, true, false, 0, false, false, false},
        {1, true, false, STATE_CONNECTED, false, true, true},
        {1, true, false, STATE_COMPLETED, true, true, true},
        {1, false, false, STATE_CONNECTED, false, true, false},
        // A replay being loaded greys capture and record on every tab.
        {1, true, true, STATE_COMPLETED, false, false, true},
        {2, true, true, STATE_COMPLETED, false, false, true},
        // Recent Calls and Recent Errors: any selected call.
        {2, false, false, STATE_CONNECTED, true, true, true},
        {3, false, false, STATE_CONNECTED, true, true, true},
        {3, false, false, 0, false, false, false},
        // User Watches and Registrations: the capture waits for the end.
        {6, false, false, STATE_CONNECTED, false, true, true},
        {6, false, false, STATE_COMPLETED, true, true, true},
        {10, false, false, STATE_CONNECTED, false, true, true},
        {10, false, false, STATE_COMPLETED, true, true, true},
        // Alerts, alarms, endpoints and rogue streams have nothing these commands act on.
        {4, false, false, STATE_COMPLETED, false, false, false},
        {5, false, false, STATE_COMPLETED, false, false, false},
        {7, false, false, STATE_COMPLETED, false, false, false},
        {8, false, false, STATE_COMPLETED, false, false, false},
        {9, false, false, STATE_COMPLETED, false, false, false},
    };
    for (const RuleCase& test : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << test.tab << " state " << test.state
                                        << " running " << test.running);
        const auto call = test.state != 0 ? CallWithFrame(test.state) : nullptr;
        ViewCommandContext context;
        context.tab = test.tab;
        context.analyzerRunning = test.running;
        context.replaying = test.replaying;
        context.selected = call.get();
        EXPECT_EQ(IsViewCommandEnabled(kCmdCaptureCall, context), test.capture);
        EXPECT_EQ(IsViewCommandEnabled(kCmdRecordCall, context), test.record);
        EXPECT_EQ(IsViewCommandEnabled(kCmdUnlockCall, context), test.unlock);
        EXPECT_TRUE(IsViewCommandEnabled(kCmdWatches, context));
        EXPECT_TRUE(IsViewCommandEnabled(kCmdCallFilters, context));
    }
}

TEST(ViewCommandRulesTest, ACallWithoutFramesHasNoCaptureToWrite) {
    auto call = std::make_shared<CSipCall>();
    call->SetState(STATE_COMPLETED);
    ViewCommandContext context;
    context.tab = 2;
    context.selected = call.get();
    EXPECT_FALSE(IsViewCommandEnabled(kCmdCaptureCall, context));
    EXPECT_EQ(IsListCommandEnabled(kCmdCaptureCall, RowObject::Of<CVoIPCall>(call)), false);
    // Trace, delete and clear keep the state their menu gives them.
    EXPECT_EQ(IsListCommandEnabled(kCmdTraceCall, RowObject::Of<CVoIPCall>(call)), std::nullopt);
    EXPECT_EQ(IsListCommandEnabled(kCmdDeleteCall, RowObject::Of<CVoIPCall>(call)), std::nullopt);
}

} // namespace
