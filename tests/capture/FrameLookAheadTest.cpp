#include "capture/FrameLookAhead.h"

#include "capture/FlowKey.h"
#include "core/Queued_Object.h"
#include "tests/capture/FrameBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using testkit::Bytes;
using testkit::EthernetFrame;
using testkit::Ipv4Datagram;
using testkit::ToBytes;
using testkit::UdpDatagram;

std::unique_ptr<CQueued_Object> Queued(const Bytes& bytes) {
    return std::make_unique<CQueued_Object>(bytes, CClock_Time(), CQueued_Object::kImported);
}

uint32_t HintOf(const FlowKey& key) {
    return static_cast<uint32_t>(FlowKeyHash{}(key));
}

const Bytes kRtp = EthernetFrame(Ipv4Datagram(17, {10, 0, 0, 1}, {10, 0, 0, 2},
                                              UdpDatagram(20000, 30000, testkit::RtpPacket(0, 7))));
const FlowKey kRtpKey{0x0A000001, 0x0A000002, 20000, 30000, 17};

TEST(FrameLookAheadTest, NotesTheHashOfTheFlowKeyTheIPLayerFinds) {
    auto frame = Queued(kRtp);
    EXPECT_FALSE(frame->HasFlowHint());
    LookAheadFrame(*frame);
    ASSERT_TRUE(frame->HasFlowHint());
    EXPECT_EQ(frame->GetFlowHint(), HintOf(kRtpKey));

    // Behind a VLAN tag and as bare IPv4 the same datagram names the same flow.
    Bytes tagged(kRtp.begin(), kRtp.begin() + 12);
    tagged.insert(tagged.end(), {0x81, 0x00, 0x00, 0x05});
    tagged.insert(tagged.end(), kRtp.begin() + 12, kRtp.end());
    const Bytes bare(kRtp.begin() + 14, kRtp.end());
    std::vector<std::unique_ptr<CQueued_Object>> batch;
    batch.push_back(Queued(tagged));
    batch.push_back(Queued(bare));
    LookAheadFrames(batch);
    for (const auto& queued : batch) {
        ASSERT_TRUE(queued->HasFlowHint());
        EXPECT_EQ(queued->GetFlowHint(), HintOf(kRtpKey));
    }
}

TEST(FrameLookAheadTest, LeavesFramesWithoutAnIPv4HeaderAlone) {
    Bytes arp(60, 0);
    arp[12] = 0x08;
    arp[13] = 0x06;
    const Bytes tooShort(kRtp.begin(), kRtp.begin() + 19);
    Bytes cutHeader(kRtp.begin(), kRtp.begin() + 30); // the link header and 16 bytes of IPv4
    for (const Bytes& bytes : {arp, tooShort, cutHeader}) {
        auto frame = Queued(bytes);
        LookAheadFrame(*frame);
        EXPECT_FALSE(frame->HasFlowHint()) << bytes.size();
    }
    CQueued_Object empty;
    LookAheadFrame(empty);
    EXPECT_FALSE(empty.HasFlowHint());
}

TEST(FrameLookAheadTest, OffLeavesEveryFrameAsCaptured) {
    EnableFrameLookAhead(false);
    auto frame = Queued(kRtp);
    LookAheadFrame(*frame);
    std::vector<std::unique_ptr<CQueued_Object>> batch;
    batch.push_back(Queued(kRtp));
    LookAheadFrames(batch);
    EnableFrameLookAhead(true);
    EXPECT_FALSE(frame->HasFlowHint());
    EXPECT_FALSE(batch[0]->HasFlowHint());
}

} // namespace
