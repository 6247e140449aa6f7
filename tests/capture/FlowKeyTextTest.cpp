#include "capture/APO.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

struct KeyCase {
    std::string source;
    int sourcePort;
    std::string dest;
    int destPort;
    int protocol;
};

// A flow's key text is what "%s:%d::%s:%d::%d" prints, for any address and number.
TEST(FlowKeyTextTest, KeysReadAsTheirFormat) {
    const KeyCase cases[] = {
        {"10.0.0.1", 5060, "10.0.0.2", 5060, 17},
        {"2001:db8::1", 0, "::1", 65535, 6},
        {"", -1, "", INT_MIN, INT_MAX},
        {std::string("10.0.0.1\0x", 10), 7, std::string(300, 'a'), 8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " " + std::to_string(c.sourcePort));
        char printed[512];
        std::snprintf(printed, sizeof printed, "%s:%d::%s:%d::%d", c.source.c_str(), c.sourcePort,
                      c.dest.c_str(), c.destPort, c.protocol);
        EXPECT_EQ(CAPO::MakeKey(c.source, c.sourcePort, c.dest, c.destPort, c.protocol), printed);
    }
}

} // namespace
