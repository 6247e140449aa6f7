// RTP streams replayed through the whole analyzer, each counted once and right: every stream
// tshark lists is a stream of the probe's (a call's live channel, a finished piece of one, or a
// rogue stream) with tshark's packets, loss and jitter, and no stream more.
#include "calls/QualityRollup.h"
#include "calls/VoIPCall.h"
#include "core/Configuration.h"
#include "core/ViewMessages.h"
#include "media/CallMediaChannels.h"
#include "media/CodecNames.h"
#include "media/FinishedStream.h"
#include "media/PerfectVQMon.h"
#include "media/RTP_Media_Channel.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/TestPaths.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Not compared: the probe's mean leaves out the leading zero samples of a series, tshark's
// does not.
constexpr double kNotCompared = -1;

// Whether a stream's voice quality rates anything.
enum class Rating { NotCompared, Rated, Unrated };

// The loss a generator drew for a stream: its percent and the burst ratio of its two-state
// model, counted from the losses themselves.
struct DrawnLoss {
    double percent = 0;
    double burstRatio = 0;
};

struct ExpectedStream {
    const char* source; // "address:port"
    const char* dest;
    uint32_t ssrc;
    const char* codec; // the probe's codec text
    uint64_t packets;
    int64_t lost;
    double meanJitter; // ms
    double maxJitter;  // ms
    Rating rating = Rating::NotCompared;
    // The listening R factor the stream must have (within 1), kNotCompared when none.
    double listeningR = kNotCompared;
    // With a percent: the listening R of G.107's E-model for G.729 (Ie 10, Bpl 19) at this
    // loss, within 1.
    DrawnLoss loss = {};
};

struct ExpectedCall {
    const char* callId;
    int state;
};

struct MediaCase {
    const char* name;
    const char* file;
    std::vector<ExpectedCall> calls;
    std::vector<ExpectedStream> streams;
};

void PrintTo(const MediaCase& c, std::ostream* out) {
    *out << c.name;
}

// What the probe measured of one stream, from a live channel, a finished piece or a rogue.
struct MeasuredStream {
    std::string callId; // empty for a rogue stream
    std::string codec;
    uint64_t packets = 0;
    int64_t lost = 0;
    double meanJitter = 0;
    double maxJitter = 0;
    bool rated = false;
    double listeningR = 0;
};

// G.107 (06/2015) with its default transmission parameters: R = 93.2 - Ie,eff, where
// Ie,eff = Ie + (95 - Ie) * Ppl / (Ppl / BurstR + Bpl) (equation 7-29); random loss has a burst
// ratio of 1, and a pattern drawn a little smoother than random counts as random.
double G107ListeningR(double ie, double bpl, const DrawnLoss& loss) {
    const double burstRatio = std::max(1.0, loss.burstRatio);
    const double ieEff = ie + (95 - ie) * loss.percent / (loss.percent / burstRatio + bpl);
    return 93.2 - ieEff;
}

std::string StreamKey(const std::string& source, const std::string& dest, uint32_t ssrc) {
    char ssrcText[16];
    std::snprintf(ssrcText, sizeof ssrcText, "%08X", ssrc);
    return source + ">" + dest + "#" + ssrcText;
}

MeasuredStream Measured(CRTP_Media_Channel& stream, const std::string& callId) {
    const StreamQualityInputs quality =
        ReadQualityInputs(stream, stream.kind == MEDIA_KIND_AUDIO, true);
    return {callId,
            stream.codecDescription,
            stream.packets,
            stream.lostPackets,
            stream.jitter.GetMean(),
            stream.jitter.GetMax(),
            quality.hasVoiceQuality,
            static_cast<double>(quality.listeningR)};
}

std::string Address(const std::string& address, int port) {
    return address + ":" + std::to_string(port);
}

