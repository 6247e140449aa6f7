#include "platform/StrFormat.h"

#include <gtest/gtest.h>

TEST(StrFormat, FixedWidthFieldsComeOutByteForByte) {
    EXPECT_EQ(StrFormat("%-24.24s|", "03/07/2012 14:05:09:042"), "03/07/2012 14:05:09:042 |");
    EXPECT_EQ(StrFormat("%-3.3s|", "-->long"), "-->|");
    EXPECT_EQ(StrFormat("%05d:%s", 42, "x"), "00042:x");
}

TEST(StrFormat, LongResultsAreNotCut) {
    std::string big(5000, 'a');
    std::string out = StrFormat("[%s]", big.c_str());
    ASSERT_EQ(out.size(), 5002u);
    EXPECT_EQ(out.substr(0, 2), "[a");
    EXPECT_EQ(out.back(), ']');
}

TEST(StrFormat, AppendKeepsWhatWasThere) {
    std::string out = "head ";
    StrAppendFormat(out, "%d-%s", 7, std::string(300, 'z').c_str());
    EXPECT_EQ(out.size(), 5u + 2u + 300u);
    EXPECT_EQ(out.substr(0, 7), "head 7-");
}
