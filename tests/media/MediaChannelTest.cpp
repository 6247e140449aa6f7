#include "calls/VoIPCall.h"
#include "core/InstanceCounters.h"
#include "core/Statistics.h"
#include "media/AlarmThresholds.h"
#include "media/AudioQOS.h"
#include "media/CallMediaChannels.h"
#include "media/MediaRollupSink.h"
#include "media/RTCP_Media_Channel.h"
#include "media/RTP_Media_Channel.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

CClock_Time At(int64_t micros) {
    CClock_Time time;
    time.SetTime(micros);
    return time;
}

// What every datagram of a stream touches lies on three cache lines, from the source it compares
// to the last of its flags, and each series it feeds and its voice-quality object start a line
// of their own; lines counted as in the allocation std::make_shared makes, whose count before
// the channel (16 bytes) starts a line in the allocator's classes of channels.
TEST(MediaChannel, ADatagramsFieldsTakeThreeLinesAndEachSeriesStartsOne) {
    const auto audio = std::make_shared<CRTP_Audio_Media_Channel>();
    const auto* channel = reinterpret_cast<const char*>(audio.get());
    const auto at = [&](const void* field) {
        return static_cast<const char*>(field) - channel + 16;
    };
    EXPECT_EQ(at(&audio->sourceAddress) % 64, 0);
    EXPECT_EQ(at(&audio->g729Seen) / 64 - at(&audio->sourceAddress) / 64, 2);
    for (const void* start :
         {static_cast<const void*>(&audio->packetInterval),
          static_cast<const void*>(&audio->jitter), static_cast<const void*>(&audio->packetSize),
          static_cast<const void*>(&audio->burstPacketLoss),
          static_cast<const void*>(&audio->lostPacketPercent),
          static_cast<const void*>(&audio->bandwidth),
          static_cast<const void*>(&audio->voiceQuality)})
        EXPECT_EQ(at(start) % 64, 0) << at(start);
    EXPECT_EQ(std::make_shared<CRTP_Media_Channel>()->GetClass(), CRTP_Media_Channel::Class::Plain);
}

TEST(MediaChannel, Defaults) {
    const auto audio = std::make_shared<CRTP_Audio_Media_Channel>();
    EXPECT_EQ(audio->pending, 1);
    EXPECT_EQ(audio->rogue, 0);
    EXPECT_EQ(audio->Get_Stop(), 0);
    EXPECT_EQ(audio->payloadType, 255);
    EXPECT_EQ(audio->codec, 255);
    EXPECT_EQ(audio->kind, MEDIA_KIND_NONE);
    EXPECT_EQ(audio->jitterBufferMode, 4);
    EXPECT_EQ(audio->packets, 0u);
    EXPECT_EQ(audio->companion, nullptr);
    EXPECT_EQ(audio->ownerCall, nullptr);
    EXPECT_EQ(audio->GetLastDTMFTimestamp(), -1);
    EXPECT_EQ(audio->GetDTMFEventCount(), 0u);
    EXPECT_EQ(audio->GetDTMFDigits(), "");
    EXPECT_EQ(audio->GetClass(), CRTP_Media_Channel::Class::Audio);
    EXPECT_EQ(std::make_shared<CRTP_Video_Media_Channel>()->GetClass(),
              CRTP_Media_Channel::Class::Video);
    EXPECT_EQ(std::make_shared<CRTP_Data_Media_Channel>()->GetClass(),
              CRTP_Media_Channel::Class::Data);
    const auto rtcp = std::make_shared<CRTCP_Media_Channel>();
    EXPECT_EQ(rtcp->reset, 1);
    EXPECT_EQ(rtcp->firstXR, 1);
    EXPECT_EQ(rtcp->firstSR, 1);
    EXPECT_EQ(rtcp->firstRR, 1);
    EXPECT_EQ(rtcp->firstSDES, 1);
    EXPECT_FALSE(rtcp->IsStopped());
    rtcp->SetStopped(1);
    EXPECT_TRUE(rtcp->IsStopped());
}

TEST(MediaChannel, DurationIsLastPacketMinusStart) {
    const auto video = std::make_shared<CRTP_Video_Media_Channel>();
    video->startTime = At(10000000);
    video->lastPacketTime = At(12500000);
    EXPECT_EQ(video->GetDuration().GetTime(), 2500000);
}