const MediaCase kCases[] = {
    // tshark -r dtmf_own_ssrc.pcapng -q -z rtp,streams -z sip,stat: one call (INVITE, 180, 200,
    // ACK, BYE, 200); per direction 12 g711A packets of SSRC 0xDEE0EE8F and 10 telephone events
    // of SSRC 0x0E05384E on the same addresses. The probe listed only the 10 events per
    // direction: the G.711 packets' figures vanished with the SSRC change.
    {"dtmf_own_ssrc",
     "dtmf_own_ssrc.pcapng",
     {{"1-10358@127.0.0.1", STATE_COMPLETED}},
     {{"127.0.0.1:37200", "127.0.0.1:36200", 0xDEE0EE8F, "G.711 Alaw", 12, 0, 0.069, 0.107},
      {"127.0.0.1:36200", "127.0.0.1:37200", 0xDEE0EE8F, "G.711 Alaw", 12, 0, 0.290, 0.469},
      {"127.0.0.1:37200", "127.0.0.1:36200", 0x0E05384E, "Dynamic", 10, -2, 0.0, 0.0},
      {"127.0.0.1:36200", "127.0.0.1:37200", 0x0E05384E, "DTMF", 10, -2, 0.0, 0.0}}},
    // tshark -r shared_answer_port.pcapng -d udp.port==5072,sip -d udp.port==5063,sip -q
    // -z rtp,streams -z sip,stat: three calls whose answers all announce 127.0.0.1:6100. Each
    // call's leg to 6100 is its own (before, the legs crossed calls: "lost 14150").
    {"shared_answer_port",
     "shared_answer_port.pcapng",
     {{"1-25585@127.0.0.1", STATE_COMPLETED},
      {"2-25585@127.0.0.1", STATE_COMPLETED},
      {"3-25585@127.0.0.1", STATE_COMPLETED}},
     {{"127.0.0.1:7100", "127.0.0.1:6100", 0xDEE0EE8F, "G.711 Alaw", 13, 0, 0.070, 0.114},
      {"127.0.0.1:6100", "127.0.0.1:7100", 0xDEE0EE8F, "G.711 Alaw", 13, 0, 0.066, 0.112},
      {"127.0.0.1:7104", "127.0.0.1:6100", 0xDEE0EE8F, "G.711 Alaw", 10, 0, 0.061, 0.118},
      {"127.0.0.1:6100", "127.0.0.1:7104", 0xDEE0EE8F, "G.711 Alaw", 10, 0, 0.061, 0.117},
      {"127.0.0.1:7108", "127.0.0.1:6100", 0xDEE0EE8F, "G.711 Alaw", 7, 0, 0.051, 0.128},
      {"127.0.0.1:6100", "127.0.0.1:7108", 0xDEE0EE8F, "G.711 Alaw", 7, 0, 0.050, 0.127},
      {"127.0.0.1:7100", "127.0.0.1:6100", 0x0E05384E, "Dynamic", 10, -2, 0.0, 0.0},
      {"127.0.0.1:6100", "127.0.0.1:7100", 0x0E05384E, "DTMF", 10, -2, 0.0, 0.0},
      {"127.0.0.1:7104", "127.0.0.1:6100", 0x0E05384E, "Dynamic", 10, -2, 0.0, 0.0},
      {"127.0.0.1:6100", "127.0.0.1:7104", 0x0E05384E, "DTMF", 10, -2, 0.0, 0.0},
      {"127.0.0.1:7108", "127.0.0.1:6100", 0x0E05384E, "Dynamic", 10, -2, 0.0, 0.0},
      {"127.0.0.1:6100", "127.0.0.1:7108", 0x0E05384E, "DTMF", 10, -2, 0.0, 0.0}}},
    // tshark -r rogue_ssrc_pieces.pcap -o rtp.heuristic_rtp:TRUE -q -z rtp,streams. Before, the
    // switch to 0x22222222 took over the 0x11111111 stream (its 15 packets vanished), the
    // 15 s silence split 0x33333333 into two streams of 8, and the 15-packet stream showed a
    // maximum jitter of 0.
    {"rogue_ssrc_pieces",
     "rogue_ssrc_pieces.pcap",
     {},
     {{"10.0.0.1:20000", "10.0.0.2:30000", 0x11111111, "G.711 Ulaw", 15, 0, 0.683, 1.163},
      {"10.0.0.1:20000", "10.0.0.2:30000", 0x22222222, "G.711 Ulaw", 10, 0, 0.0, 0.0},
      {"10.0.0.3:20002", "10.0.0.2:30002", 0x33333333, "G.711 Ulaw", 16, 0, kNotCompared, 937.500},
      // Rated as G.711 (R 93 without loss), not by G.729's impairment that it began with.
      {"10.0.0.4:20004", "10.0.0.2:30004", 0x44444444, "G.711 Alaw", 20, 0, 0.0, 0.0, Rating::Rated,
       93}}},
    // tshark -r interleaved_ssrc.pcap -o rtp.heuristic_rtp:TRUE -q -z rtp,streams -z sip,stat
    // (make_stream_fixtures.py): the talk's events under an SSRC of their own, sent between its
    // voice packets, and a mixer's two sources taking turns on one rogue flow. Before, every
    // turn closed a piece: the talk came out as 16 pieces of 1 to 13 packets, the mixer's as
    // 31 rogue streams, none with its packets.
    {"interleaved_ssrc",
     "interleaved_ssrc.pcap",
     {{"interleaved-1@127.0.0.1", STATE_COMPLETED}},
     {{"127.0.0.1:7000", "127.0.0.1:6000", 0x0A0A0001, "G.711 Ulaw", 60, 0, kNotCompared, 0.586,
       Rating::Rated, 93},
      {"127.0.0.1:7000", "127.0.0.1:6000", 0x0A0A0002, "DTMF", 24, 0, 0.0, 0.0, Rating::Unrated},
      {"127.0.0.1:6000", "127.0.0.1:7000", 0x0B0B0001, "DTMF", 12, 0, 0.0, 0.0, Rating::Unrated},
      {"127.0.1.1:20000", "127.0.1.2:30000", 0x0C0C0001, "G.711 Alaw", 40, 0, kNotCompared, 9.006,
       Rating::Rated},
      {"127.0.1.1:20000", "127.0.1.2:30000", 0x0C0C0002, "G.711 Alaw", 30, 0, kNotCompared, 9.455,
       Rating::Rated},
      // A relay that switched SSRC for good: two streams, as before.
      {"127.0.1.3:20002", "127.0.1.2:30002", 0x0D0D0001, "G.711 Ulaw", 10, 0, 0.0, 0.0},
      {"127.0.1.3:20002", "127.0.1.2:30002", 0x0D0D0002, "G.711 Ulaw", 20, 0, 0.0, 0.0}}},
    // tshark -r timestamp_jumps.pcap -o rtp.heuristic_rtp:TRUE -q -z rtp,streams. A sender whose
    // clock stepped back 5 s: tshark's maximum jitter is 0.296 ms, as without the step (before:
    // 310.256). One whose clock jumped 3 s ahead: tshark lets the jump into its estimate
    // (187.746); the generator's estimate that takes the jump as a new reference, as the step
    // back is taken, is 0.272 (before: 187.746). Reordering: every seventh packet after the next
    // one, tshark's 7.446 in arrival order (before: 6.931, the late packet's transit taken as
    // |T| - D instead of D - T).
    {"timestamp_jumps",
     "timestamp_jumps.pcap",
     {},
     {{"127.0.2.1:20000", "127.0.2.2:30000", 0x1E000001, "G.711 Ulaw", 100, 0, kNotCompared, 0.296},
      {"127.0.2.3:20002", "127.0.2.2:30002", 0x1E000002, "G.711 Ulaw", 100, 0, kNotCompared, 0.272},
      {"127.0.2.4:20004", "127.0.2.2:30004", 0x1E000003, "G.711 Ulaw", 100, 0, 5.426, 7.446}}},
    // Streams with nothing to rate (make_stream_fixtures.py): H.263 video and a single G.711
    // packet. Before, the video showed R 0.0 / MOS 0.00 and the single packet R 93.0.
    {"unrated_streams",
     "unrated_streams.pcap",
     {},
     {{"127.0.3.1:20000", "127.0.3.2:30000", 0x3A000001, "H.263", 90, 0, kNotCompared, kNotCompared,
       Rating::Unrated},
      {"127.0.3.3:20002", "127.0.3.2:30002", 0x3A000002, "G.711 Ulaw", 1, 0, 0.0, 0.0,
       Rating::Unrated}}},
    // G.729 streams losing packets after a two-state model (make_stream_fixtures.py, its truth
    // file gives the loss drawn); tshark lists the same packets and losses. Before, the rating
    // left out the losses of a stream's last 64 packets, 1.15 R off the formula at 6.7 %.
    {"gilbert_loss",
     "gilbert_loss.pcap",
     {},
     {{"127.0.4.1:20000",
       "127.0.4.100:30000",
       0x6B000001,
       "G.729",
       1484,
       16,
       0.0,
       0.0,
       Rating::Rated,
       kNotCompared,
       {1.0667, 0.9893}},
      {"127.0.4.2:20000",
       "127.0.4.100:30002",
       0x6B000002,
       "G.729",
       1461,
       39,
       0.0,
       0.0,
       Rating::Rated,
       kNotCompared,
       {2.6000, 2.7132}},
      {"127.0.4.3:20000",
       "127.0.4.100:30004",
       0x6B000003,
       "G.729",
       1446,
       54,
       0.0,
       0.0,
       Rating::Rated,
       kNotCompared,
       {3.6000, 5.7839}},
      {"127.0.4.4:20000",
       "127.0.4.100:30006",
       0x6B000004,
       "G.729",
       1420,
       80,
       0.0,
       0.0,
       Rating::Rated,
       kNotCompared,
       {5.3333, 0.9709}},
      {"127.0.4.5:20000",
       "127.0.4.100:30008",
       0x6B000005,
       "G.729",
       1444,
       56,
       0.0,
       0.0,
       Rating::Rated,
       kNotCompared,
       {3.7333, 2.6954}},
      {"127.0.4.6:20000",
       "127.0.4.100:30010",
       0x6B000006,
       "G.729",
       1399,
       101,
       0.0,
       0.0,
       Rating::Rated,
       kNotCompared,
       {6.7333, 1.8839}},
      {"127.0.4.7:20000",
       "127.0.4.100:30012",
       0x6B000007,
       "G.729",
       1355,
       145,
       0.0,
       0.0,
       Rating::Rated,
       kNotCompared,
       {9.6667, 0.9998}},
      {"127.0.4.8:20000",
       "127.0.4.100:30014",
       0x6B000008,
       "G.729",
       1404,
       96,
       0.0,
       0.0,
       Rating::Rated,
       kNotCompared,
       {6.4000, 4.2787}}}},
};

