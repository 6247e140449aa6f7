#include "capture/Packet.h"

#include "capture/PacketParameters.h"
#include "capture/PacketRows.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

TEST(PacketTest, FreshPacketHasUnsetAdapterAndNoData) {
    CPacket packet;
    EXPECT_EQ(packet.GetAdapterIndex(), 88);
    EXPECT_EQ(packet.GetLength(), 0);
    EXPECT_EQ(packet.GetOffset(), 0);
    EXPECT_FALSE(packet.IsTruncated());
}

TEST(PacketTest, AdvanceMovesTheLayerWindowAndRefusesToPassTheEnd) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    CPacket packet(bytes, sizeof bytes);
    ASSERT_TRUE(packet.Advance(4));
    EXPECT_EQ(packet.GetLength(), 6);
    EXPECT_EQ(packet.GetData()[0], 5);
    EXPECT_FALSE(packet.Advance(7));
    EXPECT_EQ(packet.GetOffset(), 4);
    EXPECT_FALSE(packet.Advance(-5));
    ASSERT_TRUE(packet.Advance(6));
    // At the end the window is empty; the pointer is one past the last byte.
    EXPECT_EQ(packet.GetLength(), 0);
    EXPECT_EQ(packet.GetData(), packet.Bytes().data());
    EXPECT_TRUE(packet.Bytes().empty());
}

TEST(PacketTest, LimitCutsPaddingButNeverGrows) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    CPacket packet(bytes, sizeof bytes);
    packet.Advance(2);
    EXPECT_FALSE(packet.Limit(5));
    ASSERT_TRUE(packet.Limit(3));
    EXPECT_EQ(packet.GetLength(), 3);
    EXPECT_EQ(packet.GetData()[2], 5);
}

TEST(PacketTest, TimeAndAdapterAreKept) {
    CPacket packet;
    CClock_Time time;
    time.SetTime(int64_t{1234567});
    packet.SetCaptureTime(time);
    packet.SetAdapterIndex(-2);
    EXPECT_EQ(packet.GetCaptureTime().GetTime(), 1234567);
    EXPECT_EQ(packet.GetAdapterIndex(), -2);
}

TEST(PacketTest, CountsItsInstances) {
    const int64_t created = ReadCounter(InstanceCounter::PacketsCreated);
    const int64_t deleted = ReadCounter(InstanceCounter::PacketsDeleted);
    { CPacket packet; }
    EXPECT_EQ(ReadCounter(InstanceCounter::PacketsCreated), created + 1);
    EXPECT_EQ(ReadCounter(InstanceCounter::PacketsDeleted), deleted + 1);
}

TEST(PacketTest, BorrowedBytesCostNoShareAndACopyTakesItsOwn) {
    std::shared_ptr<uint8_t[]> made = std::make_shared<uint8_t[]>(20);
    for (uint8_t i = 0; i < 20; ++i)
        made[i] = i;
    const std::shared_ptr<const uint8_t[]> frame = std::move(made);
    std::optional<CPacket> copy;
    {
        CPacket packet;
        packet.BorrowData(frame, 14, 6);
        EXPECT_EQ(frame.use_count(), 1);
        EXPECT_EQ(&packet.Buffer(), &frame);
        EXPECT_EQ(packet.GetLength(), 6);
        EXPECT_EQ(packet.GetOffset(), 0);
        ASSERT_TRUE(packet.Advance(2));
        EXPECT_EQ(packet.GetData()[0], 16);
        // A row made of the bytes keeps them for itself.
        const std::span<const uint8_t> bytes = packet.RowSpanOf(3);
        const RowBytes row(packet.Buffer(), bytes.data(), bytes.size());
        EXPECT_EQ(frame.use_count(), 2);
        copy.emplace(packet);
        EXPECT_EQ(frame.use_count(), 3);
    }
    EXPECT_EQ(frame.use_count(), 2);
    EXPECT_NE(&copy->Buffer(), &frame);
    EXPECT_EQ(copy->Buffer().get(), frame.get());
    EXPECT_EQ(copy->GetLength(), 4);
    EXPECT_EQ(copy->GetData()[3], 19);
    // Bytes set later are the packet's own again.
    const uint8_t other[] = {7, 8};
    copy->SetData(other, sizeof other);
    EXPECT_EQ(frame.use_count(), 1);
    EXPECT_EQ(copy->Buffer()[0], 7);
}

TEST(PacketParametersTest, DefaultsSwitchTheReadersOn) {
    CPacketParameters parameters;
    for (int field : {1, 5, 8, 11, 14, 19, 21})
        EXPECT_TRUE(parameters.Reports(field)) << field;
    EXPECT_EQ(parameters.Get(2), 1);
    EXPECT_EQ(parameters.Get(3), 0);
    EXPECT_EQ(parameters.Get(31), 0);
    EXPECT_EQ(parameters.Get(40), 5);
    EXPECT_EQ(parameters.Get(41), 9999);
    EXPECT_EQ(parameters.Get(47), 5);
    EXPECT_EQ(parameters.Get(50), 0);
    EXPECT_EQ(parameters.Get(0), 0);
    EXPECT_EQ(parameters.Get(51), 0);
    parameters.Set(5, 0);
    EXPECT_FALSE(parameters.Reports(5));
    EXPECT_TRUE(parameters.Addresses().empty());
}

TEST(PacketRowsTest, WalkRemoveHeadAndOwnership) {
    EXPECT_EQ(CPacketRow().adapterNumber, 77);
    CPacketRows rows;
    EXPECT_FALSE(rows.First().has_value());
    for (int i = 0; i < 3; ++i) {
        auto row = std::make_unique<CPacketRow>();
        row->sequenceNumber = i;
        EXPECT_EQ(rows.Add(std::move(row)), i);
    }
    EXPECT_EQ(rows.Add(nullptr), -1);
    ASSERT_TRUE(rows.First().has_value());
    EXPECT_EQ(rows.Next()->sequenceNumber, 1);
    auto head = rows.RemoveHead();
    EXPECT_EQ(head->sequenceNumber, 0);
    // The walk goes on where it was.
    EXPECT_EQ(rows.Next()->sequenceNumber, 2);
    EXPECT_FALSE(rows.Next().has_value());
    // The detached head is the caller's: only the two rows left are deleted with the list's.
    const int64_t deleted = ReadCounter(InstanceCounter::PacketRowDeleted);
    rows.RemoveAll();
    EXPECT_TRUE(rows.IsEmpty());
    EXPECT_EQ(ReadCounter(InstanceCounter::PacketRowDeleted), deleted + 2);
}

} // namespace