TEST(MediaChannel, CountsItsObjects) {
    const int64_t rtp = ReadCounter(InstanceCounter::RtpMediaChannelsCreated);
    const int64_t audio = ReadCounter(InstanceCounter::RtpAudioMediaChannelsDeleted);
    const int64_t rtcp = ReadCounter(InstanceCounter::RtcpMediaChannelsCreated);
    const int64_t xr = ReadCounter(InstanceCounter::RtcpXrsCreated);
    {
        const auto a = std::make_shared<CRTP_Audio_Media_Channel>();
        const auto r = std::make_shared<CRTCP_Media_Channel>();
    }
    EXPECT_EQ(ReadCounter(InstanceCounter::RtpMediaChannelsCreated), rtp + 1);
    EXPECT_EQ(ReadCounter(InstanceCounter::RtpAudioMediaChannelsDeleted), audio + 1);
    EXPECT_EQ(ReadCounter(InstanceCounter::RtcpMediaChannelsCreated), rtcp + 1);
    EXPECT_EQ(ReadCounter(InstanceCounter::RtcpXrsCreated), xr + 1);
}

TEST(MediaChannel, StopWithZeroOnlyAddsLostPacketsOfCallStreams) {
    MediaStopSeries& series = GetMediaStopSeries();
    const auto all = series.allJitter.GetCount();
    auto call = std::make_shared<CRTP_Audio_Media_Channel>();
    call->kind = MEDIA_KIND_AUDIO;
    call->lostPackets = 7;
    for (int i = 0; i < 5; ++i)
        call->jitter.AddSample(1.5, At(i), 0);
    const int64_t lost = g_LostPackets.load();
    call->Set_Stop(0);
    EXPECT_EQ(call->Get_Stop(), 0);
    EXPECT_EQ(series.allJitter.GetCount(), all);
    EXPECT_EQ(g_LostPackets.load(), lost + 7);

    auto rogue = std::make_shared<CRTP_Audio_Media_Channel>();
    rogue->rogue = 1;
    rogue->lostPackets = 5;
    rogue->Set_Stop(1);
    EXPECT_EQ(g_LostPackets.load(), lost + 7);
}

TEST(MediaChannel, StopFeedsJitterOnlyPastThreeSamples) {
    MediaStopSeries& series = GetMediaStopSeries();
    for (const int kind : {MEDIA_KIND_AUDIO, MEDIA_KIND_VIDEO}) {
        CMetric& own = kind == MEDIA_KIND_AUDIO ? series.audioJitter : series.videoJitter;
        CMetric& other = kind == MEDIA_KIND_AUDIO ? series.videoJitter : series.audioJitter;
        auto three = std::make_shared<CRTP_Media_Channel>();
        three->kind = kind;
        for (int i = 0; i < 3; ++i)
            three->jitter.AddSample(2.0, At(i), 0);
        const auto allBefore = series.allJitter.GetCount();
        const auto ownBefore = own.GetCount();
        const auto otherBefore = other.GetCount();
        three->Set_Stop(1);
        EXPECT_EQ(series.allJitter.GetCount(), allBefore);

        auto four = std::make_shared<CRTP_Media_Channel>();
        four->kind = kind;
        four->lastPacketTime = At(9000000);
        for (int i = 0; i < 4; ++i)
            four->jitter.AddSample(i + 1.0, At(i), 0);
        four->Set_Stop(1);
        EXPECT_EQ(series.allJitter.GetCount(), allBefore + 1);
        EXPECT_EQ(own.GetCount(), ownBefore + 1);
        EXPECT_EQ(other.GetCount(), otherBefore);
        EXPECT_DOUBLE_EQ(own.GetLast(), 4.0);
    }
}