class MediaAccuracyReplayTest : public HeadlessRunFixture<::testing::TestWithParam<MediaCase>> {
protected:
    MediaAccuracyReplayTest() : HeadlessRunFixture(LOG_INFO) {}

    void SetUp() override {
        Configuration.SetDefaults();
        Configuration.SetStopAnalyzerOnImportEOF(true);
    }
    void TearDown() override { doc.StopAnalyzer(true); }

    void Replay(const char* file) {
        doc.ImportCaptureFile(testkit::TestData(std::string("accuracy/media/") + file).string(),
                              nullptr);
        EXPECT_GE(sink->Count(UM_IMPORT_EOF), 1u);
        doc.StopAnalyzer(false);
    }

    std::map<std::string, std::shared_ptr<CVoIPCall>> Calls() const {
        std::map<std::string, std::shared_ptr<CVoIPCall>> calls;
        for (const ViewMessage& message : sink->Messages())
            if (message.id == UM_ADD_CALL)
                if (auto call = message.Object<CVoIPCall>())
                    calls[call->GetCallIdentifierText()] = call;
        return calls;
    }

    // Every stream the probe measured, keyed by its addresses and SSRC; a key seen twice is a
    // stream counted twice.
    std::map<std::string, MeasuredStream> Streams(int& duplicates) const {
        std::map<std::string, MeasuredStream> streams;
        duplicates = 0;
        auto add = [&](const std::string& key, MeasuredStream stream) {
            if (!streams.emplace(key, std::move(stream)).second)
                ++duplicates;
        };
        for (const auto& [id, call] : Calls()) {
            const CCallMediaChannels* media = CCallMediaChannels::Of(*call);
            if (media == nullptr)
                continue;
            for (const CFinishedStream& piece : media->FinishedStreams())
                add(StreamKey(Address(piece.sourceAddress, piece.sourcePort),
                              Address(piece.destAddress, piece.destPort), piece.ssrc),
                    {id, piece.codecDescription, piece.packets, piece.lostPackets, piece.meanJitter,
                     piece.maxJitter, piece.IsAudio() && piece.quality.hasVoiceQuality,
                     static_cast<double>(piece.quality.listeningR)});
            for (CRTP_Media_Channel* channel : media->RtpChannels())
                if (channel != nullptr && channel->packets != 0)
                    add(StreamKey(Address(channel->sourceAddress, channel->sourcePort),
                                  Address(channel->destAddress, channel->destPort), channel->ssrc),
                        Measured(*channel, id));
        }
        for (const ViewMessage& message : sink->Messages())
            if (message.id == UM_ADD_ROGUE_AUDIO || message.id == UM_ADD_ROGUE_VIDEO)
                if (auto stream = message.Object<CRTP_Media_Channel>())
                    add(StreamKey(Address(stream->sourceAddress, stream->sourcePort),
                                  Address(stream->destAddress, stream->destPort), stream->ssrc),
                        Measured(*stream, ""));
        return streams;
    }
};

