// The RTP analyzer on hand-made datagrams of a SIP call's announced stream: header checks,
// codec framing, loss, wrap, bursts, timing, restarts, payload-type changes, telephone events
// and datagrams that no call claims.
#include "media/RTPAnalyzer.h"
#include "calls/AddressList.h"
#include "calls/SipCall.h"
#include "capture/APO.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Queue.h"
#include "core/Statistics.h"
#include "core/TrafficLog.h"
#include "media/AlarmThresholds.h"
#include "media/AudioQOS.h"
#include "media/CallMediaChannels.h"
#include "media/DTMFEvent.h"
#include "media/FinishedStream.h"
#include "media/MediaRollupSink.h"
#include "media/RTPFraming.h"
#include "media/RTP_Media_Channel.h"
#include "media/StreamMeasurements.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"
#include "tests/media/RtpTestKit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kStart = 1480171979000000;
constexpr uint32_t kSsrc = 0x343DA99B;

std::vector<uint8_t> Event(uint16_t sequence, uint32_t timestamp, uint8_t event, bool end,
                           uint16_t duration) {
    std::vector<uint8_t> bytes = Rtp(101, sequence, timestamp, 4);
    bytes[12] = event;
    bytes[13] = static_cast<uint8_t>((end ? 0x80 : 0) | 0x40 | 10);
    bytes[14] = static_cast<uint8_t>(duration >> 8);
    bytes[15] = static_cast<uint8_t>(duration);
    return bytes;
}

class RtpAnalyzerTest : public ::testing::Test {
protected:
    testkit::ScopedLogCapture log{LOG_DEBUG};
    CPacketParameters parameters;
    std::shared_ptr<CSipCall> call;
    std::shared_ptr<CAPO> flow;

    void SetUp() override {
        ResetRtpAnalysis();
        call = std::make_shared<CSipCall>();
        CPayloadMap payloads;
        payloads.SetAt(0, 0);
        payloads.SetAt(8, 8);
        payloads.SetAt(101, 165);
        call->AddRTPMediaKey("10.0.0.2", 4000, MEDIA_DEST_AUDIO, payloads);
        flow = Flow("10.0.0.1", 5000, 4000);
    }
    void TearDown() override {
        RTPAddressList().ClearUnlocked();
        UninstallMediaSupport();
        g_AlarmThresholds.SetDefaults();
    }

    std::shared_ptr<CAPO> Flow(const char* source, int sourcePort, int destPort) {
        auto made =
            std::make_shared<CAPO>(source, sourcePort, "10.0.0.2", destPort, 17, &parameters);
        made->SetType(FLOW_RTP);
        return made;
    }
    // The flow as the IP layer makes it, from its binary key; null when `source` is not an IPv4
    // address written out as the layer writes it.
    std::shared_ptr<CAPO> KeyedFlow(const char* source, int sourcePort, int destPort) {
        const FlowKey key = FlowKey::FromText(source, sourcePort, "10.0.0.2", destPort, 17);
        auto made = std::make_shared<CAPO>(key, &parameters);
        if (made->GetSourceAddress() != source)
            return nullptr;
        made->SetType(FLOW_RTP);
        return made;
    }
    short Send(const std::vector<uint8_t>& bytes, int64_t microseconds, CAPO* to = nullptr) {
        CAPO& target = to != nullptr ? *to : *flow;
        CPacket packet(bytes.data(), bytes.size());
        CClock_Time time;
        time.SetTime(kStart + microseconds);
        packet.SetCaptureTime(time);
        ++target.totalDatagrams;
        return RTP_Analyzer(&packet, &target);
    }
    // Fifteen datagrams of a flow no call takes: the first ten are counted as without a call,
    // the rest as dead.
    void ExpectStrayDatagramsCountedThenDead(CAPO& stray) {
        for (uint16_t sequence = 0; sequence < 15; ++sequence)
            EXPECT_EQ(
                Send(Rtp(0, sequence, 160u * sequence, 160), 20000 * int64_t{sequence}, &stray), 0);
        EXPECT_EQ(RtpCounters().packetsWithoutCall.load(), 10);
        EXPECT_EQ(RtpCounters().deadPackets.load(), 5);
    }
    // G.711 packets of 20 ms with the given sequence numbers, sent on time.
    void SendG711(const std::vector<uint16_t>& sequences, uint8_t payloadType = 0) {
        for (uint16_t sequence : sequences) {
            const uint32_t step = static_cast<uint16_t>(sequence - sequences.front());
            ASSERT_EQ(Send(Rtp(payloadType, sequence, 160 * step, 160), 20000 * int64_t{step}), 1)
                << sequence;
        }
    }
    CRTP_Audio_Media_Channel& Audio() { return *CCallMediaChannels::Of(*call)->destAudio; }
};

// The call announces 10.0.0.2:4000 as G.711 of `mediaType`.
void Announce(CSipCall& call, int mediaType) {
    CPayloadMap payloads;
    payloads.SetAt(0, 0);
    call.AddRTPMediaKey("10.0.0.2", 4000, mediaType, payloads);
}

std::vector<uint16_t> Range(uint16_t first, int count) {
    std::vector<uint16_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<uint16_t>(first + i));
    return out;
}

TEST_F(RtpAnalyzerTest, HeaderChecks) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        short result;
        const char* logged; // null: no line from the analyzer
    };
    std::vector<uint8_t> extension = Rtp(0, 1, 0, 8, kSsrc, 0x90);
    extension[14] = 0;
    extension[15] = 3; // 16 bytes claimed, 8 there
    std::vector<uint8_t> csrcs = Rtp(0, 1, 0, 60, kSsrc, 0x8F);
    const Case cases[] = {
        {"11 bytes", std::vector<uint8_t>(11, 0x80), 0, nullptr},
        {"version 0", Rtp(0, 1, 0, 160, kSsrc, 0x00), 0, nullptr},
        {"version 3", Rtp(0, 1, 0, 160, kSsrc, 0xC0), 0, nullptr},
        {"version 1", Rtp(0, 1, 0, 160, kSsrc, 0x40), 0,
         "RTP_Analyzer: returning FALSE - Incorrect RTP Version"},
        {"extension past the end", extension, 0,
         "RTP_Analyzer: returning FALSE - Negative Payload Bytes"},
        {"12 bytes", Rtp(0, 1, 0, 0), 1, nullptr},
        {"15 sources, no payload", csrcs, 1, nullptr},
    };
    int port = 6000;
    for (const Case& c : cases) {
        const int analyzerLines = log.Count("RTP_Analyzer");
        const int loggedBefore = c.logged != nullptr ? log.Count(c.logged) : 0;
        auto own = Flow("10.0.0.1", 5000, port);
        call->AddRTPMediaKey("10.0.0.2", port, MEDIA_DEST_AUDIO, CPayloadMap());
        port += 2;
        EXPECT_EQ(Send(c.bytes, 0, own.get()), c.result) << c.name;
        if (c.logged != nullptr)
            EXPECT_EQ(log.Count(c.logged) - loggedBefore, 1) << c.name;
        else
            EXPECT_EQ(log.Count("RTP_Analyzer") - analyzerLines, 0) << c.name;
    }
}

