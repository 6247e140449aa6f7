// The conversions used with peer data: capture modes and peer modes, and the value after the
// decimal point of a text.
#include "peer/PeerConversions.h"

#include "peer/PeerTexts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(PeerConversionsTest, CaptureModesAndPeerModesConvertBothWays) {
    struct Case {
        int capture;
        int peer;
    };
    const std::vector<Case> cases = {{1, PEER_MODE_ANALYZE_NETWORK},
                                     {2, PEER_MODE_ANALYZE_AND_RECORD},
                                     {3, PEER_MODE_RECORD_ONLY},
                                     {5, PEER_MODE_AGGREGATOR}};
    for (const Case& c : cases) {
        EXPECT_EQ(CaptureModeToPeerMode(c.capture), c.peer) << c.capture;
        EXPECT_EQ(PeerModeToCaptureMode(c.peer), c.capture) << c.peer;
    }
    for (const int other : {0, 4, 6, -1, 999})
        EXPECT_EQ(CaptureModeToPeerMode(other), PEER_MODE_UNDEFINED) << other;
    for (const int other : {0, 7, 12, 999, -8})
        EXPECT_EQ(PeerModeToCaptureMode(other), 0) << other;
}

TEST(PeerConversionsTest, FractionAfterPointReadsTheNumberAfterTheFirstPoint) {
    struct Case {
        const char* text;
        int64_t fraction;
        int64_t thousandths;
        int32_t millionths;
    };
    const std::vector<Case> cases = {
        {"12.345678", 345678, 345, 0},
        {"5.1234567", 1234567, 1234, 1},
        {"1.2.3", 2, 0, 0},
        {"0.999999999", 999999999, 999999, 999},
        {".5", 5, 0, 0},
        {"3. 42x", 42, 0, 0},
        {"3.-2500", -2500, -2, 0},
        {"3.+7000", 7000, 7, 0},
        {"7.", 0, 0, 0},
        {"7.abc", 0, 0, 0},
        {"no point", 0, 0, 0},
        {"", 0, 0, 0},
        {nullptr, 0, 0, 0},
        // Past 32 bits the number stays at the limit.
        {"1.99999999999999", 2147483647, 2147483, 2147},
        {"1.-99999999999999", -2147483648LL, -2147483, -2147},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        EXPECT_EQ(FractionAfterPoint(c.text), c.fraction);
        EXPECT_EQ(FractionAfterPointDiv1000(c.text), c.thousandths);
        EXPECT_EQ(FractionAfterPointDiv1000000(c.text), c.millionths);
    }
}

} // namespace
