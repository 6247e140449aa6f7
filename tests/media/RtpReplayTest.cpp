// Every capture of the shared test data with signalled RTP, replayed through the whole analyzer:
// each stream's packets, loss, largest interval and jitter against what tshark's
// "-z rtp,streams" reports for the same file, and its voice quality against its codec's best;
// the same RTP with its signalling cut out shows as rogue streams.
//
// Tolerances: packets and loss exact; largest interval and jitter within 0.01 ms. Two kinds of
// stream differ from tshark on purpose and are checked one-sided:
// - streams with silence suppression: tshark leaves a talkspurt's first packet (marker bit) out
//   of its largest interval, the analyzer measures every arrival, so its figure is at least
//   tshark's;
// - streams carrying comfort noise or telephone events: those packets, and the one after them,
//   give no interval or jitter sample here while tshark counts them; jitter is within 0.05 ms,
//   or (events, whose timestamps freeze for a whole tone) no more than tshark's.
#include "calls/SipCallList.h"
#include "calls/VoIPCall.h"
#include "core/Configuration.h"
#include "core/ViewMessages.h"
#include "media/CallMediaChannels.h"
#include "media/RTP_Media_Channel.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/CaptureFilter.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/RecordingSink.h"
#include "tests/kit/TestPaths.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

enum class Timing { Exact, SilenceSuppressed, ComfortNoise, Events };

struct ExpectedStream {
    uint32_t ssrc;
    uint64_t packets;
    int64_t lost;
    double maxDelta;   // ms
    double meanJitter; // ms
    double maxJitter;  // ms
    Timing timing;
    const char* digits; // telephone events seen, "" when none
};

struct ReplayCase {
    const char* file;
    std::vector<ExpectedStream> streams;
    // The rogue streams tshark lists too, and how many there are in all (tshark leaves out
    // streams that no signalling of the file describes).
    std::vector<ExpectedStream> rogues;
    size_t rogueCount;
};

void PrintTo(const ReplayCase& c, std::ostream* out) {
    *out << c.file;
}

// From the oracle files (tshark 4.0.17). Streams that no signalling of the file announces are
// rogue streams: the two legs of a media relay in wiki__SIP_CALL_RTP_G711 (which tshark does not
// take for RTP) and one stream of each of two files.
const ReplayCase kCases[] = {
    {"wiki__sip-rtp-g711.pcap",
     {{0x343DA99B, 425, 0, 20.049, 0.006, 0.010, Timing::Exact, ""},
      {0x343FFA34, 414, 0, 20.115, 0.004, 0.019, Timing::Exact, ""}},
     {},
     0},
    {"wiki__sip-rtp-g729a.pcap",
     {{0x044559A1, 425, 0, 20.471, 0.085, 0.143, Timing::Exact, ""}},
     {},
     0},
    {"wiki__sip-rtp-gsm.pcap",
     {{0x043DAAF1, 425, 0, 21.725, 0.017, 0.214, Timing::Exact, ""}},
     {},
     0},
    {"wiki__SIP_CALL_RTP_G711.pcap",
     {{0x58F33DEA, 891, 0, 379.905, 0.099, 0.251, Timing::SilenceSuppressed, ""},
      {0xD2BD4E3E, 548, 0, 5843.742, 2.517, 7.407, Timing::Exact, ""}},
     {{0x00002E3D, 6, 0, 30.043, 0.257, 0.639, Timing::Exact, ""}},
     3},
    {"heplify__sip_ipv4_tcp.pcap",
     {{0x5A3361B3, 24, 0, 20.158, 0.039, 0.069, Timing::ComfortNoise, ""},
      {0x42F433D4, 42, 0, 23.982, 2.304, 3.063, Timing::ComfortNoise, ""}},
     {},
     0},
    {"wiki__SIP_DTMF2.cap.pcap",
     {{0x5711BF84, 666, 0, 30.068, 1.522, 15.767, Timing::Events, "6789123"}},
     {{0x9A7B5382, 665, 2, 60.002, 0.010, 0.019, Timing::Exact, ""}},
     1},
};