TEST_F(RtpAnalyzerTest, VersionOneAndOversizedExtensionAreReportedWithTheirTexts) {
    Send(Rtp(0, 1, 0, 160, kSsrc, 0x40), 0);
    EXPECT_EQ(log.Occurrences("An Incorrect Version Number Was Received In An RTP Packet."), 1);
    std::vector<uint8_t> extension = Rtp(0, 1, 0, 2, kSsrc, 0x90);
    Send(extension, 0);
    EXPECT_EQ(
        log.Occurrences("The RTP Header Extension Is Larger Than The Data Size Of The RTP Packet."),
        1);
}

TEST(RtpFraming, CodecTable) {
    struct Case {
        int codec;
        int64_t payload;
        int codecOut;
        int64_t frames;
        double frameMs;
    };
    const Case cases[] = {
        {0, 160, 0, 20, 1.0},    {8, 240, 8, 30, 1.0},  {4, 24, 138, 1, 30.0},
        {4, 40, 137, 2, 30.0},   {4, 30, 4, 3, 30.0},   {18, 20, 18, 2, 10.0},
        {15, 40, 15, 8, 2.5},    {13, 1, 13, 1, 1.0},   {160, 38, 160, 1, 20.0},
        {160, 50, 160, 1, 30.0}, {34, 900, 34, 1, 0.0}, {165, 4, 165, 1, 1.0},
    };
    for (const Case& c : cases) {
        const RtpFraming framing = FrameRtpPayload(c.codec, nullptr, c.payload);
        EXPECT_EQ(framing.codec, c.codecOut) << c.codec << "/" << c.payload;
        EXPECT_EQ(framing.frames, c.frames) << c.codec << "/" << c.payload;
        EXPECT_DOUBLE_EQ(framing.frameMs, c.frameMs) << c.codec << "/" << c.payload;
    }
    EXPECT_TRUE(FrameRtpPayload(13, nullptr, 1).comfortNoise);
    EXPECT_DOUBLE_EQ(FrameRtpPayload(34, nullptr, 10).unitsPerMs, 90.0);
}

// G.711 and its kin: a frame every 8 bytes of 1 ms, the payload size as it came (none for a
// negative one), the 8 kHz clock, nothing refined; their neighbours in the table are framed
// otherwise.
TEST(RtpFraming, ByteFramedCodecsTakeAFrameEveryEightBytes) {
    for (int codec : {0, 3, 5, 8, 12, 14, 16, 17, 130, 136, 139, 143}) {
        for (int64_t payload : {int64_t{-4}, int64_t{0}, int64_t{7}, int64_t{160}, int64_t{165}}) {
            SCOPED_TRACE(std::to_string(codec) + "/" + std::to_string(payload));
            const RtpFraming framing = FrameRtpPayload(codec, nullptr, payload);
            const int64_t size = payload < 0 ? 0 : payload;
            EXPECT_EQ(framing.codec, codec);
            EXPECT_EQ(framing.payloadSize, size);
            EXPECT_EQ(framing.frames, size / 8);
            EXPECT_DOUBLE_EQ(framing.frameMs, 1.0);
            EXPECT_EQ(framing.frameBytes, 8);
            EXPECT_DOUBLE_EQ(framing.unitsPerMs, 8.0);
            EXPECT_FALSE(framing.refined);
            EXPECT_FALSE(framing.comfortNoise);
            EXPECT_FALSE(framing.amrSid);
            EXPECT_FALSE(framing.amrUnresolved);
        }
    }
    for (int codec : {4, 13, 15, 18, 129, 137, 138, 144, 163}) {
        SCOPED_TRACE(codec);
        const RtpFraming framing = FrameRtpPayload(codec, nullptr, 160);
        EXPECT_FALSE(framing.frameBytes == 8 && framing.frameMs == 1.0 && framing.frames == 20);
    }
}

TEST(RtpFraming, AmrTableOfContents) {
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        int codec;
        int64_t frames;
        bool sid;
    };
    const Case cases[] = {
        {"two entries, mode 1", {0x70, 0x8C, 0x0C, 0, 0, 0}, 147, 2, false},
        {"one closing entry", {0x70, 0x0C, 0, 0}, 145, 1, false},
        {"invalid mode request", {0xA0, 0x8C, 0x0C, 0}, 145, 1, false},
        {"reserved frame type", {0xF0, 0xCC, 0x0C, 0}, 145, 1, false},
        {"SID", {0xF0, 0xC4, 0x44}, 154, 2, true},
        {"every entry open", {0x70, 0x8C, 0x8C}, 147, 3, false},
    };
    for (const Case& c : cases) {
        const RtpFraming framing =
            FrameRtpPayload(145, c.payload.data(), static_cast<int64_t>(c.payload.size()));
        EXPECT_EQ(framing.codec, c.codec) << c.name;
        EXPECT_EQ(framing.frames, c.frames) << c.name;
        EXPECT_EQ(framing.amrSid, c.sid) << c.name;
    }
}

TEST_F(RtpAnalyzerTest, NinetyOfAHundredGiveElevenPercentLoss) {
    std::vector<uint16_t> sequences;
    for (uint16_t sequence = 1; sequence <= 100; ++sequence)
        if (sequence % 10 != 5)
            sequences.push_back(sequence);
    SendG711(sequences);
    CRTP_Audio_Media_Channel& audio = Audio();
    EXPECT_EQ(audio.packets, 90u);
    EXPECT_EQ(audio.lostPackets, 10);
    EXPECT_NEAR(audio.lostPacketPercent.GetLast(), 10.0 / 90.0 * 100, 1e-9);
}

TEST_F(RtpAnalyzerTest, SequenceWrapKeepsCounting) {
    SendG711({65534, 65535, 0, 1, 2});
    CRTP_Audio_Media_Channel& audio = Audio();
    EXPECT_EQ(audio.sequenceCycles, 1);
    EXPECT_EQ(audio.lostPackets, 0);
    EXPECT_EQ(audio.burstCount, 0u);
}

TEST_F(RtpAnalyzerTest, DuplicatesAndLatePacketsNeverCountAsLoss) {
    // A late packet from before the sign bit turns and repeated packets: no false wrap, and
    // the repeats lower the loss rather than raise it.
    SendG711({0x7FFD, 0x7FFE, 0x8000, 0x7FFF, 0x8001, 0x8001, 0x8002});
    CRTP_Audio_Media_Channel& audio = Audio();
    EXPECT_EQ(audio.sequenceCycles, 0);
    EXPECT_EQ(audio.lostPackets, -1);
    EXPECT_EQ(audio.currentSequence, 0x8002);
}

