#include "calls/MediaKeys.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

// The keys are the texts printf writes for their formats, cut where the buffer ends.
std::string Printed(const char* format, auto... values) {
    char text[KeyBuffer::kSize];
    const int written = std::snprintf(text, sizeof text, format, values...);
    return std::string(text, std::min<size_t>(static_cast<size_t>(written), sizeof text - 1));
}

struct AddressCase {
    std::string address;
    int port;
};

TEST(KeyBufferTest, AddressAndPairKeysReadAsTheirFormats) {
    const std::string longAddress(250, 'a');
    const std::string withZero("10.0.0.1\0tail", 13);
    const AddressCase cases[] = {{"10.0.0.1", 5060},  {"::1", 0},
                                 {"fe80::1", 65535},  {"", 7},
                                 {"h", -1},           {"x", INT_MIN},
                                 {"y", INT_MAX},      {withZero, 12},
                                 {longAddress, 4000}, {longAddress.substr(0, 185), 123456}};
    for (const auto& [address, port] : cases) {
        SCOPED_TRACE(address.substr(0, 20) + " " + std::to_string(port));
        EXPECT_EQ(KeyBuffer::Address(address, port).View(),
                  Printed("%s:%d", address.c_str(), port));
        EXPECT_EQ(KeyBuffer::Pair(address, port, "10.0.0.9", 16384).View(),
                  Printed("%s:%d::%s:%d", address.c_str(), port, "10.0.0.9", 16384));
        EXPECT_EQ(KeyBuffer::Pair("10.0.0.9", 16384, address, port).View(),
                  Printed("%s:%d::%s:%d", "10.0.0.9", 16384, address.c_str(), port));
    }
}

TEST(KeyBufferTest, CallReferencesAreSignedSixteenBitNumbers) {
    const std::string longAddress(186, 'b');
    for (int reference : {0, 1, 32767, 32768, 65535, 70000, -5}) {
        SCOPED_TRACE(reference);
        const int shown = static_cast<int16_t>(reference);
        EXPECT_EQ(KeyBuffer::AddressWithCallRef("10.0.0.5", 1720, reference).View(),
                  Printed("%s:%d-%d", "10.0.0.5", 1720, shown));
        EXPECT_EQ(KeyBuffer::PairWithCallRef("10.0.0.6", 2000, "10.0.0.5", 1720, reference).View(),
                  Printed("%s:%d::%s:%d-%d", "10.0.0.6", 2000, "10.0.0.5", 1720, shown));
        EXPECT_EQ(KeyBuffer::AddressWithCallRef(longAddress, 1720, reference).View(),
                  Printed("%s:%d-%d", longAddress.c_str(), 1720, shown));
    }
    EXPECT_EQ(KeyBuffer::AddressWithCallRef("10.0.0.5", 1720, 65535).View(), "10.0.0.5:1720--1");
}

} // namespace