// One stream against tshark's figures for it.
void ExpectLikeTshark(CRTP_Media_Channel& stream, const ExpectedStream& want) {
    EXPECT_EQ(stream.packets, want.packets);
    EXPECT_EQ(stream.lostPackets, want.lost);
    const double maxDelta = stream.packetInterval.GetMax();
    const double meanJitter = stream.jitter.GetMean();
    const double maxJitter = stream.jitter.GetMax();
    switch (want.timing) {
    case Timing::Exact:
        EXPECT_NEAR(maxDelta, want.maxDelta, 0.01);
        EXPECT_NEAR(meanJitter, want.meanJitter, 0.01);
        EXPECT_NEAR(maxJitter, want.maxJitter, 0.01);
        break;
    case Timing::SilenceSuppressed:
        EXPECT_GE(maxDelta, want.maxDelta - 0.01);
        EXPECT_NEAR(meanJitter, want.meanJitter, 0.01);
        EXPECT_NEAR(maxJitter, want.maxJitter, 0.01);
        break;
    case Timing::ComfortNoise:
        EXPECT_NEAR(maxDelta, want.maxDelta, 0.01);
        EXPECT_NEAR(meanJitter, want.meanJitter, 0.05);
        EXPECT_NEAR(maxJitter, want.maxJitter, 0.05);
        break;
    case Timing::Events:
        EXPECT_NEAR(maxDelta, want.maxDelta, 0.01);
        EXPECT_LE(meanJitter, want.meanJitter);
        EXPECT_LE(maxJitter, want.maxJitter);
        break;
    }
    if (stream.GetClass() == CRTP_Media_Channel::Class::Audio) {
        EXPECT_EQ(static_cast<CRTP_Audio_Media_Channel&>(stream).GetDTMFDigits(), want.digits);
    }
    if (want.lost != 0)
        return;
    // No loss: the codec's best values, as far as the library's own model allows (GSM's
    // equipment impairment puts it well below the generic best of its table row).
    VQmonStreamMetrics quality{};
    ASSERT_TRUE(stream.voiceQuality.PeekQOSInfo(quality));
    if (stream.codec == 3) {
        EXPECT_GE(quality.listeningR, 70);
        EXPECT_LE(quality.listeningR, 80);
    } else {
        EXPECT_NEAR(quality.listeningR, stream.perfectListeningR, 1.0);
        EXPECT_NEAR(quality.listeningMos / 256.0, stream.perfectListeningMos, 0.05);
        EXPECT_NEAR(quality.conversationalR, stream.perfectConversationalR, 1.0);
        EXPECT_NEAR(quality.conversationalMos / 256.0, stream.perfectConversationalMos, 0.05);
    }
}

// An import through the whole analyzer, stopped at the capture's end.
template <class Base>
class ImportRun : public HeadlessRunFixture<Base> {
protected:
    ImportRun() : HeadlessRunFixture<Base>(LOG_INFO) {}

    void SetUp() override {
        Configuration.SetDefaults();
        Configuration.SetStopAnalyzerOnImportEOF(true);
        // More rogue streams than the default options' two.
        Configuration.SetMaxRogueStreams(100);
        SipCallList().Clear();
    }
    void TearDown() override {
        this->doc.StopAnalyzer(true);
        SipCallList().Clear();
    }
    void Replay(const std::filesystem::path& capture) {
        this->doc.ImportCaptureFile(capture.string(), nullptr);
        this->doc.StopAnalyzer(false);
    }
    // The rogue streams the view was told of, by SSRC.
    std::map<uint32_t, std::shared_ptr<CRTP_Media_Channel>> RogueStreams() const {
        std::map<uint32_t, std::shared_ptr<CRTP_Media_Channel>> streams;
        for (const ViewMessage& message : this->sink->Messages())
            if (message.id == UM_ADD_ROGUE_AUDIO || message.id == UM_ADD_ROGUE_VIDEO)
                if (auto stream = message.Object<CRTP_Media_Channel>())
                    streams[stream->ssrc] = stream;
        return streams;
    }
};

class RtpReplayTest : public ImportRun<::testing::TestWithParam<ReplayCase>> {
protected:
    // Every stream that took packets, by SSRC, from the calls the analyzer posted.
    std::map<uint32_t, CRTP_Media_Channel*> Streams() {
        std::map<uint32_t, CRTP_Media_Channel*> streams;
        for (const ViewMessage& message : sink->Messages()) {
            auto call = message.Object<CVoIPCall>();
            if (!call || !m_calls.insert(call).second)
                continue;
            const CCallMediaChannels* media = CCallMediaChannels::Of(*call);
            if (media == nullptr)
                continue;
            for (CRTP_Media_Channel* stream : media->RtpChannels())
                if (stream != nullptr && stream->packets != 0)
                    streams[stream->ssrc] = stream;
        }
        return streams;
    }
    const std::set<std::shared_ptr<CVoIPCall>>& Calls() const { return m_calls; }

private:
    std::set<std::shared_ptr<CVoIPCall>> m_calls;
};

