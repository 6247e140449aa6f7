// RTP streams that no signalling announced: which the analyzer takes as rogue streams, how the
// view hears of them, when silence removes them (by timer live, by capture time in a replay),
// how a call that later announces one takes it over, and that the timers, the analyzer and the
// removal never deadlock nor touch a freed stream.
#include "media/RogueStreams.h"
#include "calls/AddressList.h"
#include "calls/DataConnection.h"
#include "calls/SipCall.h"
#include "capture/APO.h"
#include "capture/LayerReports.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "core/Configuration.h"
#include "core/TrafficLog.h"
#include "core/ViewMessages.h"
#include "media/AlarmThresholds.h"
#include "media/AudioQOS.h"
#include "media/CallMediaChannels.h"
#include "media/FinishedStream.h"
#include "media/MediaRollupSink.h"
#include "media/RTPAnalyzer.h"
#include "media/RTP_Media_Channel.h"
#include "media/RTP_Media_Channel_List.h"
#include "platform/TimerQueue.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingSink.h"
#include "tests/media/RtpTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int64_t kStart = 1480171979000000;
constexpr int64_t kSecond = 1000000;

// Keeps the report rows of the streams that leave the list.
class RowRecorder : public CRogueReportWriter {
public:
    std::atomic<int> audioRows{0};
    std::atomic<int> videoRows{0};
    bool IsRogueAudioReportEnabled() override { return true; }
    bool IsRogueVideoReportEnabled() override { return true; }
    void WriteRogueAudioReportRow(const CRTP_Media_Channel&) override { ++audioRows; }
    void WriteRogueVideoReportRow(const CRTP_Media_Channel&) override { ++videoRows; }
};

class RogueStreamsTest : public ::testing::Test {
protected:
    testkit::ScopedLogCapture log{LOG_DEBUG};
    std::shared_ptr<testkit::RecordingSink> sink = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink installed{sink};
    std::shared_ptr<RowRecorder> rows = std::make_shared<RowRecorder>();
    CPacketParameters parameters;
    ManualClock clock;
    TimerQueue timers{"RogueTimers", clock};

    void SetUp() override {
        ResetRtpAnalysis();
        Configuration.SetReplayMode(false);
        Configuration.SetMaxRogueStreams(100);
        RogueChannelList().Clear();
        SetRogueReportWriter(rows);
        CDataConnection::SetTimerQueue(&timers);
    }
    void TearDown() override {
        RogueChannelList().Clear();
        sink->Clear();
        CDataConnection::SetTimerQueue(nullptr);
        SetRogueReportWriter(nullptr);
        SetQuietReportingOverride(-1);
        Configuration.SetReplayMode(false);
        RTPAddressList().ClearUnlocked();
        UninstallMediaSupport();
    }

    std::shared_ptr<CAPO> Flow(int sourcePort, int destPort, const char* source = "10.0.0.9") {
        auto made =
            std::make_shared<CAPO>(source, sourcePort, "10.0.0.2", destPort, 17, &parameters);
        made->SetType(FLOW_RTP);
        return made;
    }
    // One 20 ms packet of the flow's stream at `microseconds` after the start.
    short Send(CAPO& flow, int64_t microseconds, uint8_t payloadType = 0, uint32_t ssrc = 0x1111) {
        const auto sequence = static_cast<uint16_t>(flow.totalDatagrams + 1);
        const std::vector<uint8_t> bytes = Rtp(payloadType, sequence, 160u * sequence, 160, ssrc);
        CPacket packet(bytes.data(), bytes.size());
        CClock_Time time;
        time.SetTime(kStart + microseconds);
        packet.SetCaptureTime(time);
        ++flow.totalDatagrams;
        return RTP_Analyzer(&packet, &flow);
    }
    std::shared_ptr<CRTP_Media_Channel> Listed(const CAPO& flow) {
        return RogueChannelList().Find(flow.GetSourceAddress(), flow.GetSourcePort(),
                                       flow.GetDestAddress(), flow.GetDestPort());
    }
    size_t Removals(const CRTP_Media_Channel& stream) {
        size_t count = 0;
        for (const ViewMessage& message : sink->Messages())
            if (message.id == UM_REMOVE_ROGUE_CHANNEL &&
                message.Object<CRTP_Media_Channel>().get() == &stream)
                ++count;
        return count;
    }
};