TEST_F(RtpAnalyzerTest, BurstsCountConsecutiveGaps) {
    std::vector<uint16_t> sequences = Range(1, 10);
    for (uint16_t sequence : {12, 14, 16, 17})
        sequences.push_back(sequence);
    std::vector<double> bursts;
    for (uint16_t sequence : sequences) {
        Send(Rtp(0, sequence, 160 * sequence, 160), 20000 * int64_t{sequence});
        bursts.push_back(Audio().burstPacketLoss.GetLast());
    }
    EXPECT_EQ(bursts[10], 1);
    EXPECT_EQ(bursts[11], 2);
    EXPECT_EQ(bursts[12], 3);
    EXPECT_EQ(bursts[13], 0);
}

TEST_F(RtpAnalyzerTest, G711AtTwentyMillisecondsHasNoJitterAndItsThresholds) {
    g_AlarmThresholds.SetThresholds(AlarmRow::AudioJitter, 20, 40);
    g_AlarmThresholds.SetThresholds(AlarmRow::AudioInterval, 30, 50);
    SendG711(Range(100, 50), 8);
    CRTP_Audio_Media_Channel& audio = Audio();
    EXPECT_EQ(audio.kind, MEDIA_KIND_AUDIO);
    EXPECT_DOUBLE_EQ(audio.perfectInterval, 20.0);
    EXPECT_EQ(audio.packetInterval.GetCount(), 49);
    EXPECT_DOUBLE_EQ(audio.packetInterval.GetMean(), 20.0);
    EXPECT_DOUBLE_EQ(audio.jitter.GetLast(), 0.0);
    EXPECT_DOUBLE_EQ(audio.jitter.GetHighAlertThreshold(), 4.0);
    EXPECT_DOUBLE_EQ(audio.jitter.GetHighAlarmThreshold(), 8.0);
    EXPECT_DOUBLE_EQ(audio.packetInterval.GetHighAlertThreshold(), 26.0);
    EXPECT_DOUBLE_EQ(audio.packetInterval.GetHighAlarmThreshold(), 30.0);
    EXPECT_DOUBLE_EQ(audio.packetInterval.GetLowAlertThreshold(), 14.0);
    EXPECT_DOUBLE_EQ(audio.packetInterval.GetLowAlarmThreshold(), 10.0);
    EXPECT_DOUBLE_EQ(audio.perfectListeningR, 93);
    EXPECT_DOUBLE_EQ(audio.perfectConversationalMos, 4.18);
    EXPECT_EQ(audio.packetsPerSecond, 51);
    EXPECT_EQ(audio.codecDescription, "G.711 Alaw");
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_FIRST_DEST_AUDIO).GetTime(), kStart);
}

TEST_F(RtpAnalyzerTest, JitterFollowsTheArrivalSpread) {
    // Every other packet 4 ms late: |T - D| is 4 ms on each packet, the estimate climbs toward it.
    for (uint16_t sequence = 0; sequence < 40; ++sequence)
        Send(Rtp(0, sequence, 160u * sequence, 160),
             20000 * int64_t{sequence} + (sequence % 2 == 1 ? 4000 : 0));
    CRTP_Audio_Media_Channel& audio = Audio();
    EXPECT_GT(audio.jitter.GetLast(), 3.0);
    EXPECT_LT(audio.jitter.GetLast(), 4.0);
    EXPECT_DOUBLE_EQ(audio.packetInterval.GetMax(), 24.0);
}

// A restart clears every series of the stream, the duplicate-destination one only when the
// duplicate list made it.
TEST_F(RtpAnalyzerTest, ARestartClearsTheDuplicateSeriesOnlyWhereOneWasMade) {
    SendG711(Range(1, 5));
    CRTP_Audio_Media_Channel& audio = Audio();
    EXPECT_EQ(audio.GetDuplicateDestination(), nullptr);
    ASSERT_EQ(Send(Rtp(0, 100, 0, 160, 0x01020304), 200000), 1);
    EXPECT_EQ(audio.GetDuplicateDestination(), nullptr);
    audio.MakeDuplicateDestination().AddSample(120, audio.lastPacketTime, 0);
    ASSERT_EQ(audio.GetDuplicateDestination()->GetCount(), 1);
    ASSERT_EQ(Send(Rtp(0, 200, 0, 160, 0x05060708), 400000), 1);
    ASSERT_NE(audio.GetDuplicateDestination(), nullptr);
    EXPECT_EQ(audio.GetDuplicateDestination()->GetCount(), 0);
    EXPECT_EQ(audio.packets, 1u);
}

// A datagram of the stream's SSRC from another source restarts the stream (what it measured so
// far kept as a finished record), whatever the length of the addresses and wherever they
// differ; the same source on another flow continues it. Each IPv4 case runs with flows made as
// the IP layer makes them (whose keys settle the comparison) and made from texts, in every
// pairing.
TEST_F(RtpAnalyzerTest, AnotherSourceRestartsTheStreamWhereverItsAddressDiffers) {
    struct Case {
        const char* first;
        const char* second;
        int secondPort;
        bool restarts;
    };
    const Case cases[] = {
        {"10.0.0.1", "10.0.0.7", 5000, true},
        {"10.0.0.1", "90.0.0.1", 5000, true},
        {"10.0.0.1", "10.0.0.10", 5000, true},
        {"10.0.0.1", "10.0.0.1", 5000, false},
        {"192.168.100.21", "192.168.107.21", 5000, true},
        {"192.168.100.21", "192.168.100.29", 5000, true},
        {"192.168.100.21", "292.168.100.21", 5000, true},
        {"192.168.100.21", "192.168.100.21", 5002, true},
        {"192.168.100.21", "192.168.100.21", 5000, false},
        {"1.2.3.4", "1.2.3.5", 5000, true},
        {"1.2.3.4", "1.2.3.4", 5000, false},
        {"fd00::10:20:30:4", "fd00::10:20:30:5", 5000, true},
        {"fd00::10:20:30:4", "ed00::10:20:30:4", 5000, true},
        {"fd00::10:20:30:4", "fd00::10:20:30:4", 5000, false},
        {"fd00::1:2:3:4:5:6", "fd00::1:2:3:4:5:7", 5000, true},
        {"fd00::1:2:3:4:5:6", "fd00::1:2:3:4:5:6", 5000, false},
    };
    int port = 4100;
    int keyedRuns = 0;
    for (const Case& c : cases)
        for (const int keyed : {0, 1, 2, 3}) {
            SCOPED_TRACE(std::string(c.first) + " then " + c.second + ":" +
                         std::to_string(c.secondPort) + ", keyed " + std::to_string(keyed));
            const bool firstKeyed = (keyed & 1) != 0;
            const bool secondKeyed = (keyed & 2) != 0;
            auto first =
                firstKeyed ? KeyedFlow(c.first, 5000, port + 2) : Flow(c.first, 5000, port + 2);
            auto second = secondKeyed ? KeyedFlow(c.second, c.secondPort, port + 2)
                                      : Flow(c.second, c.secondPort, port + 2);
            if (!first || !second)
                continue;
            keyedRuns += keyed == 3 ? 1 : 0;
            port += 2;
            auto owner = std::make_shared<CSipCall>();
            CPayloadMap payloads;
            payloads.SetAt(0, 0);
            owner->AddRTPMediaKey("10.0.0.2", port, MEDIA_DEST_AUDIO, payloads);
            for (uint16_t sequence = 1; sequence <= 3; ++sequence)
                ASSERT_EQ(
                    Send(Rtp(0, sequence, 160u * sequence, 160), 20000 * sequence, first.get()), 1);
            ASSERT_EQ(Send(Rtp(0, 4, 640, 160), 80000, second.get()), 1);
            CCallMediaChannels* media = CCallMediaChannels::Of(*owner);
            ASSERT_NE(media, nullptr);
            const CRTP_Audio_Media_Channel& audio = *media->destAudio;
            EXPECT_EQ(audio.packets, c.restarts ? 1u : 4u);
            EXPECT_EQ(media->FinishedStreams().size(), c.restarts ? 1u : 0u);
            EXPECT_EQ(audio.sourceAddress, c.second);
            EXPECT_EQ(audio.sourcePort, c.secondPort);
        }
    EXPECT_EQ(keyedRuns, 10);
}

