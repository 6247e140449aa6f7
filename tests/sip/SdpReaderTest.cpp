// Session descriptions read into a call's media keys and payload maps.
#include "sip/SdpReader.h"

#include "sip/SipMessage.h"
#include "sip/SipMessageParser.h"
#include "tests/sip/SipAnalyzerFixture.h"

#include <map>
#include <string>

namespace {

using testkit::kAlice;
using testkit::kBob;
using testkit::Sdp;
using testkit::SipRequest;
using testkit::SipResponse;

using PayloadEntries = std::map<int32_t, int32_t>;

TEST(RtpmapTest, AudioEncodingsAreComparedInLowerCaseAndExactly) {
    struct Case {
        const char* encoding;
        int codec;
    };
    const Case cases[] = {
        {"PCMU/8000", 0},      {"pcma/8000", 8},
        {"G722/8000", 9},      {"G723/8000", 4},
        {"G726-16/8000", 140}, {"g726-32/8000", 142},
        {"G728/8000", 15},     {"G729/8000", 18},
        {"AMR/8000", 144},     {"iLBC/8000", 160},
        {"CN/8000", 13},       {"telephone-event/8000", 165},
        {"G729/8000/1", -1},   {"opus/48000/2", -1},
        {"PCMU", -1},          {"", -1},
        {"PCMU/8000 ", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RtpmapToPayloadType(c.encoding), c.codec) << c.encoding;
}

TEST(RtpmapTest, VideoEncodingsAreCaseSensitive) {
    EXPECT_EQ(VideoRtpmapToPayloadType("H261/90000"), 31);
    EXPECT_EQ(VideoRtpmapToPayloadType("H263/90000"), 34);
    EXPECT_EQ(VideoRtpmapToPayloadType("H264/90000"), 206);
    EXPECT_EQ(VideoRtpmapToPayloadType("h263/90000"), -1);
    EXPECT_EQ(VideoRtpmapToPayloadType("VP8/90000"), -1);
}

class SdpReaderTest : public testkit::SipAnalyzerTest {
protected:
    const std::string callId = "sdp-1@192.0.2.10";

    std::string Offer(const std::string& sdp, int cseq = 1) {
        return SipRequest("INVITE", cseq, callId, kAlice.uri, kBob.uri, "", sdp);
    }
    std::string Answer200(const std::string& sdp, int cseq = 1) {
        return SipResponse(200, "OK", "INVITE", cseq, callId, kAlice.uri, kBob.uri, "", sdp);
    }
    // The call's descriptor under "address:port", or null.
    static std::shared_ptr<const CMediaDescriptor> Rtp(CSipCall& call, const char* address,
                                                       int port) {
        return call.FindRTPDescriptor(address, port);
    }
    static std::shared_ptr<const CMediaDescriptor> Rtcp(CSipCall& call, const char* address,
                                                        int port) {
        return call.FindRTCPDescriptor(address, port);
    }
    std::unique_ptr<CSipMessage> Parse(const std::string& text) {
        CSipMessageParser parser;
        return parser.ParseBuffer(text, CSipMessageParser::kDefaultLevel);
    }
};

TEST_F(SdpReaderTest, OfferAndAnswerGiveBothSidesTheirKeysAndPayloadMaps) {
    Send(Offer(Sdp(kAlice.address, 4000,
                   "a=rtpmap:0 PCMU/8000\r\na=rtpmap:18 G729/8000/1\r\na=rtpmap:96 "
                   "telephone-event/8000\r\n",
                   4002, "a=rtpmap:34 H263/90000\r\n")),
         kAlice, kBob, 1.0);
    auto call = Call(callId);
    ASSERT_TRUE(call);
    const CAnnouncedMedia& callerAudio = call->media[CSipCall::CALLER_AUDIO];
    EXPECT_EQ(callerAudio.address, kAlice.address);
    EXPECT_EQ(callerAudio.port, 4000);
    EXPECT_EQ(callerAudio.payloads.Entries(), (PayloadEntries{{0, 0}, {18, -1}, {96, 165}}));
    EXPECT_EQ(call->media[CSipCall::CALLER_VIDEO].payloads.Entries(), (PayloadEntries{{34, 34}}));

    struct Key {
        const char* address;
        int port;
        int type;
    };
    for (const Key& key :
         {Key{"192.0.2.10", 4000, MEDIA_DEST_AUDIO}, Key{"192.0.2.10", 4002, MEDIA_DEST_VIDEO}}) {
        auto rtp = Rtp(*call, key.address, key.port);
        ASSERT_TRUE(rtp) << key.port;
        EXPECT_EQ(rtp->GetMediaType(), key.type);
        auto rtcp = Rtcp(*call, key.address, key.port + 1);
        ASSERT_TRUE(rtcp) << key.port;
        EXPECT_EQ(rtcp->GetMediaType(), key.type);
    }

    Send(Answer200(Sdp(kBob.address, 5000, "a=rtpmap:8 PCMA/8000\r\n", 5002,
                       "a=rtpmap:99 H264/90000\r\n")),
         kBob, kAlice, 2.0);
    EXPECT_EQ(call->media[CSipCall::CALLEE_AUDIO].port, 5000);
    EXPECT_EQ(call->media[CSipCall::CALLEE_AUDIO].payloads.Entries(), (PayloadEntries{{8, 8}}));
    EXPECT_EQ(call->media[CSipCall::CALLEE_VIDEO].payloads.Entries(), (PayloadEntries{{99, 206}}));
    ASSERT_TRUE(Rtp(*call, "192.0.2.20", 5000));
    EXPECT_EQ(Rtp(*call, "192.0.2.20", 5000)->GetMediaType(), MEDIA_SOURCE_AUDIO);
    EXPECT_EQ(Rtp(*call, "192.0.2.20", 5002)->GetMediaType(), MEDIA_SOURCE_VIDEO);
    ASSERT_TRUE(Rtcp(*call, "192.0.2.20", 5003));
    EXPECT_EQ(call->GetRTPKeyCount(), 4u);
    EXPECT_EQ(call->GetRTCPKeyCount(), 4u);
}

TEST_F(SdpReaderTest, HoldAndRepeatedOffersKeepTheKeys) {
    Send(Offer(Sdp(kAlice.address, 4000, "a=rtpmap:0 PCMU/8000\r\n")), kAlice, kBob, 1.0);
    auto call = Call(callId);
    Send(Answer200(Sdp(kBob.address, 5000, "a=rtpmap:0 PCMU/8000\r\n")), kBob, kAlice, 2.0);
    Send(SipRequest("ACK", 1, callId, kAlice.uri, kBob.uri), kAlice, kBob, 2.1);
    ASSERT_EQ(call->GetRTPKeyCount(), 2u);

    // Hold: 0.0.0.0 leaves the address announced before; the payload map still learns.
    Send(Offer(Sdp("0.0.0.0", 4000, "a=rtpmap:8 PCMA/8000\r\n"), 2), kAlice, kBob, 10.0);
    EXPECT_EQ(call->media[CSipCall::CALLER_AUDIO].address, kAlice.address);
    EXPECT_EQ(call->media[CSipCall::CALLER_AUDIO].payloads.Entries(),
              (PayloadEntries{{0, 0}, {8, 8}}));
    EXPECT_EQ(call->GetRTPKeyCount(), 2u);
    EXPECT_FALSE(Rtp(*call, "0.0.0.0", 4000));

    // The same offer again registers nothing new; a new port adds its keys.
    Send(Offer(Sdp(kAlice.address, 4000, "a=rtpmap:0 PCMU/8000\r\n"), 3), kAlice, kBob, 20.0);
    EXPECT_EQ(call->GetRTPKeyCount(), 2u);
    Send(Offer(Sdp(kAlice.address, 4100, "a=rtpmap:0 PCMU/8000\r\n"), 4), kAlice, kBob, 30.0);
    EXPECT_EQ(call->media[CSipCall::CALLER_AUDIO].port, 4100);
    EXPECT_TRUE(Rtp(*call, "192.0.2.10", 4100));
    EXPECT_TRUE(Rtcp(*call, "192.0.2.10", 4101));
}

TEST_F(SdpReaderTest, AnOfferThroughAProxyBeforeRingingIsTheCallers) {
    const testkit::SipParty proxy{"192.0.2.99", 5060, ""};
    Send(Offer(Sdp(kAlice.address, 4000, "")), kAlice, kBob, 1.0);
    auto call = Call(callId);
    // The same INVITE forwarded by a proxy whose address is not the caller's.
    Send(Offer(Sdp("192.0.2.11", 4200, "")), proxy, kBob, 1.1);
    EXPECT_EQ(call->media[CSipCall::CALLER_AUDIO].port, 4200);
    EXPECT_EQ(call->media[CSipCall::CALLEE_AUDIO].port, 0);
}

TEST_F(SdpReaderTest, MediaLevelConnectionsAndAttributesStayInsideTheirDescription) {
    // Audio without attributes, then video with its own address and rtpmap.
    const std::string sdp = "v=0\r\no=- 1 1 IN IP4 192.0.2.10\r\ns=-\r\nc=IN IP4 192.0.2.10\r\n"
                            "t=0 0\r\nm=audio 4000 RTP/AVP 0\r\nm=video 4002 RTP/AVP 99\r\n"
                            "c=IN IP4 192.0.2.12\r\na=rtpmap:99 H264/90000\r\n";
    Send(Offer(sdp), kAlice, kBob, 1.0);
    auto call = Call(callId);
    ASSERT_TRUE(call);
    EXPECT_TRUE(call->media[CSipCall::CALLER_AUDIO].payloads.IsEmpty());
    EXPECT_EQ(call->media[CSipCall::CALLER_AUDIO].address, "192.0.2.10");
    EXPECT_EQ(call->media[CSipCall::CALLER_VIDEO].address, "192.0.2.12");
    EXPECT_EQ(call->media[CSipCall::CALLER_VIDEO].payloads.Entries(), (PayloadEntries{{99, 206}}));
    // An announcement without payload types is described by -1 -> -1.
    EXPECT_EQ(Rtp(*call, "192.0.2.10", 4000)->GetPayloadMap().Entries(),
              (PayloadEntries{{-1, -1}}));
}

TEST_F(SdpReaderTest, ResultsAndLogLinesOfIncompleteDescriptions) {
    auto call = std::make_shared<CSipCall>(testkit::At(1.0));
    call->SetCallID("direct");
    call->SetSourceIP(kAlice.address);
    call->SetSignalingPort(5060);
    auto flow = Flow(kAlice, kBob);

    auto noSdp = Parse(SipRequest("INVITE", 1, "direct", kAlice.uri, kBob.uri));
    EXPECT_EQ(GetSDP(flow.get(), call.get(), noSdp.get()), SDP_NONE);
    EXPECT_EQ(log.Count("***** GetSDPValues: No SDP found in message:"), 1);

    const std::string videoOnly = "v=0\r\no=- 1 1 IN IP4 192.0.2.10\r\ns=-\r\n"
                                  "c=IN IP4 192.0.2.10\r\nt=0 0\r\nm=video 4002 RTP/AVP 34\r\n";
    auto video = Parse(SipRequest("INVITE", 1, "direct", kAlice.uri, kBob.uri, "", videoOnly));
    EXPECT_EQ(GetSDP(flow.get(), call.get(), video.get()), SDP_ADDRESS_FOUND);
    EXPECT_EQ(log.Count("***** GetSDP Error parsing SDP: Audio = 0, IP = , GlobalIP = 192.0.2.10"),
              1);
    EXPECT_EQ(log.Count("GetSDP: No audio found in SDP for call direct. Payload"), 1);
    EXPECT_TRUE(call->FindRTPDescriptor("192.0.2.10", 4002));

    const std::string noMedia = "v=0\r\no=- 1 1 IN IP4 192.0.2.10\r\ns=-\r\nt=0 0\r\n";
    auto none = Parse(SipRequest("INVITE", 1, "direct", kAlice.uri, kBob.uri, "", noMedia));
    EXPECT_EQ(GetSDP(flow.get(), call.get(), none.get()), SDP_NO_MEDIA);

    const std::string noAddress =
        "v=0\r\no=- 1 1 IN IP4 192.0.2.10\r\ns=-\r\nt=0 0\r\nm=audio 4000 RTP/AVP 0\r\n";
    auto addressless =
        Parse(SipRequest("INVITE", 1, "direct", kAlice.uri, kBob.uri, "", noAddress));
    EXPECT_EQ(GetSDP(flow.get(), call.get(), addressless.get()), SDP_NO_ADDRESS);
    EXPECT_EQ(log.Count("***** Addresses not found: Audio = "), 1);
    EXPECT_EQ(log.Count("***** GetSDP Error parsing SDP: Audio = 1, IP = , GlobalIP = "), 1);
    call->RemoveRTPMediaKeys();
    call->RemoveRTCPMediaKeys();
}

// A stream of descriptions without audio writes a bounded number of lines.
TEST_F(SdpReaderTest, TrafficDrivenLinesAreHeldToTheirBudget) {
    const std::string videoOnly = "v=0\r\no=- 1 1 IN IP4 192.0.2.10\r\ns=-\r\n"
                                  "c=IN IP4 192.0.2.10\r\nt=0 0\r\nm=video 4002 RTP/AVP 34\r\n";
    Send(Offer(videoOnly), kAlice, kBob, 1.0);
    for (int i = 0; i < 200; ++i)
        Send(SipRequest("INFO", 2 + i, callId, kAlice.uri, kBob.uri, "", videoOnly), kAlice, kBob,
             1.0 + i * 0.01);
    EXPECT_EQ(log.Count("GetSDP: No audio found in SDP"), CTrafficLogBudget::kLinesPerWindow);
    EXPECT_GT(TrafficLogBudget().GetHeldBack(TrafficLine::SdpNoAudio), 0u);
    // A minute later the next line says how many were held back.
    Send(SipRequest("INFO", 500, callId, kAlice.uri, kBob.uri, "", videoOnly), kAlice, kBob, 100.0);
    EXPECT_EQ(log.Count("GetSDP: No audio found in SDP"), CTrafficLogBudget::kLinesPerWindow + 1);
    EXPECT_EQ(log.Count("similar lines were held back"), 2); // audio error and no-audio lines
}

TEST(TrafficLogBudgetTest, EachKindHasItsOwnWindow) {
    CTrafficLogBudget budget;
    uint64_t heldBack = 0;
    for (int i = 0; i < CTrafficLogBudget::kLinesPerWindow; ++i)
        EXPECT_TRUE(budget.Admit(TrafficLine::NotSip, testkit::At(10), heldBack));
    EXPECT_FALSE(budget.Admit(TrafficLine::NotSip, testkit::At(11), heldBack));
    EXPECT_TRUE(budget.Admit(TrafficLine::Oversized, testkit::At(11), heldBack));
    EXPECT_TRUE(budget.Admit(TrafficLine::NotSip, testkit::At(70), heldBack));
    EXPECT_EQ(heldBack, 1u);
    // A clock that goes back opens a new window.
    for (int i = 0; i < CTrafficLogBudget::kLinesPerWindow; ++i)
        budget.Admit(TrafficLine::NotSip, testkit::At(70), heldBack);
    EXPECT_TRUE(budget.Admit(TrafficLine::NotSip, testkit::At(5), heldBack));
    EXPECT_FALSE(budget.Admit(TrafficLine::kCount, testkit::At(5), heldBack));
}

} // namespace