TEST(MediaChannel, StopFeedsQualityPercentsCappedAtHundred) {
    ASSERT_TRUE(StartVoiceQuality());
    auto audio = std::make_shared<CRTP_Audio_Media_Channel>();
    audio->kind = MEDIA_KIND_AUDIO;
    ASSERT_EQ(audio->voiceQuality.CreateStream("10.0.0.1", 4000, "10.0.0.2", 5000, 9, 0, 0, 0), 1);
    const CClock_Time first = At(int64_t{1700000000} * 1000000);
    for (int i = 0; i < 100; ++i) {
        const CClock_Time time = At(first.GetTime() + int64_t{i} * 20000);
        audio->voiceQuality.AudioPacketReceived(audio.get(), CAudioQOS::ArrivalOffset(time, first),
                                                static_cast<uint16_t>(i),
                                                static_cast<uint32_t>(160 * i), 2, time, 0);
        if (i % 25 == 24) {
            VQmonStreamMetrics metrics{};
            audio->voiceQuality.GetQOSInfo(metrics);
        }
    }
    ASSERT_EQ(audio->voiceQuality.ListeningRFactor().GetCount(), 4);
    // Best values below what the stream reached give 100; a codec without any gives nothing.
    audio->perfectListeningR = 50;
    audio->perfectListeningMos = 2.0;
    audio->perfectConversationalR = 0;
    audio->perfectConversationalMos = 1000;
    MediaStopSeries& series = GetMediaStopSeries();
    const auto r = series.listeningRPercent.GetCount();
    const auto cr = series.conversationalRPercent.GetCount();
    audio->Set_Stop(1);
    ASSERT_EQ(series.listeningRPercent.GetCount(), r + 1);
    EXPECT_DOUBLE_EQ(series.listeningRPercent.GetLast(), 100.0);
    EXPECT_DOUBLE_EQ(series.listeningMosPercent.GetLast(), 100.0);
    EXPECT_EQ(series.conversationalRPercent.GetCount(), cr);
    EXPECT_LT(series.conversationalMosPercent.GetLast(), 1.0);
}

TEST(MediaChannel, SenderReportTimesKeepTheFirst) {
    auto rtcp = std::make_shared<CRTCP_Media_Channel>();
    CClock_Time found = At(5);
    EXPECT_EQ(rtcp->GetSenderReportTimeCount(), 0u);
    EXPECT_FALSE(rtcp->FindSenderReportTime(0x12345678, found));
    EXPECT_FALSE(rtcp->FindSenderReportTime(0, found));
    EXPECT_EQ(found.GetTime(), 5); // untouched when none is found
    rtcp->AddSenderReportTime(0x12345678, At(1000));
    rtcp->AddSenderReportTime(0x12345678, At(2000));
    rtcp->AddSenderReportTime(0x9ABCDEF0, At(3000));
    ASSERT_TRUE(rtcp->FindSenderReportTime(0x12345678, found));
    EXPECT_EQ(found.GetTime(), 1000);
    ASSERT_TRUE(rtcp->FindSenderReportTime(0x9ABCDEF0, found));
    EXPECT_EQ(found.GetTime(), 3000);
    EXPECT_EQ(rtcp->GetSenderReportTimeCount(), 2u);
}

TEST(MediaChannel, SenderReportTimesAreBounded) {
    auto rtcp = std::make_shared<CRTCP_Media_Channel>();
    const uint32_t count = CRTCP_Media_Channel::kMaxSenderReportTimes + 10;
    for (uint32_t key = 1; key <= count; ++key)
        rtcp->AddSenderReportTime(key * 65536, At(key));
    EXPECT_EQ(rtcp->GetSenderReportTimeCount(), CRTCP_Media_Channel::kMaxSenderReportTimes);
    CClock_Time found;
    EXPECT_FALSE(rtcp->FindSenderReportTime(65536, found));
    ASSERT_TRUE(rtcp->FindSenderReportTime(count * 65536, found));
    EXPECT_EQ(found.GetTime(), count);
}

TEST(MediaChannel, SdesItemsKeepTheLastTextOfEachItemSent) {
    CSdesItems items;
    EXPECT_EQ(items[CRTCP_Media_Channel::CNAME], "");
    items.Set(CRTCP_Media_Channel::TOOL, "phone");
    items.Set(CRTCP_Media_Channel::CNAME, "alice@192.0.2.10");
    items.Set(CRTCP_Media_Channel::CNAME, "bob@192.0.2.20");
    EXPECT_EQ(items[CRTCP_Media_Channel::CNAME], "bob@192.0.2.20");
    EXPECT_EQ(items[CRTCP_Media_Channel::TOOL], "phone");
    EXPECT_EQ(items[CRTCP_Media_Channel::NOTE], "");
    items.Clear();
    EXPECT_EQ(items[CRTCP_Media_Channel::TOOL], "");
}

class CallMedia : public ::testing::Test {
protected:
    void SetUp() override { InstallMediaSupport(); }
    void TearDown() override { UninstallMediaSupport(); }
};