// SSRCs that take turns on a call's flow each keep their piece of the channel: the channel
// measures the SSRC of the datagram, the others wait as records of the call and go on where
// they stopped. An SSRC silent for kSsrcSilenceUs while another speaks has ended: its piece stays
// a finished record, and the SSRC that comes back after it starts a new one.
TEST_F(RtpAnalyzerTest, SsrcsTakingTurnsKeepAPieceEachUntilOneFallsSilent) {
    constexpr uint32_t kOther = 0x0B0B0B0B;
    const uint32_t turns[] = {kSsrc, kSsrc, kOther, kSsrc, kOther, kOther, kSsrc};
    uint16_t sequence[2] = {100, 900};
    int64_t time = 0;
    for (const uint32_t ssrc : turns) {
        uint16_t& next = sequence[ssrc == kSsrc ? 0 : 1];
        ASSERT_EQ(Send(Rtp(0, next, 160u * next, 160, ssrc), time), 1);
        ++next;
        time += 10000;
    }
    CCallMediaChannels& media = *CCallMediaChannels::Of(*call);
    CRTP_Audio_Media_Channel& audio = Audio();
    EXPECT_EQ(audio.ssrc, kSsrc);
    EXPECT_EQ(audio.packets, 4u);
    EXPECT_EQ(audio.lostPackets, 0);
    std::vector<CFinishedStream> pieces = media.FinishedStreams();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].ssrc, kOther);
    EXPECT_EQ(pieces[0].packets, 3u);
    EXPECT_EQ(pieces[0].lostPackets, 0);
    EXPECT_EQ(pieces[0].sourceAddress, "10.0.0.1");

    // The other SSRC speaks again long after both fell silent: both pieces ended.
    time += kSsrcSilenceUs;
    ASSERT_EQ(Send(Rtp(0, sequence[1], 160u * sequence[1], 160, kOther), time), 1);
    EXPECT_EQ(audio.ssrc, kOther);
    EXPECT_EQ(audio.packets, 1u);
    pieces = media.FinishedStreams();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].ssrc, kOther);
    EXPECT_EQ(pieces[0].packets, 3u);
    EXPECT_EQ(pieces[1].ssrc, kSsrc);
    EXPECT_EQ(pieces[1].packets, 4u);
    // The call's end ends the channel; no piece waits any more.
    ASSERT_TRUE(media.StopStreams());
    EXPECT_EQ(media.FinishedStreams().size(), 2u);
}

TEST_F(RtpAnalyzerTest, DynamicTypeThenAnotherRestartsAtTheThirdPacket) {
    Send(Rtp(126, 1, 0, 160), 0);
    CRTP_Audio_Media_Channel& audio = Audio();
    EXPECT_EQ(audio.payloadType, 126);
    Send(Rtp(0, 2, 160, 160), 20000);
    EXPECT_EQ(audio.packets, 2u);
    EXPECT_TRUE(audio.IsPending());
    Send(Rtp(0, 3, 320, 160), 40000);
    EXPECT_EQ(audio.packets, 1u);
    EXPECT_FALSE(audio.IsPending());
    EXPECT_EQ(audio.codec, 0);
    EXPECT_EQ(audio.firstSequence, 3);
}

TEST_F(RtpAnalyzerTest, PayloadTypeChangeIsReportedOnceAndComparesPayloadTypes) {
    SendG711(Range(1, 5), 0);
    for (uint16_t sequence = 6; sequence < 10; ++sequence)
        Send(Rtp(sequence % 2 == 0 ? 8 : 0, sequence, 160u * sequence, 160),
             20000 * int64_t{sequence});
    EXPECT_EQ(log.Occurrences("The RTP Payload Type Has Changed. "), 1);
    EXPECT_EQ(log.Occurrences("Expected = 0\nReceived = 8"), 1);
    EXPECT_EQ(Audio().payloadType, 0);
    EXPECT_EQ(Audio().payloadTypeChangeReported, 1);
}

TEST_F(RtpAnalyzerTest, TonePacketsAreNoPayloadTypeChange) {
    SendG711(Range(1, 5), 0);
    Send(Event(6, 800, 5, false, 160), 100000);
    Send(Rtp(0, 7, 960, 160), 120000);
    Send(Rtp(0, 8, 1120, 160), 140000);
    EXPECT_EQ(log.Occurrences("The RTP Payload Type Has Changed"), 0);
}

TEST_F(RtpAnalyzerTest, FourPacketsOfOneToneGiveOneDigit) {
    SendG711(Range(1, 3), 0);
    Send(Event(4, 480, 5, false, 160), 60000);
    Send(Event(5, 480, 5, false, 320), 80000);
    Send(Event(6, 480, 5, true, 480), 100000);
    Send(Event(7, 480, 5, true, 480), 120000);
    CRTP_Audio_Media_Channel& audio = Audio();
    EXPECT_EQ(audio.GetDTMFEventCount(), 4u);
    EXPECT_EQ(audio.GetDTMFDigits(), "5");
    Send(Event(8, 1280, 11, false, 160), 300000);
    EXPECT_EQ(audio.GetDTMFDigits(), "5#");
    const auto& events = audio.GetDTMFEvents();
    EXPECT_EQ(events.front()->elapsed.GetTime(), 0);
    EXPECT_EQ((*std::next(events.begin()))->elapsed.GetTime(), 20000);
    EXPECT_EQ(events.front()->power, 0x0A);
    EXPECT_TRUE(events.back()->digit == '#');
    EXPECT_TRUE((*std::next(events.begin(), 2))->IsEnd());
    // Tone packets are left out of the timing: no interval sample for them or the next one.
    EXPECT_EQ(audio.packetInterval.GetCount(), 2);
    // A 20-byte packet is not a telephone event.
    std::vector<uint8_t> longer = Event(9, 2000, 7, false, 160);
    longer.resize(20);
    Send(longer, 320000);
    EXPECT_EQ(audio.GetDTMFEventCount(), 5u);
}