TEST_P(RtpReplayTest, StreamsMatchTshark) {
    const ReplayCase& expected = GetParam();
    Replay(testkit::SharedTestData(expected.file));
    const auto streams = Streams();
    EXPECT_EQ(streams.size(), expected.streams.size());
    for (const ExpectedStream& want : expected.streams) {
        SCOPED_TRACE(testing::Message() << std::hex << "SSRC 0x" << want.ssrc);
        const auto found = streams.find(want.ssrc);
        ASSERT_NE(found, streams.end());
        ExpectLikeTshark(*found->second, want);
    }
    const auto rogues = RogueStreams();
    EXPECT_EQ(rogues.size(), expected.rogueCount);
    for (const ExpectedStream& want : expected.rogues) {
        SCOPED_TRACE(testing::Message() << std::hex << "rogue SSRC 0x" << want.ssrc);
        const auto found = rogues.find(want.ssrc);
        ASSERT_NE(found, rogues.end());
        ExpectLikeTshark(*found->second, want);
    }
    // A call that ended in the capture was scored from its streams.
    for (const auto& call : Calls()) {
        if (call->GetState() != STATE_COMPLETED || CCallMediaChannels::Of(*call) == nullptr)
            continue;
        const auto* media = CCallMediaChannels::Of(*call);
        if (media->sourceAudio->packets + media->destAudio->packets == 0)
            continue;
        EXPECT_GT(call->GetMediaScore(), 70.0) << call->GetCallIdentifierText();
    }
}

INSTANTIATE_TEST_SUITE_P(SharedCaptures, RtpReplayTest, ::testing::ValuesIn(kCases));

// The same RTP without its signalling: rogue streams, measured as tshark measures them.
using RogueReplayTest = ImportRun<::testing::Test>;

TEST_F(RogueReplayTest, StreamsWhoseSignallingWasCutOutAreRogue) {
    const std::filesystem::path cut = dir.Path() / "without-sip.pcap";
    ASSERT_GT(testkit::FilterCapture(testkit::SharedTestData("wiki__sip-rtp-g711.pcap"), cut,
                                     "not port 5060"),
              0);
    Replay(cut);
    EXPECT_EQ(sink->Count(UM_ADD_CALL), 0u);
    const auto streams = RogueStreams();
    ASSERT_EQ(streams.size(), 2u);
    const struct {
        uint32_t ssrc;
        uint64_t packets;
        double maxJitter; // ms
        const char* codec;
    } expected[] = {{0x343DA99B, 425, 0.010, "G.711 Ulaw"}, {0x343FFA34, 414, 0.019, "G.711 Alaw"}};
    for (const auto& want : expected) {
        SCOPED_TRACE(testing::Message() << std::hex << "SSRC 0x" << want.ssrc);
        const auto found = streams.find(want.ssrc);
        ASSERT_NE(found, streams.end());
        const CRTP_Media_Channel& stream = *found->second;
        EXPECT_TRUE(stream.IsRogue());
        EXPECT_EQ(stream.packets, want.packets);
        EXPECT_EQ(stream.lostPackets, 0);
        EXPECT_NEAR(stream.jitter.GetMax(), want.maxJitter, 0.01);
        EXPECT_EQ(stream.codecDescription, want.codec);
    }
}

TEST_F(RogueReplayTest, StreamsWithTheirSignallingAreNotRogue) {
    Replay(testkit::SharedTestData("wiki__sip-rtp-g711.pcap"));
    EXPECT_GT(sink->Count(UM_ADD_CALL), 0u);
    EXPECT_EQ(sink->Count(UM_ADD_ROGUE_AUDIO), 0u);
    EXPECT_EQ(sink->Count(UM_ADD_ROGUE_VIDEO), 0u);
}

// Audio calls make their audio channels as their streams arrive, and no video or data channel.
TEST_F(RogueReplayTest, AudioCallsMakeNoVideoOrDataChannels) {
    Replay(testkit::SharedTestData("wiki__sip-rtp-g711.pcap"));
    std::set<std::shared_ptr<CVoIPCall>> calls;
    for (const ViewMessage& message : sink->Messages())
        if (auto call = message.Object<CVoIPCall>())
            calls.insert(std::move(call));
    ASSERT_FALSE(calls.empty());
    size_t withAudio = 0;
    for (const auto& call : calls) {
        const CCallMediaChannels* media = CCallMediaChannels::Of(*call);
        ASSERT_NE(media, nullptr);
        const auto channels = media->RtpChannels();
        withAudio += channels[0] != nullptr || channels[1] != nullptr ? 1 : 0;
        for (size_t i = 2; i < channels.size(); ++i)
            EXPECT_EQ(channels[i], nullptr) << call->GetCallIdentifierText() << " channel " << i;
        EXPECT_EQ(media->sourceVideoRtcp.Find(), nullptr);
        EXPECT_EQ(media->destVideoRtcp.Find(), nullptr);
    }
    EXPECT_GT(withAudio, 0u);
}

} // namespace
