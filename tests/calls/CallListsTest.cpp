#include "calls/H323CallList.h"
#include "calls/SipCallList.h"
#include "calls/VoIPCall.h"
#include "tests/calls/CallsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

namespace {

using testkit::CallsTest;

using SipCallListTest = CallsTest;

TEST_F(SipCallListTest, ADuplicateCallIdIsRefused) {
    // A Call-ID that fits the table's slot and one that lives beside it.
    for (const std::string callId :
         {"a84b4c76e66710@pc33.example.com",
          "3848276298220188511-1409767431-8843@pbx-cluster-east.carrier.example.net"}) {
        SCOPED_TRACE(callId);
        CSipCallList list;
        auto first = MakeCall(PROTOCOL_SIP, callId);
        auto second = MakeCall(PROTOCOL_SIP, callId);
        EXPECT_NE(list.Add(first), 0);
        EXPECT_EQ(list.Add(second), 0);
        // The call found shares the listed call's ownership.
        const auto found = list.Find(callId);
        EXPECT_EQ(found, first);
        EXPECT_EQ(found.use_count(), first.use_count());

        // The refused call's end leaves the listed one in place.
        EXPECT_NE(list.Remove(second.get()), 0);
        EXPECT_EQ(list.Find(callId), first);
        EXPECT_NE(list.Remove(first.get()), 0);
        EXPECT_EQ(list.Find(callId), nullptr);
        EXPECT_EQ(list.GetCount(), 0u);
    }
}

TEST_F(SipCallListTest, NullAndEmptyCallsAreRefused) {
    CSipCallList list;
    EXPECT_EQ(list.Add(nullptr), 0);
    EXPECT_EQ(list.Remove(nullptr), 0);
    EXPECT_EQ(log.Occurrences("SipCallList: Error on add - NULL call "), 1);
    EXPECT_EQ(log.Occurrences("SipCallList: Error on remove - NULL call "), 1);
    EXPECT_EQ(list.Add(MakeCall(PROTOCOL_SIP, "")), 0);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.Find("missing"), nullptr);
}

using H323CallListTest = CallsTest;

TEST_F(H323CallListTest, APairAddedOneWayIsFoundTheOtherWay) {
    CH323CallList list;
    auto call = MakeCall(PROTOCOL_H323);
    EXPECT_EQ(list.AddByAddresses(call, "10.0.0.1", 1720, "10.0.0.2", 3000), 1);
    EXPECT_EQ(list.Find("10.0.0.2", 3000, "10.0.0.1", 1720), call);
    EXPECT_EQ(list.Find("10.0.0.1", 1720, "10.0.0.2", 3000), call);
    EXPECT_EQ(list.Find("10.0.0.1", 1720, "10.0.0.3", 3000), nullptr);
    EXPECT_EQ(list.GetKeys(call.get()), (std::deque<std::string>{"10.0.0.2:3000::10.0.0.1:1720",
                                                                 "10.0.0.1:1720::10.0.0.2:3000"}));
}

TEST_F(H323CallListTest, AHalfKeyIsPromotedToThePairKeys) {
    CH323CallList list;
    auto call = MakeCall(PROTOCOL_H323);
    ASSERT_EQ(list.Add(call, "10.0.0.1:1720"), 1);
    EXPECT_EQ(list.Add(MakeCall(PROTOCOL_H323), "10.0.0.1:1720"), 0);
    EXPECT_EQ(list.Find("10.0.0.1", 1720, "10.0.0.2", 3000), call);
    EXPECT_EQ(list.FindByKey("10.0.0.1:1720"), nullptr);
    EXPECT_EQ(list.FindByKey("10.0.0.1:1720::10.0.0.2:3000"), call);
    EXPECT_EQ(list.FindByKey("10.0.0.2:3000::10.0.0.1:1720"), call);
    const auto keys = list.GetKeys(call.get());
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "10.0.0.1:1720"), 0);
    EXPECT_EQ(keys.size(), 2u);

    // The destination half works the same way.
    auto other = MakeCall(PROTOCOL_H323);
    list.Add(other, "10.0.0.9:1720");
    EXPECT_EQ(list.Find("10.0.0.8", 4000, "10.0.0.9", 1720), other);
    EXPECT_EQ(list.FindByKey("10.0.0.9:1720::10.0.0.8:4000"), other);
}