// A caller that sends its key presses under an SSRC of their own (sipp does): the stream
// restarts with telephone events, which get no voice-quality stream and no warning about a
// codec the library cannot rate, whether the callee's SDP announced the events' payload type
// (101) or not (102); the last speech's figures go with the restart. Speech under the new SSRC
// creates the stream again where the events had the announced type.
TEST_F(RtpAnalyzerTest, EventsUnderANewSsrcAskForNoVoiceQualityStream) {
    constexpr uint32_t kEventSsrc = 0x01020304;
    const struct {
        uint8_t payloadType;
        bool waitsForSpeech;
    } cases[] = {{101, true}, {102, false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << "payload type " << int{test.payloadType});
        TearDown();
        SetUp();
        SendG711(Range(1, 60), 0);
        CRTP_Audio_Media_Channel& audio = Audio();
        VQmonStreamMetrics quality{};
        ASSERT_TRUE(audio.voiceQuality.PeekQOSInfo(quality));
        for (uint16_t i = 0; i < 3; ++i) {
            std::vector<uint8_t> bytes = Event(static_cast<uint16_t>(500 + i), 9600, 1, i == 2,
                                               static_cast<uint16_t>(160 * (i + 1)));
            bytes[1] = test.payloadType;
            for (int b = 0; b < 4; ++b)
                bytes[8 + b] = static_cast<uint8_t>(kEventSsrc >> (24 - 8 * b));
            EXPECT_EQ(Send(bytes, 1200000 + 20000 * int64_t{i}), 1);
        }
        EXPECT_EQ(audio.ssrc, kEventSsrc);
        EXPECT_EQ(audio.packets, 3u);
        EXPECT_EQ(audio.GetDTMFDigits(), "1");
        EXPECT_EQ(audio.waitingForSpeech, test.waitsForSpeech ? 1 : 0);
        EXPECT_FALSE(audio.voiceQuality.IsActive());
        EXPECT_EQ(log.Occurrences("AudioQOS: Unknown VQMon stream type"), 0);
        std::memset(&quality, 0xFF, sizeof quality);
        EXPECT_FALSE(audio.voiceQuality.PeekQOSInfo(quality));
        const VQmonStreamMetrics zero{};
        EXPECT_EQ(std::memcmp(&quality, &zero, sizeof quality), 0);
        for (uint16_t i = 0; i < 10; ++i) {
            std::vector<uint8_t> speech =
                Rtp(0, static_cast<uint16_t>(503 + i), static_cast<uint32_t>(10080 + 160 * i), 160,
                    kEventSsrc);
            ASSERT_EQ(Send(speech, 1260000 + 20000 * int64_t{i}), 1);
        }
        EXPECT_EQ(audio.waitingForSpeech, 0);
        EXPECT_EQ(audio.voiceQuality.IsActive(), test.waitsForSpeech);
        EXPECT_EQ(log.Occurrences("AudioQOS: Unknown VQMon stream type"), 0);
    }
}

// A flow keeps the codec its payload type gave until the call's map changes: a payload type
// that signalling maps anew (here the events' type taken for speech) gives the new codec from
// the next datagram on.
TEST_F(RtpAnalyzerTest, ANewCodecForThePayloadTypeTakesEffectAtTheNextDatagram) {
    for (uint16_t i = 0; i < 3; ++i)
        ASSERT_EQ(Send(Event(static_cast<uint16_t>(1 + i), 0, 1, i == 2,
                             static_cast<uint16_t>(160 * (i + 1))),
                       20000 * int64_t{i}),
                  1);
    CRTP_Audio_Media_Channel& audio = Audio();
    ASSERT_EQ(audio.waitingForSpeech, 1);
    ASSERT_EQ(Send(Rtp(101, 4, 480, 160), 60000), 1);
    EXPECT_EQ(audio.waitingForSpeech, 1); // still the events' codec: no speech yet

    call->FindRTPDescriptor("10.0.0.2", 4000)->SetCodec(101, 0);
    ASSERT_EQ(Send(Rtp(101, 5, 640, 160), 80000), 1);
    EXPECT_EQ(audio.waitingForSpeech, 0);
    EXPECT_EQ(audio.codec, 0);
}

TEST_F(RtpAnalyzerTest, VideoFramesGiveTheIntervalAndEarlyAndLatePackets) {
    CPayloadMap payloads;
    payloads.SetAt(34, 34);
    call->AddRTPMediaKey("10.0.0.2", 4002, MEDIA_DEST_VIDEO, payloads);
    auto video = Flow("10.0.0.1", 5002, 4002);
    // Frames every 100 ms of RTP time, arriving after 100, 40 and 160 ms; a packet within a
    // frame (no marker) between them.
    EXPECT_EQ(Send(Rtp(34, 1, 0, 900, kSsrc, 0x80, true), 0, video.get()), 1);
    EXPECT_EQ(Send(Rtp(34, 2, 9000, 900, kSsrc, 0x80, false), 50000, video.get()), 1);
    EXPECT_EQ(Send(Rtp(34, 3, 9000, 900, kSsrc, 0x80, true), 100000, video.get()), 1);
    EXPECT_EQ(Send(Rtp(34, 4, 18000, 900, kSsrc, 0x80, true), 140000, video.get()), 1);
    EXPECT_EQ(Send(Rtp(34, 5, 27000, 900, kSsrc, 0x80, true), 300000, video.get()), 1);
    CRTP_Video_Media_Channel& stream = *CCallMediaChannels::Of(*call)->destVideo;
    EXPECT_EQ(stream.kind, MEDIA_KIND_VIDEO);
    EXPECT_EQ(stream.frames, 4u);
    EXPECT_DOUBLE_EQ(stream.perfectInterval, 100.0);
    EXPECT_EQ(stream.earlyPackets, 1u);
    EXPECT_EQ(stream.latePackets, 1u);
    EXPECT_EQ(stream.packetInterval.GetCount(), 3);
    EXPECT_DOUBLE_EQ(stream.packetInterval.GetMax(), 160.0);
    EXPECT_EQ(stream.lostPackets, 0);
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_FIRST_DEST_VIDEO).GetTime(), kStart);
}