TEST_F(RogueStreamsTest, OptionsPortsAndPayloadTypesDecideWhatIsTaken) {
    struct Case {
        const char* name;
        uint8_t payloadType;
        int sourcePort;
        int destPort;
        bool audio;
        bool video;
        short result;
        unsigned message;   // 0: none
        const char* logged; // null: no refusal line
    };
    const Case cases[] = {
        {"G.711", 0, 5000, 6000, true, true, 1, UM_ADD_ROGUE_AUDIO, nullptr},
        {"G.729", 18, 5000, 6000, true, true, 1, UM_ADD_ROGUE_AUDIO, nullptr},
        {"H.261", 31, 5000, 6000, true, true, 1, UM_ADD_ROGUE_VIDEO, nullptr},
        {"dynamic with both options", 100, 5000, 6000, true, true, 1, UM_ADD_ROGUE_AUDIO, nullptr},
        {"low destination port", 0, 5000, 1000, true, true, 0, 0,
         "RTP_Analyzer: returning FALSE - RogueChannels Low Port src=5000, dst=1000"},
        {"low source port", 0, 1023, 6000, true, true, 0, 0,
         "RTP_Analyzer: returning FALSE - RogueChannels Low Port src=1023, dst=6000"},
        {"payload type 20", 20, 5000, 6000, true, true, 0, 0,
         "RTP_Analyzer: returning FALSE - Rogue payload 20"},
        {"H.261 without video", 31, 5000, 6000, true, false, 0, 0,
         "RTP_Analyzer: returning FALSE - Configuration.AnalyzeRogueVideo() == FALSE"},
        {"G.711 without video", 0, 5000, 6000, true, false, 1, UM_ADD_ROGUE_AUDIO, nullptr},
        {"G.711 without audio", 0, 5000, 6000, false, true, 0, 0,
         "RTP_Analyzer: returning FALSE - Configuration.AnalyzeRogueAudio() == FALSE"},
        {"dynamic without video", 100, 5000, 6000, true, false, 0, 0,
         "RTP_Analyzer: returning FALSE - Configuration.AnalyzeRogueAudio() == FALSE or "
         "Configuration.AnalyzeRogueVideo() == FALSE and Payload type between 96 & 127"},
        {"neither option", 0, 5000, 6000, false, false, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RogueChannelList().Clear();
        sink->Clear();
        RtpCounters().Reset();
        const char* added =
            "RTP Analyzer : Added A Rogue Media Stream From 10.0.0.9:5000 To 10.0.0.2:6000";
        const int refusalsBefore = log.Count("returning FALSE");
        const int loggedBefore = c.logged != nullptr ? log.Count(c.logged) : 0;
        const int addedBefore = log.Count(added);
        Configuration.SetAnalyzeRogueAudio(c.audio);
        Configuration.SetAnalyzeRogueVideo(c.video);
        auto flow = Flow(c.sourcePort, c.destPort);
        EXPECT_EQ(Send(*flow, 0, c.payloadType), c.result);
        EXPECT_EQ(RogueChannelList().GetCount(), c.result == 1 ? 1u : 0u);
        EXPECT_EQ(sink->Count(), c.message != 0 ? 1u : 0u);
        if (c.message != 0) {
            EXPECT_EQ(sink->Count(c.message), 1u);
        }
        EXPECT_EQ(log.Count("returning FALSE") - refusalsBefore, c.logged != nullptr ? 1 : 0);
        if (c.logged != nullptr) {
            EXPECT_EQ(log.Count(c.logged) - loggedBefore, 1);
            EXPECT_EQ(RtpCounters().notAnalysedPackets.load(), 1);
        }
        EXPECT_EQ(RtpCounters().roguePayloadsRefused.load(), c.payloadType == 20 ? 1 : 0);
        if (c.result == 1) {
            const auto stream = Listed(*flow);
            ASSERT_NE(stream, nullptr);
            EXPECT_TRUE(stream->IsRogue());
            EXPECT_EQ(stream->ownerCall, nullptr);
            EXPECT_EQ(stream->kind,
                      c.message == UM_ADD_ROGUE_VIDEO ? MEDIA_KIND_VIDEO : MEDIA_KIND_AUDIO);
            EXPECT_EQ(stream->packets, 1u);
            EXPECT_EQ(log.Count(added) - addedBefore, 1);
        }
    }
}

TEST_F(RogueStreamsTest, QuietModeAndAFullListRefuseSilently) {
    SetQuietReportingOverride(1);
    auto quiet = Flow(5000, 6000);
    EXPECT_EQ(Send(*quiet, 0), 0);
    SetQuietReportingOverride(0);
    EXPECT_EQ(RogueChannelList().GetCount(), 0u);

    Configuration.SetMaxRogueStreams(2);
    auto first = Flow(5002, 6002);
    auto second = Flow(5004, 6004);
    auto third = Flow(5006, 6006);
    EXPECT_EQ(Send(*first, 0), 1);
    EXPECT_EQ(Send(*second, 0), 1);
    EXPECT_EQ(Send(*third, 0), 0);
    EXPECT_EQ(Send(*third, 20000), 0);
    // The streams already listed go on.
    EXPECT_EQ(Send(*first, 20000), 1);
    EXPECT_EQ(Send(*second, 20000), 1);
    EXPECT_EQ(RogueChannelList().GetCount(), 2u);
    EXPECT_EQ(Listed(*first)->packets, 2u);
    EXPECT_EQ(log.Count("returning FALSE"), 0);
}

TEST_F(RogueStreamsTest, SilenceRemovesAStreamAtTheFirstTickWithoutNewPackets) {
    auto once = Flow(5000, 6000);
    auto talker = Flow(5002, 6002);
    ASSERT_EQ(Send(*once, 0), 1);
    const auto onceStream = Listed(*once);
    std::shared_ptr<CRTP_Media_Channel> talkerStream;
    int onceGone = -1;
    int talkerGone = -1;
    // The talker sends a packet every second from 0 s to 25 s.
    for (int second = 0; second <= 45; ++second) {
        if (second <= 25) {
            ASSERT_EQ(Send(*talker, second * kSecond), 1);
            talkerStream = Listed(*talker);
        }
        clock.Advance(1000ms);
        if (onceGone < 0 && RogueChannelList().Contains(*onceStream) == 0)
            onceGone = second + 1;
        if (talkerGone < 0 && RogueChannelList().Contains(*talkerStream) == 0)
            talkerGone = second + 1;
    }
    EXPECT_EQ(onceGone, 10);
    EXPECT_EQ(talkerGone, 40);
    EXPECT_EQ(Removals(*onceStream), 1u);
    EXPECT_EQ(Removals(*talkerStream), 1u);
    EXPECT_NE(onceStream->Get_Stop(), 0);
    EXPECT_EQ(rows->audioRows.load(), 2);
    EXPECT_EQ(timers.TimerCount(), 0u);
    EXPECT_EQ(log.Count("RTP Analyzer Callback : Delete An Inactive Rogue Media Stream From "
                        "10.0.0.9:5002 To 10.0.0.2:6002"),
              1);

    // The flow speaks again: a new stream, and the stopped one takes nothing more.
    ASSERT_EQ(Send(*once, 50 * kSecond), 1);
    const auto again = Listed(*once);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again.get(), onceStream.get());
    EXPECT_EQ(onceStream->packets, 1u);
    EXPECT_EQ(again->packets, 1u);
}

