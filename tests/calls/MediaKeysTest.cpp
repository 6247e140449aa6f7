#include "calls/AddressList.h"
#include "calls/VoIPCall.h"
#include "core/Statistics.h"
#include "tests/calls/CallsFixture.h"

#include <gtest/gtest.h>

namespace {

using testkit::CallsTest;

class MediaKeysTest : public CallsTest {
protected:
    void SetUp() override {
        CallsTest::SetUp();
        g_AudioChannelsRtcp = 0;
        g_VideoChannelsRtcp = 0;
        pcmu.SetAt(0, 0);
    }
    CPayloadMap pcmu;
};

TEST_F(MediaKeysTest, AnRtpKeyMovesToTheNewestCall) {
    auto first = MakeCall();
    auto second = MakeCall();
    first->AddRTPMediaKey("10.0.0.5", 16384, MEDIA_SOURCE_AUDIO, pcmu);
    EXPECT_EQ(RTPAddressList().FindByAddress("10.0.0.5", 16384), first);
    second->AddRTPMediaKey("10.0.0.5", 16384, MEDIA_DEST_AUDIO, pcmu);
    EXPECT_EQ(RTPAddressList().FindByAddress("10.0.0.5", 16384), second);

    // The first call keeps its own description of what it announced.
    auto kept = first->FindRTPDescriptor("10.0.0.5", 16384);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetMediaType(), MEDIA_SOURCE_AUDIO);

    // Its end does not take the key from the call that holds it now.
    first->RemoveRTPMediaKeys();
    EXPECT_EQ(first->GetRTPKeyCount(), 0u);
    EXPECT_EQ(RTPAddressList().FindByAddress("10.0.0.5", 16384), second);
    // A descriptor handed out earlier stays valid.
    EXPECT_EQ(kept->GetMediaType(), MEDIA_SOURCE_AUDIO);

    second->RemoveRTPMediaKeys();
    EXPECT_EQ(RTPAddressList().FindByAddress("10.0.0.5", 16384), nullptr);
    EXPECT_EQ(RTPAddressList().GetCount(), 0u);
}

TEST_F(MediaKeysTest, AnRtcpKeyStaysWithTheFirstCall) {
    auto first = MakeCall();
    auto second = MakeCall();
    first->AddRTCPMediaKey("10.0.0.5", 16385, MEDIA_SOURCE_AUDIO, pcmu);
    second->AddRTCPMediaKey("10.0.0.5", 16385, MEDIA_SOURCE_AUDIO, pcmu);
    EXPECT_EQ(RTCPAddressList().FindByAddress("10.0.0.5", 16385), first);
    EXPECT_NE(first->FindRTCPDescriptor("10.0.0.5", 16385), nullptr);
    EXPECT_EQ(second->FindRTCPDescriptor("10.0.0.5", 16385), nullptr);
    EXPECT_EQ(g_AudioChannelsRtcp.load(), 1);

    // The refused call's end leaves the first call's key alone.
    second->RemoveRTCPMediaKeys();
    EXPECT_EQ(RTCPAddressList().FindByAddress("10.0.0.5", 16385), first);
    EXPECT_EQ(g_AudioChannelsRtcp.load(), 1);
}

TEST_F(MediaKeysTest, RtcpChannelCountsFollowTheKeysAndNeverGoNegative) {
    const struct {
        int type;
        int64_t audio, video;
    } cases[] = {{MEDIA_SOURCE_AUDIO, 1, 0}, {MEDIA_DEST_AUDIO, 1, 0},  {MEDIA_SOURCE_VIDEO, 0, 1},
                 {MEDIA_DEST_VIDEO, 0, 1},   {MEDIA_SOURCE_DATA, 0, 0}, {MEDIA_DEST_OTHER, 0, 0}};
    for (const auto& test : cases) {
        auto call = MakeCall();
        call->AddRTCPMediaKey("10.0.0.7", 5001, test.type, pcmu);
        EXPECT_EQ(g_AudioChannelsRtcp.load(), test.audio) << test.type;
        EXPECT_EQ(g_VideoChannelsRtcp.load(), test.video) << test.type;
        call->RemoveRTCPMediaKeys();
        EXPECT_EQ(g_AudioChannelsRtcp.load(), 0);
        EXPECT_EQ(g_VideoChannelsRtcp.load(), 0);
    }
    auto call = MakeCall();
    call->AddRTCPMediaKey("10.0.0.7", 5001, MEDIA_SOURCE_AUDIO, pcmu);
    g_AudioChannelsRtcp = 0; // a statistics reset in between
    call->RemoveRTCPMediaKeys();
    EXPECT_EQ(g_AudioChannelsRtcp.load(), 0);
}