TEST(DTMFEvent, KeypadCharacters) {
    const std::pair<uint8_t, char> cases[] = {{0, '0'},  {9, '9'},  {10, '*'}, {11, '#'}, {12, 'A'},
                                              {15, 'D'}, {16, 'F'}, {17, '?'}, {200, '?'}};
    for (const auto& [event, digit] : cases)
        EXPECT_EQ(DTMFEventToChar(event), digit) << int{event};
}

TEST_F(RtpAnalyzerTest, DatagramsWithoutACallAreCountedThenDead) {
    // Without rogue-stream analysis nothing takes such a stream.
    Configuration.SetAnalyzeRogueAudio(false);
    Configuration.SetAnalyzeRogueVideo(false);
    auto stray = Flow("10.0.0.9", 7000, 7002);
    ExpectStrayDatagramsCountedThenDead(*stray);
}

TEST_F(RtpAnalyzerTest, APausedLiveInputEndsTheMeasurementsButAReplayGoesOn) {
    for (const bool replay : {false, true}) {
        SCOPED_TRACE(replay ? "replay" : "live");
        SetUp(); // a call and a stream of its own
        Configuration.SetReplayMode(replay);
        SendG711(Range(1, 5));
        g_InputPaused = true;
        // The paused input let packets 6 to 9 go.
        ASSERT_EQ(Send(Rtp(0, 10, 160 * 9, 160), 20000 * 9), 1);
        g_InputPaused = false;
        ASSERT_EQ(Send(Rtp(0, 11, 160 * 10, 160), 20000 * 10), 1);
        EXPECT_EQ(Audio().paused, replay ? 0 : 1);
        EXPECT_EQ(Audio().lostPackets, replay ? 4 : 0);
        EXPECT_EQ(Audio().packets, 7u);
    }
    Configuration.SetReplayMode(false);
}

TEST_F(RtpAnalyzerTest, GuardsRefuseWithAProgramError) {
    auto wrongType = Flow("10.0.0.1", 5000, 4000);
    wrongType->SetType(FLOW_RTCP);
    EXPECT_EQ(Send(Rtp(0, 1, 0, 160), 0, wrongType.get()), 0);
    EXPECT_EQ(log.Count("RTP_Analyzer: returning FALSE - APO Type is not RTP"), 1);
    EXPECT_EQ(RTP_Analyzer(nullptr, flow.get()), 0);
    EXPECT_EQ(log.Count("RTP_Analyzer: returning FALSE - Packet Object is NULL"), 1);
    CPacket packet;
    EXPECT_EQ(RTP_Analyzer(&packet, nullptr), 0);
    EXPECT_EQ(log.Count("RTP_Analyzer: returning FALSE - Current APO is NULL"), 1);
}

TEST_F(RtpAnalyzerTest, StoppedStreamRefusesAndLossIsAddedOnce) {
    std::vector<uint16_t> sequences;
    for (uint16_t sequence = 1; sequence <= 20; ++sequence)
        if (sequence != 10 && sequence != 11)
            sequences.push_back(sequence);
    SendG711(sequences);
    CRTP_Audio_Media_Channel& audio = Audio();
    EXPECT_EQ(audio.lostPackets, 2);
    g_LostPackets.store(0);
    audio.Set_Stop(1);
    audio.Set_Stop(1);
    EXPECT_EQ(g_LostPackets.load(), 2);
    EXPECT_EQ(Send(Rtp(0, 21, 3200, 160), 400000), 0);
    EXPECT_EQ(log.Count("RTP_Analyzer: returning FALSE - Get_Stop() is TRUE"), 1);
    g_LostPackets.store(0);
}

// A stream that keeps sending after its call stopped it refuses every packet; the refusal line
// is held to its budget so that such a stream cannot fill the disk.
TEST_F(RtpAnalyzerTest, RefusalLinesAreHeldToTheirBudget) {
    SendG711({1, 2, 3});
    Audio().Set_Stop(1);
    const char* refusal = "RTP_Analyzer: returning FALSE - Get_Stop() is TRUE";
    for (uint16_t sequence = 4; sequence < 54; ++sequence)
        Send(Rtp(0, sequence, 160 * sequence, 160), 20000 * int64_t{sequence});
    EXPECT_EQ(log.Count(refusal), CTrafficLogBudget::kLinesPerWindow);
    // A minute of capture time later the next line comes, after a note of those held back.
    Send(Rtp(0, 54, 160 * 54, 160), 61000000);
    EXPECT_EQ(log.Count(refusal), CTrafficLogBudget::kLinesPerWindow + 1);
    EXPECT_EQ(log.Count("(30 similar lines were held back)"), 1);
    g_LostPackets.store(0);
}

TEST_F(RtpAnalyzerTest, LargePacketsAndLongCallsFeedTheLibraryWithoutOverflow) {
    EXPECT_EQ(VoiceQualityFrames(0, 200), 400);
    EXPECT_EQ(VoiceQualityFrames(18, 200), 200);
    EXPECT_EQ(CAudioQOS::FrameCount(400), 255);
    // A 64000-byte G.711 payload and a packet five hours into the stream are taken.
    EXPECT_EQ(Send(Rtp(0, 1, 0, 160), 0), 1);
    EXPECT_EQ(Send(Rtp(0, 2, 160, 64000), 20000), 1);
    EXPECT_EQ(Send(Rtp(0, 3, 320, 160), int64_t{5} * 3600 * 1000000), 1);
    EXPECT_EQ(Audio().packets, 3u);
}

TEST_F(RtpAnalyzerTest, QualitySamplesFollowTrafficNotReaders) {
    // 30 seconds' worth at 51 packets a second: the analyzer brings the figures up to date once.
    SendG711(Range(1, 1600), 0);
    CRTP_Audio_Media_Channel& audio = Audio();
    const int64_t before = audio.voiceQuality.ListeningRFactor().GetCount();
    VQmonStreamMetrics metrics{};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(audio.voiceQuality.PeekQOSInfo(metrics));
    EXPECT_EQ(audio.voiceQuality.ListeningRFactor().GetCount(), before);
    EXPECT_GE(metrics.listeningR, 90);
    EXPECT_EQ(before, 1);
}

TEST_F(RtpAnalyzerTest, CallCountersAndRowsFollowThePackets) {
    SendG711(Range(1, 120), 0);
    auto counter = [&](int which) {
        return call->Counter(
            static_cast<enum CVoIPCall::Counter>(CVoIPCall::kFirstMediaCounter + which));
    };
    EXPECT_EQ(counter(RTP_CALL_PACKETS), 120u);
    EXPECT_EQ(counter(RTP_CALL_BYTES), 120u * 172);
    EXPECT_EQ(counter(RTP_CALL_PAYLOAD_BYTES), 120u * 160);
    EXPECT_EQ(counter(RTP_CALL_DEST_PACKETS), 120u);
    EXPECT_EQ(RtpCounters().audioPackets.load(), 120);
    EXPECT_EQ(RtpCounters().codecPackets[0].load(), 120);
    EXPECT_EQ(Audio().packetSize.GetMean(), 172);
}