TEST_F(CallMedia, CallHoldsTenPairedChannelsAndTwoOneWaySeries) {
    g_AlarmThresholds.SetThresholds(AlarmRow::OneWayAudio, 2.7, 9.5);
    auto call = std::make_shared<CVoIPCall>();
    CCallMediaChannels* media = CCallMediaChannels::Of(*call);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->sourceAudio->companion, media->sourceAudioRtcp.get());
    EXPECT_EQ(media->sourceAudioRtcp->companion, media->sourceAudio.get());
    EXPECT_EQ(media->destAudio->companion, media->destAudioRtcp.get());
    EXPECT_EQ(media->destAudioRtcp->companion, media->destAudio.get());
    EXPECT_EQ(media->sourceVideo->companion, media->sourceVideoRtcp.get());
    EXPECT_EQ(media->destVideo->companion, media->destVideoRtcp.get());
    EXPECT_EQ(media->destVideoRtcp->companion, media->destVideo.get());
    EXPECT_EQ(media->sourceData->companion, nullptr);
    EXPECT_EQ(media->destAudio->ownerCall, call.get());
    EXPECT_EQ(media->destData->ownerCall, call.get());
    EXPECT_EQ(media->oneWayAudio.GetText(), "Bi-Directional Audio was not detected.");
    EXPECT_EQ(media->oneWayAudio.GetComponent(), 1);
    EXPECT_EQ(media->oneWayAudio.GetMetricKind(), 11);
    EXPECT_EQ(media->oneWayAudio.GetSource(), -1);
    EXPECT_DOUBLE_EQ(media->oneWayAudio.GetHighAlertThreshold(), 2.7);
    EXPECT_DOUBLE_EQ(media->oneWayAudio.GetHighAlarmThreshold(), 9.5);
    EXPECT_EQ(media->oneWayVideo.GetText(), "Bi-Directional Video was not detected.");
    EXPECT_EQ(media->oneWayVideo.GetComponent(), 2);
    g_AlarmThresholds.SetDefaults();
}

// A call makes a channel (with its RTCP companion) only when it uses it; until then the
// readers that only look see nothing carried, and a channel made after the call stopped its
// streams starts stopped.
TEST_F(CallMedia, ChannelsAreMadeWhenTheCallFirstUsesThem) {
    auto call = std::make_shared<CVoIPCall>();
    CCallMediaChannels* media = CCallMediaChannels::Of(*call);
    ASSERT_NE(media, nullptr);
    for (const CRTP_Media_Channel* channel : media->RtpChannels())
        EXPECT_EQ(channel, nullptr);
    EXPECT_EQ(media->sourceAudioRtcp.Find(), nullptr);
    const OneWayTraffic none = media->GetOneWayTraffic(OneWayMedium::Audio);
    EXPECT_EQ(none.sourcePackets + none.destPackets, 0u);

    media->destAudio->packets = 7;
    media->destAudio->lastPacketTime = At(9000000);
    EXPECT_NE(media->destAudioRtcp.Find(), nullptr);
    EXPECT_EQ(media->destAudioRtcp.Find()->companion, media->destAudio.Find());
    EXPECT_EQ(media->destAudio.Find()->ownerCall, call.get());
    const auto channels = media->RtpChannels();
    EXPECT_EQ(channels[1], media->destAudio.Find());
    for (size_t i : {0u, 2u, 3u, 4u, 5u})
        EXPECT_EQ(channels[i], nullptr) << i;
    const OneWayTraffic audio = media->GetOneWayTraffic(OneWayMedium::Audio);
    EXPECT_EQ(audio.sourcePackets, 0u);
    EXPECT_EQ(audio.destPackets, 7u);
    EXPECT_EQ(audio.destLastPacket.GetTime(), At(9000000).GetTime());

    EXPECT_TRUE(media->StopStreams());
    EXPECT_EQ(media->destAudio->Get_Stop(), 1);
    EXPECT_EQ(media->sourceVideo.Find(), nullptr);
    EXPECT_EQ(media->sourceVideo->Get_Stop(), 1);
    EXPECT_TRUE(media->sourceVideoRtcp->IsStopped());
    EXPECT_EQ(media->sourceData->companion, nullptr);
}

