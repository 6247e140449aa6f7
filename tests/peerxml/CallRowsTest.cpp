// The database rows of a call, built where the roll-up stores them: a call that a timer ends has
// no end stamp, yet its rows carry the end its report rows show.
#include "peerxml/CallRows.h"
#include "calls/QualityRollup.h"
#include "calls/SipCall.h"
#include "core/Configuration.h"
#include "core/TextHelpers.h"
#include "peerxml/CallSummaryElements.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

namespace {

// Builds the rows of each call at the database step, as the database sink does.
class RowsAtDatabaseStep : public CCallRollupSink {
public:
    void WriteToDatabase(CVoIPCall& call) override { rows = BuildCallRows(call); }
    std::unique_ptr<CCallSummaryElement> rows;
};

std::string LocalText(int64_t seconds) {
    return FormatLocalTime(seconds, "%Y-%m-%d %H:%M:%S");
}

TEST(CallRowsTest, ACallEndedByATimerKeepsItsEnd) {
    Configuration.SetReplayMode(false);
    Configuration.SetDatabaseEnabled(true);
    auto sink = std::make_shared<RowsAtDatabaseStep>();
    ClearCallRollupSinks();
    AddCallRollupSink(sink);

    CClock_Time start;
    start.SetTime(int64_t{1700000000} * 1000000 + 250000);
    auto call = std::make_shared<CSipCall>(start);
    call->SetStartTime(start);
    // The idle timer's end: no message, so no end stamp, and the end is the time it fired.
    call->CallFailed(18, "Call Idle Timeout", CClock_Time());

    ClearCallRollupSinks();
    Configuration.SetDatabaseEnabled(false);
    ASSERT_TRUE(sink->rows);
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_END).GetTime(), 0);
    ASSERT_NE(call->GetEndTime(), 0);
    EXPECT_EQ(sink->rows->start, LocalText(1700000000));
    EXPECT_EQ(sink->rows->end, LocalText(call->GetEndTime()));
}

} // namespace