// A replay has no timers and its capture time is no reason to drop a stream: a stream that
// falls silent stays listed (one that speaks again with its SSRC goes on as the same stream)
// while the list has room.
TEST_F(RogueStreamsTest, AReplayKeepsSilentStreamsWhileTheListHasRoom) {
    Configuration.SetReplayMode(true);
    auto once = Flow(5000, 6000);
    auto talker = Flow(5002, 6002);
    auto clockFlow = Flow(5004, 6004);
    ASSERT_EQ(Send(*once, 0), 1);
    ASSERT_EQ(Send(*talker, 0), 1);
    const auto onceStream = Listed(*once);
    const auto talkerStream = Listed(*talker);
    EXPECT_EQ(timers.TimerCount(), 0u);
    for (int second = 1; second <= 45; ++second) {
        if (second <= 25) {
            ASSERT_EQ(Send(*talker, second * kSecond), 1);
        }
        ASSERT_EQ(Send(*clockFlow, second * kSecond), 1);
        EXPECT_NE(RogueChannelList().Contains(*onceStream), 0) << second;
        EXPECT_NE(RogueChannelList().Contains(*talkerStream), 0) << second;
    }
    EXPECT_EQ(Removals(*onceStream), 0u);
    EXPECT_EQ(Removals(*talkerStream), 0u);
    // Silent for 25 s, the talker speaks again: the same stream counts on.
    ASSERT_EQ(Send(*talker, 50 * kSecond), 1);
    EXPECT_EQ(Listed(*talker).get(), talkerStream.get());
    EXPECT_EQ(talkerStream->packets, 27u);

    // A long replay of short streams keeps every one of them.
    for (int stream = 0; stream < 200; ++stream) {
        auto flow = Flow(10000 + 2 * stream, 20000);
        ASSERT_EQ(Send(*flow, (50 + 5 * stream) * kSecond), 1);
    }
    EXPECT_EQ(RogueChannelList().GetCount(), 203u);
}

