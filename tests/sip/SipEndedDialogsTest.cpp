#include "sip/SipEndedDialogs.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kSecond = 1000000;

TEST(SipEndedDialogsTest, HoldsADialogFromItsEndForAsLongAsItsTransactionsLinger) {
    CSipEndedDialogs dialogs;
    dialogs.Add("a@host", 3, 100 * kSecond);
    int cseq = 0;
    struct Case {
        int64_t time;
        bool held;
    };
    // Before the end (the same capture replayed again), at it, within 32 s, past 32 s.
    for (const Case& c : {Case{99 * kSecond, false}, Case{100 * kSecond, true},
                          Case{132 * kSecond, true}, Case{132 * kSecond + 1, false}}) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(dialogs.EndedBefore("a@host", c.time, cseq), c.held);
    }
    EXPECT_TRUE(dialogs.EndedBefore("a@host", 101 * kSecond, cseq));
    EXPECT_EQ(cseq, 3);
    EXPECT_FALSE(dialogs.EndedBefore("b@host", 101 * kSecond, cseq));
}

TEST(SipEndedDialogsTest, ForgetsOldDialogsAndNeverGrowsPastItsLimit) {
    CSipEndedDialogs dialogs;
    dialogs.Add("old@host", 1, 0);
    dialogs.Add("new@host", 1, 40 * kSecond);
    EXPECT_EQ(dialogs.GetCount(), 1u);
    for (size_t i = 0; i < CSipEndedDialogs::kMaxEntries + 10; ++i)
        dialogs.Add("call-" + std::to_string(i), 1, 41 * kSecond);
    EXPECT_EQ(dialogs.GetCount(), CSipEndedDialogs::kMaxEntries);
    dialogs.Clear();
    EXPECT_EQ(dialogs.GetCount(), 0u);
}

} // namespace