TEST_F(H323CallListTest, CallReferencesAreSigned16BitInKeys) {
    CH323CallList list;
    auto call = MakeCall(PROTOCOL_H323);
    list.AddWithCallRef(call, "10.0.0.1", 1720, "10.0.0.2", 3000, 65535);
    EXPECT_EQ(list.FindByKey("10.0.0.1:1720::10.0.0.2:3000--1"), call);
    EXPECT_EQ(list.FindWithCallRef("10.0.0.2", 3000, "10.0.0.1", 1720, 65535), call);
    EXPECT_EQ(list.FindWithCallRef("10.0.0.2", 3000, "10.0.0.1", 1720, 5), nullptr);

    auto half = MakeCall(PROTOCOL_H323);
    list.Add(half, "10.0.0.5:1720-32768");
    EXPECT_EQ(list.FindByKey("10.0.0.5:1720--32768"), nullptr);
    list.Add(half, KeyBuffer::AddressWithCallRef("10.0.0.5", 1720, 32768).View());
    EXPECT_EQ(list.FindByKey("10.0.0.5:1720--32768"), half);
    EXPECT_EQ(list.FindWithCallRef("10.0.0.5", 1720, "10.0.0.6", 2000, 32768), half);
    EXPECT_EQ(list.FindByKey("10.0.0.6:2000::10.0.0.5:1720--32768"), half);
}

TEST_F(H323CallListTest, RemoveTakesEveryKeyTheCallWasGiven) {
    CH323CallList list;
    auto call = MakeCall(PROTOCOL_H323);
    auto other = MakeCall(PROTOCOL_H323);
    list.Add(call, "10.0.0.1:1720");
    list.Find("10.0.0.1", 1720, "10.0.0.2", 3000);
    list.Add(call, "7::0123456789ABCDEF0123456789ABCDEF");
    list.AddByAddresses(other, "10.0.0.3", 1720, "10.0.0.4", 3000);
    EXPECT_EQ(list.GetCount(), 5u);
    EXPECT_EQ(list.Remove(call.get()), 1);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.FindByKey("7::0123456789ABCDEF0123456789ABCDEF"), nullptr);
    EXPECT_EQ(list.Find("10.0.0.2", 3000, "10.0.0.1", 1720), nullptr);
    EXPECT_EQ(list.GetKeys(call.get()).size(), 0u);
    EXPECT_EQ(list.Find("10.0.0.4", 3000, "10.0.0.3", 1720), other);
}

TEST_F(H323CallListTest, ANewerCallTakesOverTheAddressPair) {
    CH323CallList list;
    auto older = MakeCall(PROTOCOL_H323);
    auto newer = MakeCall(PROTOCOL_H323);
    list.AddByAddresses(older, "10.0.0.5", 1719, "10.0.0.1", 1719);
    list.Add(older, "16::11111111111111111111111111111111");
    EXPECT_EQ(list.TakeOverAddresses(newer, "10.0.0.1", 1719, "10.0.0.5", 1719), 1);
    EXPECT_EQ(list.Find("10.0.0.5", 1719, "10.0.0.1", 1719), newer);
    EXPECT_EQ(list.Find("10.0.0.1", 1719, "10.0.0.5", 1719), newer);
    // The older call keeps its other keys, and leaving takes none of the newer call's.
    EXPECT_EQ(list.GetKeys(older.get()).size(), 1u);
    EXPECT_EQ(list.FindByKey("16::11111111111111111111111111111111"), older);
    EXPECT_EQ(list.Remove(older.get()), 1);
    EXPECT_EQ(list.Find("10.0.0.5", 1719, "10.0.0.1", 1719), newer);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.TakeOverAddresses(nullptr, "10.0.0.1", 1719, "10.0.0.5", 1719), 0);
}

TEST_F(H323CallListTest, NullCallsAndForgottenKeys) {
    CH323CallList list;
    EXPECT_EQ(list.Add(nullptr, "10.0.0.1:1720"), 0);
    EXPECT_EQ(list.Remove(nullptr), 0);
    EXPECT_EQ(log.Occurrences("H323CallList: Error on add - NULL Call"), 1);
    EXPECT_EQ(log.Occurrences("H323CallList: Error on remove - NULL Call"), 1);
    auto call = MakeCall(PROTOCOL_H323);
    EXPECT_EQ(list.Add(call, ""), 0);
    EXPECT_EQ(log.Occurrences("H323CallList: Empty key not added"), 1);
    list.Add(call, "10.0.0.1:1720");
    EXPECT_EQ(list.RemoveKeyFromCall(call.get(), "10.0.0.1:1720"), 1);
    EXPECT_EQ(list.RemoveKeyFromCall(call.get(), "10.0.0.1:1720"), 0);
    // The map still answers the forgotten key.
    EXPECT_EQ(list.FindByKey("10.0.0.1:1720"), call);
}

} // namespace