// A datagram counts on its call's source side when its flow comes from the call's source IP.
// The flow remembers the answer past its first rows, and asks again whenever the call's source
// IP is set anew, however often that happens.
TEST_F(RtpAnalyzerTest, CallSideCountsFollowTheCallsSourceIP) {
    auto counter = [&](int which) {
        return call->Counter(
            static_cast<enum CVoIPCall::Counter>(CVoIPCall::kFirstMediaCounter + which));
    };
    struct Step {
        const char* sourceIP; // null: left as it is
        int setTimes;
        uint64_t sourcePackets;
        uint64_t destPackets;
    };
    const Step steps[] = {
        {nullptr, 0, 0, 120},       // no source IP yet: the destination side
        {"10.0.0.1", 1, 10, 120},   // the flow's own address
        {"10.0.0.9", 1, 10, 130},   // another
        {"10.0.0.1", 1, 20, 130},   // back
        {"10.0.0.9", 256, 20, 140}, // set as often as a byte counts: no wrap to the same count
        {"10.0.0.1", 1, 30, 140},   // and on from there
    };
    uint16_t next = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.sourceIP != nullptr ? step.sourceIP : "none");
        for (int i = 0; i < step.setTimes; ++i)
            call->SetSourceIP(step.sourceIP);
        const uint16_t count = next == 1 ? 120 : 10;
        SendG711(Range(next, count));
        next = static_cast<uint16_t>(next + count);
        EXPECT_EQ(counter(RTP_CALL_SOURCE_PACKETS), step.sourcePackets);
        EXPECT_EQ(counter(RTP_CALL_DEST_PACKETS), step.destPackets);
    }
    EXPECT_EQ(call->GetSourceChanges(), CDataConnection::kSourceChangesCounted);
}

// The process-wide counters a datagram adds to are added to with a plain load and store: a
// reset on another thread that lands between the two is undone by the store, and the analyzer
// makes it again before its next datagram counts. Stream counts, which it does not touch that
// way, keep what the reset left.
TEST_F(RtpAnalyzerTest, ResetOnAnotherThreadIsNotUndoneByACountInFlight) {
    SendG711(Range(1, 10));
    RtpAnalyzerCounters& counters = RtpCounters();
    EXPECT_EQ(counters.audioPackets.load(), 10);
    std::thread([] { RtpCounters().Reset(); }).join();
    EXPECT_EQ(counters.audioPackets.load(), 0);
    EXPECT_EQ(counters.codecPackets[0].load(), 0);
    // The store of an add that read the count before the reset.
    counters.audioPackets.store(11);
    counters.sipMediaBytes.store(10 * 172 + 172);
    counters.audioStreams.store(3);
    SendG711(Range(11, 5));
    EXPECT_EQ(counters.audioPackets.load(), 5);
    EXPECT_EQ(counters.codecPackets[0].load(), 5);
    EXPECT_EQ(counters.sipMediaBytes.load(), 5 * 172);
    EXPECT_EQ(counters.audioStreams.load(), 3);
}

// The call's counters that an audio datagram adds to share one cache line, counted as in the
// allocation std::make_shared makes, whose count before the call (16 bytes) starts a line in
// the allocator's classes of calls.
TEST(RtpCallCounters, AnAudioDatagramsCountersShareOneLine) {
    const auto call = std::make_shared<CSipCall>();
    const auto* object = reinterpret_cast<const char*>(call.get());
    const auto at = [&](int which) {
        const auto counter =
            static_cast<enum CVoIPCall::Counter>(CVoIPCall::kFirstMediaCounter + which);
        return reinterpret_cast<const char*>(&call->Counter(counter)) - object + 16;
    };
    EXPECT_EQ(at(RTP_CALL_PACKETS) % 64, 0);
    for (const int which : {RTP_CALL_BYTES, RTP_CALL_PAYLOAD_BYTES, RTP_CALL_AUDIO_PAYLOAD_BYTES,
                            RTP_CALL_SOURCE_PACKETS, RTP_CALL_SOURCE_BYTES, RTP_CALL_DEST_PACKETS,
                            RTP_CALL_DEST_BYTES})
        EXPECT_EQ(at(which) / 64, at(RTP_CALL_PACKETS) / 64) << which;
}

// A flow remembers its call and stream between datagrams; whatever changes the call or the
// stream behind the flow must send the next datagrams where a fresh look-up would.
TEST_F(RtpAnalyzerTest, AFlowTakenOverByAnotherCallOrStreamFeedsTheNewOne) {
    // Returns the call that should take the later datagrams; a new SSRC or media type goes to
    // `ssrc` and `mediaType`.
    using Change = std::shared_ptr<CSipCall> (*)(std::shared_ptr<CSipCall> & first, CAPO & flow,
                                                 uint32_t & ssrc, int& mediaType);
    struct Case {
        const char* name;
        Change change;
    };
    const Case cases[] = {
        {"the call lets go of the flow and another call takes it",
         [](std::shared_ptr<CSipCall>& first, CAPO& flow, uint32_t&, int&) {
             auto second = std::make_shared<CSipCall>();
             Announce(*second, MEDIA_DEST_AUDIO);
             flow.RemoveUser(first.get());
             flow.AddUser(second.get());
             return second;
         }},
        {"the call is freed and a new one, made in its place, takes the flow",
         [](std::shared_ptr<CSipCall>& first, CAPO& flow, uint32_t&, int&) {
             first.reset();
             auto second = std::make_shared<CSipCall>();
             Announce(*second, MEDIA_DEST_AUDIO);
             flow.AddUser(second.get());
             return second;
         }},
        {"the call announces the address as its other side under a new SSRC",
         [](std::shared_ptr<CSipCall>& first, CAPO&, uint32_t& ssrc, int& mediaType) {
             first->RemoveRTPMediaKey("10.0.0.2", 4000);
             Announce(*first, MEDIA_SOURCE_AUDIO);
             ssrc = 0x01020304;
             mediaType = MEDIA_SOURCE_AUDIO;
             return first;
         }},
    };
    for (const Case& c : cases) {
        ResetRtpAnalysis();
        RTPAddressList().ClearUnlocked();
        auto first = std::make_shared<CSipCall>();
        Announce(*first, MEDIA_DEST_AUDIO);
        auto target = Flow("10.0.0.1", 5000, 4000);
        for (uint16_t sequence = 0; sequence < 20; ++sequence)
            ASSERT_EQ(Send(Rtp(0, sequence, 160u * sequence, 160), 20000 * int64_t{sequence},
                           target.get()),
                      1)
                << c.name;
        uint32_t ssrc = kSsrc;
        int mediaType = MEDIA_DEST_AUDIO;
        std::shared_ptr<CSipCall> taker = c.change(first, *target, ssrc, mediaType);
        for (uint16_t sequence = 20; sequence < 30; ++sequence)
            EXPECT_EQ(Send(Rtp(0, sequence, 160u * sequence, 160, ssrc), 20000 * int64_t{sequence},
                           target.get()),
                      1)
                << c.name;
        CCallMediaChannels& media = *CCallMediaChannels::Of(*taker);
        auto& fed = mediaType == MEDIA_DEST_AUDIO ? media.destAudio : media.sourceAudio;
        ASSERT_NE(fed.Find(), nullptr) << c.name;
        EXPECT_EQ(fed->packets, 10u) << c.name;
        if (taker != first && first) {
            EXPECT_EQ(CCallMediaChannels::Of(*first)->destAudio->packets, 20u) << c.name;
        }
        if (taker == first) {
            EXPECT_EQ(media.destAudio->packets, 20u) << c.name;
        }
        target.reset();
        taker.reset();
        first.reset();
    }
}

} // namespace