// A relay that switches SSRC on the same addresses for good: once the old SSRC has been silent
// for an SSRC's silence time while the new one speaks, its stream ends with its own figures and
// leaves the list; the new SSRC is a new stream, never the old one reused.
TEST_F(RogueStreamsTest, ANewSsrcOnTheSameAddressesIsANewStream) {
    auto flow = Flow(5000, 6000);
    for (int packet = 0; packet < 5; ++packet)
        ASSERT_EQ(Send(*flow, packet * 20000, 0, 0x1111), 1);
    const auto first = Listed(*flow);
    ASSERT_NE(first, nullptr);
    for (int packet = 5; packet < 8; ++packet)
        ASSERT_EQ(Send(*flow, kSsrcSilenceUs + packet * 20000, 0, 0x2222), 1);
    const auto second = Listed(*flow);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(first->packets, 5u);
    EXPECT_EQ(first->ssrc, 0x1111u);
    EXPECT_NE(first->Get_Stop(), 0);
    EXPECT_EQ(RogueChannelList().Contains(*first), 0);
    EXPECT_EQ(second->packets, 3u);
    EXPECT_EQ(second->ssrc, 0x2222u);
}

// SSRCs that take turns on one flow (a mixer's two sources) are a stream each, both listed,
// each with all its packets; neither is closed while the other speaks.
TEST_F(RogueStreamsTest, SsrcsTakingTurnsKeepAStreamEach) {
    auto flow = Flow(5000, 6000);
    const uint32_t turns[] = {0x1111, 0x2222, 0x2222, 0x1111, 0x2222, 0x1111, 0x1111, 0x1111};
    int64_t time = 0;
    for (int round = 0; round < 3; ++round)
        for (const uint32_t ssrc : turns) {
            ASSERT_EQ(Send(*flow, time, 0, ssrc), 1);
            time += 10000;
        }
    const auto streams = RogueChannelList().FindEvery("10.0.0.9", 5000, "10.0.0.2", 6000);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0]->ssrc, 0x1111u);
    EXPECT_EQ(streams[0]->packets, 15u);
    EXPECT_EQ(streams[1]->ssrc, 0x2222u);
    EXPECT_EQ(streams[1]->packets, 9u);
    EXPECT_EQ(streams[0]->Get_Stop(), 0);
    EXPECT_EQ(streams[1]->Get_Stop(), 0);
    // The call that announces the addresses takes both over.
    EXPECT_EQ(RetireRogueStreamOfCall(*flow), 1);
    EXPECT_EQ(RogueChannelList().GetCount(), 0u);
}

