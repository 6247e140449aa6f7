// Rogue streams through the whole analyzer: a capture whose signalling was cut out shows its
// RTP as rogue streams, measured as tshark measures them; the same capture with its signalling
// shows none.
#include "calls/SipCallList.h"
#include "core/Configuration.h"
#include "core/ViewMessages.h"
#include "media/RTP_Media_Channel.h"
#include "tests/kit/CaptureFilter.h"
#include "tests/kit/TestPaths.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class RogueReplayTest : public HeadlessRunTest {
protected:
    RogueReplayTest() : HeadlessRunTest(LOG_INFO) {}

    void SetUp() override {
        Configuration.SetDefaults();
        Configuration.SetStopAnalyzerOnImportEOF(true);
        SipCallList().Clear();
    }
    void TearDown() override {
        doc.StopAnalyzer(true);
        SipCallList().Clear();
    }

    void Replay(const std::filesystem::path& capture) {
        doc.ImportCaptureFile(capture.string(), nullptr);
        doc.StopAnalyzer(false);
    }
    // The rogue streams the view was told of, by SSRC.
    std::map<uint32_t, std::shared_ptr<CRTP_Media_Channel>> RogueStreams() const {
        std::map<uint32_t, std::shared_ptr<CRTP_Media_Channel>> streams;
        for (const ViewMessage& message : sink->Messages())
            if (message.id == UM_ADD_ROGUE_AUDIO || message.id == UM_ADD_ROGUE_VIDEO)
                if (auto stream = message.Object<CRTP_Media_Channel>())
                    streams[stream->ssrc] = stream;
        return streams;
    }
};

TEST_F(RogueReplayTest, StreamsWhoseSignallingWasCutOutAreRogue) {
    const std::filesystem::path cut = dir.Path() / "without-sip.pcap";
    ASSERT_GT(testkit::FilterCapture(testkit::SharedTestData("wiki__sip-rtp-g711.pcap"), cut,
                                     "not port 5060"),
              0);
    Replay(cut);
    EXPECT_EQ(sink->Count(UM_ADD_CALL), 0u);
    const auto streams = RogueStreams();
    ASSERT_EQ(streams.size(), 2u);
    // tshark -z rtp,streams: packets, lost and largest jitter (ms).
    const struct {
        uint32_t ssrc;
        uint64_t packets;
        double maxJitter;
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

} // namespace