TEST_P(MediaAccuracyReplayTest, EveryStreamCountedOnceAsTsharkShowsIt) {
    const MediaCase& expected = GetParam();
    Replay(expected.file);

    const auto calls = Calls();
    EXPECT_EQ(calls.size(), expected.calls.size());
    for (const ExpectedCall& want : expected.calls) {
        SCOPED_TRACE(want.callId);
        const auto found = calls.find(want.callId);
        ASSERT_NE(found, calls.end());
        EXPECT_EQ(found->second->GetState(), want.state);
    }

    int duplicates = 0;
    const auto streams = Streams(duplicates);
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(streams.size(), expected.streams.size());
    for (const ExpectedStream& want : expected.streams) {
        const std::string key = StreamKey(want.source, want.dest, want.ssrc);
        SCOPED_TRACE(key);
        const auto found = streams.find(key);
        ASSERT_NE(found, streams.end());
        const MeasuredStream& stream = found->second;
        EXPECT_EQ(stream.codec, want.codec);
        EXPECT_EQ(stream.packets, want.packets);
        EXPECT_EQ(stream.lost, want.lost);
        if (want.meanJitter != kNotCompared) {
            EXPECT_NEAR(stream.meanJitter, want.meanJitter, 0.01);
        }
        if (want.maxJitter != kNotCompared) {
            EXPECT_NEAR(stream.maxJitter, want.maxJitter, 0.01);
        }
        // Never a maximum below the mean, however short the stream.
        EXPECT_GE(stream.maxJitter + 1e-9, stream.meanJitter);
        if (want.rating != Rating::NotCompared) {
            EXPECT_EQ(stream.rated, want.rating == Rating::Rated);
        }
        if (want.listeningR != kNotCompared) {
            EXPECT_TRUE(stream.rated);
            EXPECT_NEAR(stream.listeningR, want.listeningR, 1.0);
        }
        if (want.loss.percent > 0) {
            EXPECT_TRUE(stream.rated);
            EXPECT_NEAR(stream.listeningR, G107ListeningR(10, 19, want.loss), 1.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MediaAccuracyReplayTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MediaCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

class MediaCodecChangeReplayTest : public MediaAccuracyReplayTest {};

// tshark lists 0x44444444 as one stream of 20 packets, "g711A, g729": the stream that went from
// G.729 to G.711 A-law is rated against G.711's best values, not G.729's.
TEST_F(MediaCodecChangeReplayTest, ACodecChangeTakesTheNewCodecsBestValues) {
    Replay("rogue_ssrc_pieces.pcap");
    std::shared_ptr<CRTP_Media_Channel> changed;
    for (const ViewMessage& message : sink->Messages())
        if (message.id == UM_ADD_ROGUE_AUDIO)
            if (auto stream = message.Object<CRTP_Media_Channel>();
                stream && stream->ssrc == 0x44444444)
                changed = stream;
    ASSERT_NE(changed, nullptr);
    PerfectQuality g711{};
    PerfectQuality g729{};
    ASSERT_TRUE(CPerfectVQMon::Lookup(CODEC_G711A, 160, g711));
    ASSERT_TRUE(CPerfectVQMon::Lookup(CODEC_G729, 20, g729));
    ASSERT_NE(g711.listeningR, g729.listeningR);
    EXPECT_DOUBLE_EQ(changed->perfectListeningR, g711.listeningR);
    EXPECT_DOUBLE_EQ(changed->perfectListeningMos, g711.listeningMos);
    EXPECT_DOUBLE_EQ(changed->perfectConversationalR, g711.conversationalR);
    EXPECT_DOUBLE_EQ(changed->perfectConversationalMos, g711.conversationalMos);
}

} // namespace

namespace {

class MediaCallRatingReplayTest : public MediaAccuracyReplayTest {};

// The key presses after the talk come with an SSRC of their own and end each direction's live
// piece; the call is still rated by the G.711 talk it carried (236 packets a direction, no loss),
// not as a call without voice.
TEST_F(MediaCallRatingReplayTest, ACallIsRatedByItsTalkWhenKeyPressesEndItsStreams) {
    Replay("dtmf_own_ssrc.pcapng");
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    const CallQualityScores scores = CurrentQualityScores(*calls.begin()->second);
    EXPECT_GT(scores.media, 90);
    EXPECT_LE(scores.media, 100);
}

} // namespace