// Each holder makes its own channel and the companion beside it, and nothing else, whichever
// of the two the call uses first.
TEST_F(CallMedia, EachHolderMakesItsOwnChannelAndCompanion) {
    using Media = CCallMediaChannels;
    const struct {
        const char* name;
        std::function<const void*(Media&)> use;  // makes the channel and gives it
        int rtp;                                 // its place in RtpChannels(), or the companion's
        std::function<const void*(Media&)> peer; // the companion, looked for; null for none
    } cases[] = {
        {"source audio", [](Media& m) { return m.sourceAudio.get(); }, 0,
         [](Media& m) { return m.sourceAudioRtcp.Find(); }},
        {"dest audio", [](Media& m) { return m.destAudio.get(); }, 1,
         [](Media& m) { return m.destAudioRtcp.Find(); }},
        {"source video", [](Media& m) { return m.sourceVideo.get(); }, 2,
         [](Media& m) { return m.sourceVideoRtcp.Find(); }},
        {"dest video", [](Media& m) { return m.destVideo.get(); }, 3,
         [](Media& m) { return m.destVideoRtcp.Find(); }},
        {"source data", [](Media& m) { return m.sourceData.get(); }, 4, nullptr},
        {"dest data", [](Media& m) { return m.destData.get(); }, 5, nullptr},
        {"source audio RTCP", [](Media& m) { return m.sourceAudioRtcp.get(); }, 0,
         [](Media& m) { return m.sourceAudio.Find(); }},
        {"dest audio RTCP", [](Media& m) { return m.destAudioRtcp.get(); }, 1,
         [](Media& m) { return m.destAudio.Find(); }},
        {"source video RTCP", [](Media& m) { return m.sourceVideoRtcp.get(); }, 2,
         [](Media& m) { return m.sourceVideo.Find(); }},
        {"dest video RTCP", [](Media& m) { return m.destVideoRtcp.get(); }, 3,
         [](Media& m) { return m.destVideo.Find(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto call = std::make_shared<CVoIPCall>();
        Media* media = Media::Of(*call);
        ASSERT_NE(media, nullptr);
        EXPECT_EQ(media->SlotOf(media), -1);
        const void* made = c.use(*media);
        ASSERT_NE(made, nullptr);
        const auto channels = media->RtpChannels();
        for (int i = 0; i < 6; ++i) {
            if (i == c.rtp)
                EXPECT_NE(channels[i], nullptr);
            else
                EXPECT_EQ(channels[i], nullptr) << i;
        }
        if (c.peer) {
            EXPECT_NE(c.peer(*media), nullptr);
            EXPECT_TRUE(made == channels[c.rtp] || c.peer(*media) == channels[c.rtp]);
        } else {
            EXPECT_EQ(made, channels[c.rtp]);
        }
        int rtcpMade = 0;
        for (const auto* rtcp : {media->sourceAudioRtcp.Find(), media->destAudioRtcp.Find(),
                                 media->sourceVideoRtcp.Find(), media->destVideoRtcp.Find()})
            rtcpMade += rtcp != nullptr;
        EXPECT_EQ(rtcpMade, c.peer ? 1 : 0);
    }
}

TEST_F(CallMedia, WithoutAFactoryACallHasNoMedia) {
    UninstallMediaSupport();
    auto call = std::make_shared<CVoIPCall>();
    EXPECT_EQ(call->GetMedia(), nullptr);
    EXPECT_EQ(CCallMediaChannels::Of(*call), nullptr);
    call->UpdateQualityMetrics(0); // the roll-up works without media
    EXPECT_TRUE(call->IsComplete());
}

TEST_F(CallMedia, FinishedCallScoresAndStopsItsStreams) {
    auto call = std::make_shared<CVoIPCall>();
    CCallMediaChannels* media = CCallMediaChannels::Of(*call);
    ASSERT_NE(media, nullptr);
    CRTP_Audio_Media_Channel& audio = *media->sourceAudio;
    audio.kind = MEDIA_KIND_AUDIO;
    audio.pending = 0;
    audio.packets = 100;
    audio.perfectInterval = 20;
    for (int i = 0; i < 10; ++i)
        audio.packetInterval.AddSample(20, At(i), 0);
    g_AudioChannelsRtp.store(3);
    call->UpdateQualityMetrics(0);
    EXPECT_EQ(audio.Get_Stop(), 1);
    EXPECT_EQ(media->destVideo->Get_Stop(), 1);
    EXPECT_TRUE(media->sourceAudioRtcp->IsStopped());
    EXPECT_TRUE(media->destVideoRtcp->IsStopped());
    EXPECT_DOUBLE_EQ(audio.score, 100.0);
    EXPECT_DOUBLE_EQ(media->destAudio->score, 0.0);
    EXPECT_GT(call->GetMediaScore(), 0.0);
    // Only the stream that was set up was counted, and it is counted down once.
    EXPECT_EQ(g_AudioChannelsRtp.load(), 2);
    CMediaRollupSink sink;
    sink.ReleaseMedia(*call);
    EXPECT_EQ(g_AudioChannelsRtp.load(), 2);
    g_AudioChannelsRtp.store(0);
}

} // namespace