TEST(RtpAnalyzerCaptureTest, AWatchedCallWritesItsMediaCaptureFileUntilItEnds) {
    namespace fs = std::filesystem;
    testkit::TempDir dir;
    const fs::path previous = fs::current_path();
    fs::create_directory(dir.Path() / "Audio Capture Files");
    fs::current_path(dir.Path());
    ResetRtpAnalysis();
    Configuration.SetCaptureMedia(true);
    SetCreatedFileCount(0);
    CPacketParameters parameters;
    constexpr int kPackets = 10;
    constexpr size_t kPacket = 12 + 160;
    for (const int format : {MEDIA_CAPTURE_PAYLOAD, MEDIA_CAPTURE_PACKETIZED}) {
        SCOPED_TRACE(format);
        Configuration.SetCaptureMediaFormat(format);
        RTPAddressList().ClearUnlocked();
        auto call = std::make_shared<CSipCall>();
        CPayloadMap payloads;
        payloads.SetAt(0, 0);
        call->AddRTPMediaKey("10.0.0.2", 4000, MEDIA_DEST_AUDIO, payloads);
        call->SetWatched();
        CAPO flow("10.0.0.1", 5000, "10.0.0.2", 4000, 17, &parameters);
        flow.SetType(FLOW_RTP);
        for (uint16_t sequence = 0; sequence < kPackets; ++sequence) {
            const std::vector<uint8_t> bytes = Rtp(0, sequence, 160u * sequence, 160);
            CPacket packet(bytes.data(), bytes.size());
            CClock_Time time;
            time.SetTime(kStart + 20000 * int64_t{sequence});
            packet.SetCaptureTime(time);
            ++flow.totalDatagrams;
            ASSERT_EQ(RTP_Analyzer(&packet, &flow), 1);
        }
        CRTP_Audio_Media_Channel& audio = *CCallMediaChannels::Of(*call)->destAudio;
        ASSERT_TRUE(audio.IsCapturing());
        const fs::path file = audio.capture.Find()->GetFileName();
        EXPECT_EQ(file.extension(), ".g711u");
        // The call's end completes the file.
        CCallMediaChannels::Of(*call)->StopStreams();
        EXPECT_FALSE(audio.IsCapturing());
        const std::string text = testkit::ReadFile(file);
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        if (format == MEDIA_CAPTURE_PAYLOAD) {
            EXPECT_EQ(bytes, std::vector<uint8_t>(kPackets * 160, 0xD5));
        } else {
            ASSERT_EQ(bytes.size(), 1024 + kPackets * (32 + kPacket) + 32 + 1024);
            const size_t second = 1024 + 32 + kPacket;
            EXPECT_EQ(bytes[second], kPacket);                              // record length
            EXPECT_EQ(bytes[second + 8], 1);                                // sequence step
            EXPECT_EQ(bytes[second + 16] | bytes[second + 17] << 8, 20000); // microseconds
            EXPECT_EQ(bytes[second + 32 + 1], 0); // the packet itself: payload type 0
            const size_t end = bytes.size() - 1024 - 32;
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + end, bytes.begin() + end + 32),
                      std::vector<uint8_t>(32, 0));
        }
    }
    RTPAddressList().ClearUnlocked();
    UninstallMediaSupport();
    Configuration.SetDefaults();
    SetCreatedFileCount(0);
    fs::current_path(previous);
}

// Best values are taken once per codec: a stream that turns from G.711 to G.729 and back is
// rated each time against the codec it carries, and the values of a codec it returns to are
// that codec's again, not the last ones taken.
TEST_F(RtpAnalyzerTest, BestValuesFollowTheCodecTheStreamCarriesNow) {
    uint16_t sequence = 1;
    const auto send = [&](uint8_t payloadType, int payload, int count) {
        for (int i = 0; i < count; ++i, ++sequence)
            ASSERT_EQ(Send(Rtp(payloadType, sequence, 160 * uint32_t{sequence}, payload),
                           20000 * int64_t{sequence}),
                      1)
                << sequence;
    };
    send(0, 160, 10);
    CRTP_Audio_Media_Channel& audio = Audio();
    EXPECT_EQ(audio.perfectValuesCodec, 0);
    const double g711 = audio.perfectListeningR;
    EXPECT_DOUBLE_EQ(g711, 93);
    send(18, 20, 10);
    EXPECT_EQ(audio.perfectValuesCodec, 18);
    const double g729 = audio.perfectListeningR;
    EXPECT_GT(g729, 0);
    EXPECT_LT(g729, g711);
    EXPECT_EQ(audio.g729Seen, 1);
    send(0, 160, 10);
    EXPECT_EQ(audio.perfectValuesCodec, 0);
    EXPECT_DOUBLE_EQ(audio.perfectListeningR, g711);
    send(18, 20, 3);
    EXPECT_EQ(audio.perfectValuesCodec, 18);
    EXPECT_DOUBLE_EQ(audio.perfectListeningR, g729);
}

// A call that still lists itself as the flow's user while no one holds a share of it any more
// (as while it is being freed) is no call to the analyzer: its datagrams go as a stray flow's.
TEST_F(RtpAnalyzerTest, AFlowsUserWithoutAShareIsNoCall) {
    Configuration.SetAnalyzeRogueAudio(false);
    Configuration.SetAnalyzeRogueVideo(false);
    auto unshared = std::make_unique<CSipCall>();
    auto stray = Flow("10.0.0.9", 7000, 7002);
    stray->AddUser(unshared.get());
    ExpectStrayDatagramsCountedThenDead(*stray);
    const int packets = int{CVoIPCall::kFirstMediaCounter} + int{RTP_CALL_PACKETS};
    EXPECT_EQ(unshared->Counter(static_cast<enum CVoIPCall::Counter>(packets)), 0u);
    stray->RemoveUser(unshared.get());
}