TEST_F(MediaKeysTest, DescriptorsCopyThePayloadsOrStandInForNone) {
    auto call = MakeCall();
    CPayloadMap payloads;
    payloads.SetAt(8, 8);
    payloads.SetAt(101, 255);
    call->AddRTPMediaKey("10.0.0.5", 20000, MEDIA_SOURCE_AUDIO, payloads);
    call->AddRTPMediaKey("10.0.0.5", 20002, MEDIA_SOURCE_VIDEO, CPayloadMap());
    payloads.SetAt(0, 0);

    int32_t codec = 0;
    const auto audio = call->FindRTPDescriptor("10.0.0.5", 20000);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->GetPayloadMap().GetCount(), 2u);
    EXPECT_TRUE(audio->GetPayloadMap().Lookup(101, codec));
    EXPECT_EQ(codec, 255);
    const auto video = call->FindRTPDescriptor("10.0.0.5", 20002);
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->GetPayloadMap().Lookup(-1, codec));
    EXPECT_EQ(codec, -1);
    EXPECT_EQ(call->FindRTPDescriptor("10.0.0.5", 20004), nullptr);
    EXPECT_EQ(call->FindRTCPDescriptor("10.0.0.5", 20000), nullptr);
    EXPECT_EQ(call->GetMediaKeyEntries(), 2u);
    call->RemoveRTPMediaKeys();
}

TEST_F(MediaKeysTest, BadKeysAndFinishedCallsChangeNothing) {
    auto call = MakeCall();
    call->AddRTPMediaKey("", 4000, MEDIA_SOURCE_AUDIO, pcmu);
    call->AddRTCPMediaKey("", 4001, MEDIA_SOURCE_AUDIO, pcmu);
    EXPECT_EQ(call->GetRTPKeyCount() + call->GetRTCPKeyCount(), 0u);
    EXPECT_EQ(log.Occurrences("without an address ignored"), 2);
    // A refused key enters neither map, so listings have nothing new to read.
    EXPECT_EQ(call->GetMediaKeyEntries(), 0u);

    testkit::ProtocolCall unshared(PROTOCOL_SIP);
    unshared.AddRTPMediaKey("10.0.0.5", 4000, MEDIA_SOURCE_AUDIO, pcmu);
    EXPECT_EQ(unshared.GetRTPKeyCount(), 0u);
    EXPECT_EQ(RTPAddressList().GetCount(), 0u);

    // Late signalling of an ended call cannot revive media matching for it.
    call->Complete();
    call->AddRTPMediaKey("10.0.0.5", 4000, MEDIA_SOURCE_AUDIO, pcmu);
    EXPECT_EQ(call->GetRTPKeyCount(), 0u);
    EXPECT_EQ(call->GetMediaKeyEntries(), 0u);
    EXPECT_EQ(RTPAddressList().GetCount(), 0u);
}

TEST_F(MediaKeysTest, EndingTheCallTakesEveryKeyBack) {
    auto call = MakeCall();
    call->AddRTPMediaKey("10.0.0.5", 4000, MEDIA_SOURCE_AUDIO, pcmu);
    call->AddRTPMediaKey("10.0.0.6", 4000, MEDIA_DEST_AUDIO, pcmu);
    call->AddRTCPMediaKey("10.0.0.5", 4001, MEDIA_SOURCE_AUDIO, pcmu);
    std::weak_ptr<CVoIPCall> watched = call;
    call->UpdateQualityMetrics(0);
    EXPECT_TRUE(call->IsComplete());
    EXPECT_EQ(RTPAddressList().GetCount(), 0u);
    EXPECT_EQ(RTCPAddressList().GetCount(), 0u);
    // The lists no longer hold the call.
    call.reset();
    EXPECT_TRUE(watched.expired());
}

} // namespace
