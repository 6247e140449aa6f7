#include "sip/SipEndedDialogs.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(SipEndedDialogsTest, ADialogEndedAgainKeepsItsNewerEndUntilThatOneGoes) {
    CSipEndedDialogs dialogs;
    int cseq = 0;
    // Ended again later: the newer end holds after the older one is forgotten.
    dialogs.Add(std::string("again@host"), 1, 0);
    dialogs.Add(std::string("again@host"), 2, 20 * kSecond);
    dialogs.Add("other@host", 1, 40 * kSecond);
    EXPECT_TRUE(dialogs.EndedBefore("again@host", 45 * kSecond, cseq));
    EXPECT_EQ(cseq, 2);
    dialogs.Add("other@host", 1, 60 * kSecond);
    EXPECT_FALSE(dialogs.EndedBefore("again@host", 45 * kSecond, cseq));
    EXPECT_EQ(dialogs.GetCount(), 1u);

    // Ended twice at one time and pushed out by the limit: the first record to go takes the
    // dialog with it, and the second finds nothing left to forget.
    dialogs.Clear();
    dialogs.Add("twice@host", 1, 50 * kSecond);
    dialogs.Add("twice@host", 3, 50 * kSecond);
    for (size_t i = 0; i + 2 < CSipEndedDialogs::kMaxEntries; ++i)
        dialogs.Add("call-" + std::to_string(i), 1, 50 * kSecond);
    EXPECT_TRUE(dialogs.EndedBefore("twice@host", 50 * kSecond, cseq));
    EXPECT_EQ(cseq, 3);
    dialogs.Add("last@host", 1, 50 * kSecond);
    EXPECT_FALSE(dialogs.EndedBefore("twice@host", 50 * kSecond, cseq));
    dialogs.Add("after@host", 1, 50 * kSecond);
    EXPECT_EQ(dialogs.GetCount(), CSipEndedDialogs::kMaxEntries);
    EXPECT_TRUE(dialogs.EndedBefore("after@host", 50 * kSecond, cseq));
}

} // namespace
