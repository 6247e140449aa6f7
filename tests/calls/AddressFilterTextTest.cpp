// The forms of an address filter entry: what the address entry dialog refuses, with which text,
// and what an address filters file may hold.
#include "calls/AddressFilterText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AddressFilterTextTest, TypedEntriesAreAcceptedOrRefusedWithTheirText) {
    const std::string address = "Invalid IP Address";
    const std::string range = "Invalid IP Address Range";
    const std::string segment = "Invalid IP Address or Network Segment";
    struct Case {
        const char* typed;
        std::string refusal; // "" accepted
    } cases[] = {
        {"192.168.10.1", ""},
        {"192.168", ""},
        {"192.168.10", ""},
        {"10", ""},
        {"255.255.255.255", ""},
        {"192.168.10.10 - 20", ""},
        {"192.168.10.10-20", ""},
        {"192.168.10.10-10", ""},
        {"192.168.10.10-255", ""},
        {"192.168.1.0/24", ""},
        {"192.168/16", ""},
        {"10.0.0.0/8", ""},
        {"10.1.2.3/32", ""},
        {" 10.1.2.3 ", ""},
        {"192.168.10.10-9", range},
        {"192.168.10.10-256", range},
        {"192.168.10.10-", range},
        {"192.168.10.10-x", range},
        {"192.168.10.10-1000", range},
        {"192.168.10.10-20-30", range},
        {"192.168.10.10-20) or (tcp", range},
        {"192.168.10-20", address},
        {"127.0.0.1-5", address},
        {"0.0.0.0-9", address},
        {"255.255.255.255-255", address},
        {"192.168.1.1000-5", address},
        {"-5", address},
        {"192.168.", segment},
        {".192.168", segment},
        {"192..168", segment},
        {"192.168.1.10/24", segment},
        {"192.168.1.0/33", segment},
        {"192.168.1.0/", segment},
        {"192.168.1.0/24/8", segment},
        {"256.1.1.1", segment},
        {"1.2.3.4.5", segment},
        {"0.0.0.0", segment},
        {"127.0.0.1", segment},
        {"0010.1", segment},
        {"", segment},
        {"   ", segment},
        {"host", segment},
        {"10.0.0.1 or tcp", segment},
        {"10.0.0.1) or (tcp port 22", segment},
        {"10.0.0.1\r\n", segment},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddressFilterRefusal(c.typed), c.refusal) << "'" << c.typed << "'";
        // What the dialog accepts is stored without blanks, and the file takes it back.
        EXPECT_EQ(IsAddressFilterText(AddressFilterTextWithoutBlanks(c.typed)), c.refusal.empty())
            << c.typed;
    }
}

TEST(AddressFilterTextTest, StoredTextsHoldNoBlanks) {
    EXPECT_EQ(AddressFilterTextWithoutBlanks(" 192.168.10.10 -\t20 "), "192.168.10.10-20");
    EXPECT_TRUE(IsAddressFilterText("192.168.10.10-20"));
    EXPECT_FALSE(IsAddressFilterText("192.168.10.10 - 20"));
    EXPECT_FALSE(IsAddressFilterText(" 10.0.0.1"));
}

} // namespace