TEST_F(RogueStreamsTest, ACallThatAnnouncesTheStreamTakesItOver) {
    auto flow = Flow(5000, 6000);
    for (int packet = 0; packet < 5; ++packet)
        ASSERT_EQ(Send(*flow, packet * 20000), 1);
    const auto rogue = Listed(*flow);
    ASSERT_NE(rogue, nullptr);

    auto call = std::make_shared<CSipCall>();
    CPayloadMap payloads;
    payloads.SetAt(0, 0);
    call->AddRTPMediaKey("10.0.0.2", 6000, MEDIA_DEST_AUDIO, payloads);
    // The same SSRC goes on: the flow now belongs to the call.
    for (int packet = 5; packet < 8; ++packet)
        ASSERT_EQ(Send(*flow, packet * 20000), 1);
    EXPECT_EQ(CCallMediaChannels::Of(*call)->destAudio->packets, 3u);
    EXPECT_EQ(rogue->packets, 5u);
    EXPECT_NE(rogue->Get_Stop(), 0);
    EXPECT_EQ(RogueChannelList().GetCount(), 0u);
    EXPECT_EQ(Removals(*rogue), 1u);
    EXPECT_EQ(log.Count("RTP Analyzer : Detected A Rogue Media Stream From 10.0.0.9:5000 To "
                        "10.0.0.2:6000 That Is Now Part Of A Call - Deleting Rogue"),
              1);
    EXPECT_EQ(timers.TimerCount(), 0u);
}

TEST_F(RogueStreamsTest, ATimerNeverRunsOnAFreedStreamNorDeadlocksWithTheAnalyzer) {
    // A stream let go before its tick: the tick finds nothing to do.
    {
        auto flow = Flow(5000, 6000);
        ASSERT_EQ(Send(*flow, 0), 1);
        std::weak_ptr<CRTP_Media_Channel> weak = Listed(*flow);
        RogueChannelList().Clear();
        sink->Clear();
        EXPECT_TRUE(weak.expired());
        RogueStreamTimerEvent(weak);
        clock.Advance(10000ms);
    }

    // The IP thread feeds half the streams while the timers remove the other half.
    constexpr int kFlows = 20;
    std::vector<std::shared_ptr<CAPO>> flows;
    for (int index = 0; index < kFlows; ++index) {
        flows.push_back(Flow(30000 + 2 * index, 40000));
        ASSERT_EQ(Send(*flows.back(), 0), 1);
    }
    std::atomic<bool> done{false};
    std::thread ipThread([&] {
        for (int64_t tick = 1; !done.load(); ++tick)
            for (int index = 0; index < kFlows; index += 2)
                Send(*flows[index], tick * 20000);
    });
    for (int tick = 0; tick < 30; ++tick)
        clock.Advance(10000ms);
    done = true;
    ipThread.join();
    for (int index = 1; index < kFlows; index += 2) {
        EXPECT_EQ(Listed(*flows[index]), nullptr) << index;
    }
    for (int index = 0; index < kFlows; index += 2) {
        EXPECT_EQ(Send(*flows[index], 3600 * kSecond), 1) << index;
    }
}

} // namespace
