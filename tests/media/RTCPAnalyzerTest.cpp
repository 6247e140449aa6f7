#include "media/RTCPAnalyzer.h"

#include "calls/AddressList.h"
#include "calls/SipCall.h"
#include "calls/VoIPCall.h"
#include "capture/APO.h"
#include "capture/LayerReports.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "core/Configuration.h"
#include "media/AudioQOS.h"
#include "media/CallMediaChannels.h"
#include "media/MediaRollupSink.h"
#include "media/RTCP_Media_Channel.h"
#include "media/RTP_Media_Channel.h"
#include "media/RTP_Media_Channel_List.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

CClock_Time At(int64_t micros) {
    CClock_Time time;
    time.SetTime(micros);
    return time;
}

void Put16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void Put32(Bytes& out, uint32_t value) {
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}

// Version 2, `count`, `type`, and the length field of a packet of `body` bytes after the header.
Bytes Packet(int count, int type, const Bytes& body) {
    Bytes out{static_cast<uint8_t>(0x80 | count), static_cast<uint8_t>(type)};
    Put16(out, static_cast<uint32_t>((body.size() + 4) / 4 - 1));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

struct Block {
    uint32_t ssrc = 0x0B0B0B0B;
    uint8_t fraction = 64;
    uint32_t cumulative = 3;
    uint32_t highest = 1000;
    uint32_t jitter = 2500;
    uint32_t lsr = 0;
    uint32_t dlsr = 0;
};

void PutBlock(Bytes& out, const Block& b) {
    Put32(out, b.ssrc);
    out.push_back(b.fraction);
    out.push_back(static_cast<uint8_t>(b.cumulative >> 16));
    Put16(out, b.cumulative & 0xFFFF);
    Put32(out, b.highest);
    Put32(out, b.jitter);
    Put32(out, b.lsr);
    Put32(out, b.dlsr);
}

Bytes RR(uint32_t ssrc, const std::vector<Block>& blocks) {
    Bytes body;
    Put32(body, ssrc);
    for (const Block& b : blocks)
        PutBlock(body, b);
    return Packet(static_cast<int>(blocks.size()), 201, body);
}

// `key` becomes the middle 32 bits of the NTP time stamp.
Bytes SR(uint32_t ssrc, uint32_t key, const std::vector<Block>& blocks) {
    Bytes body;
    Put32(body, ssrc);
    Put16(body, 0xE000);
    Put32(body, key);
    Put16(body, 0x0000);
    Put32(body, 160);   // RTP time stamp
    Put32(body, 77);    // packets
    Put32(body, 12320); // octets
    for (const Block& b : blocks)
        PutBlock(body, b);
    return Packet(static_cast<int>(blocks.size()), 200, body);
}

Bytes SDES(uint32_t ssrc, const std::vector<std::pair<int, std::string>>& items) {
    Bytes body;
    Put32(body, ssrc);
    for (const auto& [type, text] : items) {
        body.push_back(static_cast<uint8_t>(type));
        body.push_back(static_cast<uint8_t>(text.size()));
        body.insert(body.end(), text.begin(), text.end());
    }
    body.push_back(0);
    while (body.size() % 4 != 0)
        body.push_back(0);
    return Packet(1, 202, body);
}

// One VoIP-metrics block about `source` (loss 5, burst density 128, gap 2000 ms, R 92,
// MOS-LQ 4.1, MOS-CQ 4.2).
Bytes VoipBlock(uint32_t source) {
    Bytes block{7, 0, 0, 8};
    Put32(block, source);
    const Bytes body{0x05, 0x0A, 0x80, 0x10, 0x00, 0x78, 0x07, 0xD0, 0x00, 0x96,
                     0x00, 0x28, 0xEC, 0x7F, 0x0A, 0x10, 0x5C, 0x7F, 0x29, 0x2A,
                     0xF0, 0x00, 0x00, 0x3C, 0x00, 0xF0, 0x01, 0x2C};
    block.insert(block.end(), body.begin(), body.end());
    return block;
}

Bytes XR(uint32_t sender, const Bytes& blocks) {
    Bytes body;
    Put32(body, sender);
    body.insert(body.end(), blocks.begin(), blocks.end());
    return Packet(0, 207, body);
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

class NamedCall : public CSipCall {
public:
    NamedCall() {
        SetSourceIP("192.0.2.10");
        SetDestIP("192.0.2.20");
    }
    std::string GetSourceName() const override { return "Alice"; }
    std::string GetDestName() const override { return "Bob"; }
};

// A SIP call whose source sends its audio RTCP to 192.0.2.20:5005 and whose destination sends
// its own to 192.0.2.10:6005.
class RTCPAnalyzerTest : public testing::Test {
protected:
    void SetUp() override {
        InstallMediaSupport();
        Configuration.SetReplayMode(false);
        SetQuietReportingOverride(0);
        RTCPAddressList().ClearUnlocked();
        parameters.Set(CPacketParameters::kRTCPReports, 1);
        call = std::make_shared<NamedCall>();
        call->AddRTCPMediaKey("192.0.2.20", 5005, 0, CPayloadMap());
        call->AddRTCPMediaKey("192.0.2.10", 6005, 4, CPayloadMap());
        media = CCallMediaChannels::Of(*call);
        forward = MakeFlow("192.0.2.10", 5005, "192.0.2.20", 5005);
        backward = MakeFlow("192.0.2.20", 6005, "192.0.2.10", 6005);
    }
    void TearDown() override {
        call->RemoveRTCPMediaKeys();
        RTCPAddressList().ClearUnlocked();
        SetQuietReportingOverride(-1);
        UninstallMediaSupport();
    }

    std::shared_ptr<CAPO> MakeFlow(const char* source, int sourcePort, const char* dest,
                                   int destPort) {
        auto flow = std::make_shared<CAPO>(source, sourcePort, dest, destPort, 17, &parameters);
        flow->SetType(FLOW_RTCP);
        return flow;
    }

    short Feed(const std::shared_ptr<CAPO>& flow, const Bytes& bytes, int64_t micros) {
        CPacket packet(bytes.data(), bytes.size());
        packet.SetCaptureTime(At(micros));
        ++flow->totalDatagrams;
        return RTCPAnalyzer(&packet, flow.get());
    }

    CPacketParameters parameters;
    std::shared_ptr<NamedCall> call;
    CCallMediaChannels* media = nullptr;
    std::shared_ptr<CAPO> forward;
    std::shared_ptr<CAPO> backward;
};

TEST_F(RTCPAnalyzerTest, AReceiverReportAndItsSourceDescriptionAreStored) {
    Block block;
    block.fraction = 64;
    block.cumulative = 0x012345;
    block.jitter = 2500;
    const Bytes compound =
        Join({RR(0xA1A1A1A1, {block}), SDES(0xA1A1A1A1, {{1, "alice@192.0.2.10"}, {6, "phone"}})});
    EXPECT_EQ(Feed(forward, compound, 1000000), 1);

    const CRTCP_Media_Channel& channel = *media->sourceAudioRtcp;
    EXPECT_EQ(channel.packets, 1u);
    EXPECT_EQ(channel.rrPackets, 1);
    EXPECT_EQ(channel.sdesPackets, 1);
    EXPECT_EQ(channel.rrSsrc, 0xA1A1A1A1u);
    EXPECT_EQ(channel.sdesSsrc, 0xA1A1A1A1u);
    EXPECT_EQ(channel.sdesItems[CRTCP_Media_Channel::CNAME], "alice@192.0.2.10");
    EXPECT_EQ(channel.sdesItems[CRTCP_Media_Channel::TOOL], "phone");
    EXPECT_EQ(channel.reportSourceSsrc, 0x0B0B0B0Bu);
    EXPECT_EQ(channel.cumulativeLost, 0x012345u);
    EXPECT_EQ(channel.extendedHighestSequence, 1000u);
    EXPECT_EQ(channel.fractionLost.GetCount(), 1);
    EXPECT_DOUBLE_EQ(channel.fractionLost.GetLast(), 25.0);
    EXPECT_DOUBLE_EQ(channel.jitter.GetLast(), 2.5);
    EXPECT_EQ(channel.fractionLost.GetPartyText(), "Alice");
    EXPECT_EQ(channel.sourceAddress, "192.0.2.10");
    EXPECT_EQ(channel.destPort, 5005);
    // The other direction's channel is untouched.
    EXPECT_EQ(media->destAudioRtcp->packets, 0u);
    const int sourcePackets = int{CVoIPCall::kFirstMediaCounter} + RTCP_COUNT_SOURCE_PACKETS;
    EXPECT_EQ(call->Counter(static_cast<enum CVoIPCall::Counter>(sourcePackets)), 1u);
    EXPECT_EQ(call->GetPacketRows().GetCount(), 1u);
}

TEST_F(RTCPAnalyzerTest, TheRoundTripGoesToTheAudioStreamOfTheSameDirection) {
    ASSERT_TRUE(StartVoiceQuality());
    CRTP_Audio_Media_Channel& audio = *media->sourceAudio;
    ASSERT_EQ(
        audio.voiceQuality.CreateStream("192.0.2.10", 5004, "192.0.2.20", 5004, 0x51, 0, 0, 0), 1);
    audio.voiceQuality.AudioPacketReceived(&audio, 0, 1, 160, 1, At(900000), 0);

    // The destination's sender report at 1.000 s, the source's answer 40 ms later with a
    // delay since that report of 655/65536 s (10 ms): 30 ms.
    ASSERT_EQ(Feed(backward, SR(0xB2B2B2B2, 0x11112222, {}), 1000000), 1);
    EXPECT_EQ(media->destAudioRtcp->GetSenderReportTimeCount(), 1u);
    Block block;
    block.lsr = 0x11112222;
    block.dlsr = 655;
    testkit::ScopedLogCapture log(LOG_TRACE);
    ASSERT_EQ(Feed(forward, SR(0xA1A1A1A1, 0x33334444, {block}), 1040000), 1);
    const CRTCP_Media_Channel& channel = *media->sourceAudioRtcp;
    EXPECT_EQ(channel.lastRoundTrip, 30);
    EXPECT_EQ(channel.senderPacketCount, 77u);
    EXPECT_EQ(channel.senderOctetCount, 12320u);
    VQmonG107Params params{};
    ASSERT_TRUE(audio.voiceQuality.GetG107Params(params));
    EXPECT_EQ(params.roundTripDelay, 30);
    EXPECT_EQ(log.Occurrences("*           30.005 (ms)"), 1) << log.Text();

    // A report naming a sender report that was never seen measures nothing.
    block.lsr = 0x99999999;
    ASSERT_EQ(Feed(forward, SR(0xA1A1A1A1, 0x55556666, {block}), 1080000), 1);
    EXPECT_EQ(channel.lastRoundTrip, 30);
}

TEST_F(RTCPAnalyzerTest, FaultsEndTheWalkAndKeepWhatWasRead) {
    struct Case {
        const char* name;
        Bytes bytes;
        short result;
        int rrPackets;
    };
    Bytes version1 = RR(1, {});
    version1[0] = 0x40;
    Bytes version0 = RR(1, {});
    version0[0] = 0x00;
    Bytes longLength = RR(1, {Block{}});
    longLength[3] = 40; // claims far more than it holds
    const Case cases[] = {
        {"type 205 after a report", Join({RR(1, {Block{}}), Packet(0, 205, Bytes(8, 0))}), 1, 1},
        {"type 205 first", Join({Packet(0, 205, Bytes(8, 0)), RR(1, {Block{}})}), 0, 0},
        {"version 1", Join({version1, RR(1, {})}), 0, 0},
        {"version 1 after a report", Join({RR(1, {}), version1}), 1, 1},
        {"version 0", Join({version0, RR(1, {})}), 0, 0},
        {"length past the payload", longLength, 0, 0},
        {"too short", Bytes{0x80, 201, 0, 1, 0, 0, 0, 1}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = std::make_shared<NamedCall>();
        RTCPAddressList().ClearUnlocked();
        fresh->AddRTCPMediaKey("192.0.2.20", 5005, 0, CPayloadMap());
        EXPECT_EQ(Feed(forward, c.bytes, 1000000), c.result);
        EXPECT_EQ(CCallMediaChannels::Of(*fresh)->sourceAudioRtcp->rrPackets, c.rrPackets);
        fresh->RemoveRTCPMediaKeys();
    }
}

TEST_F(RTCPAnalyzerTest, OnlyWholeReportBlocksAreRead) {
    // Three blocks announced, one and a half present, inside a length that is honest.
    Bytes body;
    Put32(body, 0xA1A1A1A1);
    PutBlock(body, Block{});
    PutBlock(body, Block{});
    body.resize(body.size() - 12);
    EXPECT_EQ(Feed(forward, Packet(3, 201, body), 1000000), 1);
    EXPECT_EQ(media->sourceAudioRtcp->fractionLost.GetCount(), 1);

    // A sender report too short for its sender part still counts, and reads nothing past it.
    EXPECT_EQ(Feed(forward, Packet(2, 200, Bytes(12, 0xFF)), 1100000), 1);
    EXPECT_EQ(media->sourceAudioRtcp->srPackets, 1);
    EXPECT_EQ(media->sourceAudioRtcp->fractionLost.GetCount(), 1);
}

TEST_F(RTCPAnalyzerTest, SourceDescriptionItemsStayInsideTheirPacket) {
    // An item that claims 200 bytes in a 16-byte packet, followed by a good RR.
    Bytes body;
    Put32(body, 0xA1A1A1A1);
    body.insert(body.end(), {1, 200, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
    while (body.size() % 4 != 0)
        body.push_back(0);
    EXPECT_EQ(Feed(forward, Join({Packet(1, 202, body), RR(2, {})}), 1000000), 1);
    const CRTCP_Media_Channel& channel = *media->sourceAudioRtcp;
    EXPECT_EQ(channel.sdesItems[CRTCP_Media_Channel::CNAME], "");
    EXPECT_EQ(channel.rrPackets, 1);

    // A non-standard item type stops the packet.
    EXPECT_EQ(Feed(forward, SDES(0xA1A1A1A1, {{9, "x"}}), 1100000), 0);
}

TEST_F(RTCPAnalyzerTest, PayloadsBeyondTheOldWorkBufferAreWalkedWhole) {
    Bytes compound;
    int reports = 0;
    while (compound.size() <= 8000) {
        const Bytes rr = RR(0xA1A1A1A1, {Block{}, Block{}});
        compound.insert(compound.end(), rr.begin(), rr.end());
        ++reports;
    }
    EXPECT_EQ(Feed(forward, compound, 1000000), 1);
    EXPECT_EQ(media->sourceAudioRtcp->rrPackets, reports);
    EXPECT_EQ(media->sourceAudioRtcp->fractionLost.GetCount(), 2 * reports);
}

TEST_F(RTCPAnalyzerTest, ExtendedReportsFeedTheSeriesOnlyWhenTheyDecode) {
    ASSERT_TRUE(StartVoiceQuality());
    CRTP_Audio_Media_Channel& audio = *media->destAudio;
    audio.ssrc = 0x0D0D0D0D;
    ASSERT_EQ(audio.voiceQuality.CreateStream("192.0.2.20", 6004, "192.0.2.10", 5004, audio.ssrc, 0,
                                              0, 0),
              1);
    const CRTCP_Media_Channel& channel = *media->sourceAudioRtcp;

    // About a stream the call does not have: nothing.
    EXPECT_EQ(Feed(forward, XR(0xA1A1A1A1, VoipBlock(0x12345678)), 1000000), 1);
    EXPECT_EQ(channel.xrPackets, 1);
    EXPECT_EQ(channel.GetXrSeries(), nullptr); // no R factor sample, nor any XR series

    // About the destination's audio, followed by an SDES in the same compound.
    const Bytes compound =
        Join({XR(0xA1A1A1A1, VoipBlock(0x0D0D0D0D)), SDES(0xA1A1A1A1, {{1, "cname"}})});
    EXPECT_EQ(Feed(forward, compound, 1100000), 1);
    ASSERT_NE(channel.GetXrSeries(), nullptr);
    const CRtcpXrSeries& xr = *channel.GetXrSeries();
    ASSERT_EQ(xr.rFactor.GetCount(), 1);
    EXPECT_DOUBLE_EQ(xr.rFactor.GetLast(), 92);
    EXPECT_DOUBLE_EQ(xr.burstDensity.GetLast(), 50);
    EXPECT_DOUBLE_EQ(xr.gapDuration.GetLast(), 2000);
    EXPECT_DOUBLE_EQ(xr.signalLevel.GetLast(), -20);
    EXPECT_DOUBLE_EQ(xr.listeningMOS.GetLast(), 4.1);
    EXPECT_DOUBLE_EQ(xr.conversationalMOS.GetLast(), 4.2);
    // Made with the first report, they name what the stream's other series name.
    for (const CMetric* series : {&xr.rFactor, &xr.listeningMOS}) {
        EXPECT_EQ(series->GetCallID(), channel.fractionLost.GetCallID());
        EXPECT_EQ(series->GetPartyText(), channel.fractionLost.GetPartyText());
        EXPECT_EQ(series->GetSourceAddress(), channel.fractionLost.GetSourceAddress());
        EXPECT_EQ(series->GetDestAddress(), channel.fractionLost.GetDestAddress());
        EXPECT_EQ(series->GetSource(), channel.fractionLost.GetSource());
        EXPECT_EQ(series->GetComponent(), 5);
    }
    EXPECT_FALSE(channel.fractionLost.GetSourceAddress().empty());
    EXPECT_EQ(xr.rFactor.GetText(), "R Factor");
    EXPECT_EQ(xr.rFactor.GetMetricKind(), 22);
    EXPECT_EQ(xr.listeningMOS.GetText(), "Listening MOS");
    EXPECT_EQ(xr.listeningMOS.GetMetricKind(), 6);
    EXPECT_EQ(channel.sdesItems[CRTCP_Media_Channel::CNAME], "cname");

    // A block too short to decode does not count the previous report again.
    Bytes cut{7, 0, 0, 3};
    Put32(cut, 0x0D0D0D0D);
    cut.resize(16, 0);
    testkit::ScopedLogCapture log;
    EXPECT_EQ(Feed(forward, XR(0xA1A1A1A1, cut), 1200000), 1);
    EXPECT_EQ(xr.rFactor.GetCount(), 1);

    // A block whose length runs past its packet ends the packet, nothing more.
    Bytes liar = VoipBlock(0x0D0D0D0D);
    liar[3] = 60;
    EXPECT_EQ(Feed(forward, XR(0xA1A1A1A1, liar), 1300000), 1);
    EXPECT_EQ(xr.rFactor.GetCount(), 1);
}

TEST_F(RTCPAnalyzerTest, AMovedStreamStartsAgainWithoutAnSsrcWarning) {
    testkit::ScopedLogCapture log;
    EXPECT_EQ(Feed(forward, RR(0xA1A1A1A1, {Block{}}), 1000000), 1);
    EXPECT_EQ(Feed(forward, RR(0xA1A1A1A2, {Block{}}), 1100000), 1);
    EXPECT_EQ(log.Occurrences("The RTCP Receiver Report SSRC Has Changed For The Source Audio "
                              "Channel\nExpected = a1a1a1a1\nReceived = a1a1a1a2"),
              1);

    // From another source port: the channel starts again, so a new SSRC is no change.
    auto moved = MakeFlow("192.0.2.10", 7005, "192.0.2.20", 5005);
    EXPECT_EQ(Feed(moved, RR(0xC3C3C3C3, {Block{}}), 1200000), 1);
    const CRTCP_Media_Channel& channel = *media->sourceAudioRtcp;
    EXPECT_EQ(channel.packets, 1u);
    EXPECT_EQ(channel.rrPackets, 1);
    EXPECT_EQ(channel.sourcePort, 7005);
    EXPECT_EQ(log.Occurrences("Received = c3c3c3c3"), 0);
}

TEST_F(RTCPAnalyzerTest, PacketsOutsideACallOrItsRulesAreRefused) {
    testkit::ScopedLogCapture log;
    const Bytes rr = RR(1, {Block{}});
    CPacket packet(rr.data(), rr.size());
    EXPECT_EQ(RTCPAnalyzer(nullptr, forward.get()), 0);
    EXPECT_EQ(RTCPAnalyzer(&packet, nullptr), 0);
    auto tcp = std::make_shared<CAPO>("192.0.2.10", 1, "192.0.2.20", 5005, 6, &parameters);
    tcp->SetType(FLOW_RTCP);
    EXPECT_EQ(RTCPAnalyzer(&packet, tcp.get()), 0);
    auto bare = std::make_shared<CAPO>("192.0.2.10", 1, "192.0.2.20", 5005, 17, nullptr);
    bare->SetType(FLOW_RTCP);
    EXPECT_EQ(RTCPAnalyzer(&packet, bare.get()), 0);
    auto rtp = MakeFlow("192.0.2.10", 1, "192.0.2.20", 5005);
    rtp->SetType(FLOW_RTP);
    EXPECT_EQ(RTCPAnalyzer(&packet, rtp.get()), 0);
    EXPECT_EQ(log.Occurrences("Program Error 16"), 2);
    EXPECT_EQ(log.Occurrences("Program Error 18"), 1);
    EXPECT_EQ(log.Occurrences("Program Error 24"), 1);
    EXPECT_EQ(log.Occurrences("Program Error 21"), 1);
    // No call at that address; a stopped channel counts and reads nothing.
    EXPECT_EQ(Feed(MakeFlow("192.0.2.10", 1, "192.0.2.99", 9), rr, 1000000), 0);
    media->StopStreams();
    EXPECT_EQ(Feed(forward, rr, 1000000), 1);
    EXPECT_EQ(media->sourceAudioRtcp->rrPackets, 0);
}

// RTCP that no call announced, beside a rogue stream (its ports + 1): it feeds the RTCP stream
// that the rogue list holds beside that stream, and its XR blocks decode on the stream or on the
// one that answers it. RTCP beside no listed stream, or beside a stopped one, is not taken.
TEST_F(RTCPAnalyzerTest, RtcpBesideARogueStreamFeedsTheRogueListsRtcpStream) {
    ASSERT_TRUE(StartVoiceQuality());
    CRTP_Media_Channel_List& rogues = RogueChannelList();
    rogues.Clear();
    auto rogue = [&](const char* source, int sourcePort, const char* dest, int destPort,
                     uint32_t ssrc) {
        auto stream = std::make_shared<CRTP_Audio_Media_Channel>();
        stream->rogue = 1;
        stream->kind = MEDIA_KIND_AUDIO;
        stream->sourceAddress = stream->mediaAddress = source;
        stream->sourcePort = sourcePort;
        stream->mediaPort = static_cast<uint16_t>(sourcePort);
        stream->destAddress = dest;
        stream->destPort = static_cast<uint16_t>(destPort);
        stream->ssrc = ssrc;
        rogues.Lock();
        EXPECT_EQ(rogues.Add(stream, source, sourcePort, dest, destPort), 1);
        rogues.Unlock();
        return stream;
    };
    auto there = rogue("198.51.100.1", 7000, "198.51.100.2", 8000, 0x0A0A0A0A);
    auto back = rogue("198.51.100.2", 8000, "198.51.100.1", 7000, 0x0D0D0D0D);
    ASSERT_EQ(back->voiceQuality.CreateStream("198.51.100.2", 8000, "198.51.100.1", 7000,
                                              back->ssrc, 0, 0, 1),
              1);

    auto rtcp = MakeFlow("198.51.100.1", 7001, "198.51.100.2", 8001);
    const Bytes compound = Join({RR(0x0A0A0A0A, {Block{}}), XR(0x0A0A0A0A, VoipBlock(0x0D0D0D0D))});
    EXPECT_EQ(Feed(rtcp, compound, 1000000), 1);
    rogues.Lock();
    const CRTCP_Media_Channel* channel = rogues.RtcpChannelOf(*there);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(rogues.RtcpChannelOf(*back), nullptr);
    EXPECT_EQ(channel->packets, 1u);
    EXPECT_EQ(channel->rrPackets, 1);
    EXPECT_EQ(channel->xrPackets, 1);
    EXPECT_EQ(channel->sourcePort, 7001);
    EXPECT_EQ(channel->fractionLost.GetCount(), 1);
    EXPECT_EQ(channel->fractionLost.GetSource(), 2);
    ASSERT_NE(channel->GetXrSeries(), nullptr);
    EXPECT_DOUBLE_EQ(channel->GetXrSeries()->rFactor.GetLast(), 92);
    EXPECT_EQ(const_cast<CRTCP_Media_Channel*>(channel)->xr.GetReportCount(), 1);
    EXPECT_EQ(const_cast<CRTCP_Media_Channel*>(channel)->xr.GetSourceSsrc(), 0x0D0D0D0Du);
    rogues.Unlock();
    // The call's channels know nothing of it.
    EXPECT_EQ(media->sourceAudioRtcp->packets, 0u);

    // Not beside a listed stream: ports that are not the stream's + 1, or another address.
    EXPECT_EQ(Feed(MakeFlow("198.51.100.1", 7001, "198.51.100.2", 8003), compound, 1100000), 0);
    EXPECT_EQ(Feed(MakeFlow("198.51.100.9", 7001, "198.51.100.2", 8001), compound, 1100000), 0);
    there->Set_Stop(1);
    EXPECT_EQ(Feed(rtcp, compound, 1200000), 0);
    rogues.Lock();
    EXPECT_EQ(rogues.RtcpChannelOf(*there)->packets, 1u);
    rogues.Unlock();
    rogues.Clear();
    EXPECT_EQ(Feed(rtcp, compound, 1300000), 0);
}

} // namespace
