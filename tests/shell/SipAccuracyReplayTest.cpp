// Small captures of SIP calls (tests/data/accuracy/sip/, written by make_fixtures.py there)
// replayed through the whole analyzer: every call and every stream counted once and right. Each
// row holds what tshark shows of its file: the dialogs and their outcome (`tshark -r F -q -z
// sip,stat` and the `-Y sip` listing) and the RTP streams (`tshark -r F -q -z rtp,streams`).
#include "calls/RegistrationTable.h"
#include "calls/SipCall.h"
#include "calls/SipCallList.h"
#include "core/Configuration.h"
#include "core/ViewMessages.h"
#include "media/CallMediaChannels.h"
#include "media/RTP_Media_Channel.h"
#include "shell/Installation.h"
#include "shell/VantoraDoc.h"
#include "sip/SipAnalyzer.h"
#include "tests/kit/TestPaths.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int64_t kT0 = 1700000000LL * 1000000; // the fixtures' first capture second

struct ExpectedCall {
    const char* callId;
    int state;
    int64_t start;      // capture time of the call's first message, microseconds
    int64_t end;        // capture time of the message that ended it, 0 while it is up
    const char* caller; // "address:port" of the caller's audio, "" when none
    const char* callee;
};

struct ExpectedStream {
    const char* source; // "address:port"
    uint32_t ssrc;
    uint64_t packets;
    int64_t lost;
    double maxJitter; // ms
};

struct AccuracyCase {
    const char* file;
    const char* fault;   // what the probe did with the file before
    int64_t sipMessages; // tshark's "Number of SIP messages"
    int64_t notSip;      // texts on a SIP flow that are no SIP message
    std::vector<ExpectedCall> calls;
    std::vector<ExpectedStream> streams; // the streams measured in the calls
};

void PrintTo(const AccuracyCase& c, std::ostream* out) {
    *out << c.file;
}

int64_t At(double seconds) {
    return kT0 + std::llround(seconds * 1000000);
}

const AccuracyCase kCases[] = {
    // The caller talks to its proxy; both use port 5060 and the From host is the proxy's.
    // tshark: 7 SIP messages; 10.1.0.10:40000 -> 10.1.0.20:50000 0x11111111 25 pkts, and back
    // 0x22222222 25 pkts, 0 lost, max jitter 0.000.
    {"proxy_sides.pcap",
     "the 200's answer was taken for the caller's: one RTP direction lost",
     7,
     0,
     {{"proxy-1@10.1.0.10", STATE_COMPLETED, At(0.1), At(1.71), "10.1.0.10:40000",
       "10.1.0.20:50000"}},
     {{"10.1.0.10:40000", 0x11111111, 25, 0, 0.0}, {"10.1.0.20:50000", 0x22222222, 25, 0, 0.0}}},
    // The callee's re-INVITE moves the session to T.38 on the audio ports. tshark: 10 SIP
    // messages, 2 RTP streams of 25 pkts (0 lost, max jitter 0.000), then 40 T.38 UDPTL
    // datagrams (`-Y t38`) that are no RTP.
    {"t38_reinvite.pcap",
     "the fax datagrams were measured as the audio streams (20 packets, SSRC 0x01000100)",
     10,
     0,
     {{"fax-1@10.2.0.10", STATE_COMPLETED, At(0.1), At(4.11), "", ""}},
     {{"10.2.0.10:30000", 0x11111111, 25, 0, 0.0}, {"10.2.0.20:31000", 0x22222222, 25, 0, 0.0}}},
    // Re-INVITEs of both parties refused with 488 and 491, then BYE/200. tshark: 13 SIP
    // messages, one dialog; 10.3.0.10:32000 0x11111111 35 pkts 0 lost max jitter 18.750,
    // 10.3.0.20:33000 0x22222222 25 pkts 0 lost max jitter 0.000.
    {"reinvite_refused.pcap",
     "the refusal failed the call; the re-INVITE and the BYE started two more calls",
     13,
     0,
     {{"refused-1@10.3.0.10", STATE_COMPLETED, At(0.1), At(2.21), "10.3.0.10:32000",
       "10.3.0.20:33000"}},
     {{"10.3.0.10:32000", 0x11111111, 35, 0, 18.750}, {"10.3.0.20:33000", 0x22222222, 25, 0, 0.0}}},
    // BYE and its 200 sent again and a late 200 to the INVITE after the call ended, then
    // OPTIONS keep-alives. tshark: 20 SIP messages (2 resent), one INVITE dialog; 2 streams of
    // 10 pkts, 0 lost, max jitter 0.000.
    {"late_messages.pcap",
     "8 calls: two more of the ended Call-ID and one per OPTIONS keep-alive",
     20,
     0,
     {{"late-1@10.4.0.10", STATE_COMPLETED, At(0.1), At(1.41), "10.4.0.10:34000",
       "10.4.0.20:35000"}},
     {{"10.4.0.10:34000", 0x11111111, 10, 0, 0.0}, {"10.4.0.20:35000", 0x22222222, 10, 0, 0.0}}},
    // A dialog seen only from its BYE: it still is a call. tshark: 2 SIP messages; its stream
    // (10 pkts, found with `-o rtp.heuristic_rtp:TRUE` only) had no SDP and stays rogue.
    {"mid_dialog.pcap",
     "none (the call was created, as it should)",
     2,
     0,
     {{"mid-1@10.5.0.10", STATE_COMPLETED, At(0.5), At(0.51), "", ""}},
     {}},
    // A declined call. tshark: 4 SIP messages (INVITE, 100, 603, ACK), no RTP.
    {"declined.pcap",
     "the end printed as 0.000000 of its second, before the start",
     4,
     0,
     {{"declined-1@10.6.0.10", STATE_ERROR, At(0.100001), At(0.450004), "10.6.0.10:38000", ""}},
     {}},
    // SIP over TCP with the tail of an earlier message, a length-prefixed INFO, a text-framed
    // INFO and a line of garbage between the call's messages. tshark: 6 SIP messages (INVITE,
    // 180, 200, ACK, BYE, 200); 10.7.0.10:39000 0x44444444 and 10.7.0.20:39100 0x55555555,
    // 10 pkts each, 0 lost, max jitter 0.000.
    // The tail and the text-framed INFO are texts that are no SIP; the stream layer drops the
    // length-prefixed INFO and the garbage as texts without a known method.
    {"tcp_framing.pcap",
     "the framed INFO failed the call (parse error) and the BYE started a second one",
     6,
     2,
     {{"tcp-1@10.7.0.10", STATE_COMPLETED, At(0.1), At(0.81), "10.7.0.10:39000",
       "10.7.0.20:39100"}},
     {{"10.7.0.10:39000", 0x44444444, 10, 0, 0.0}, {"10.7.0.20:39100", 0x55555555, 10, 0, 0.0}}},
};

std::string Announced(const CAnnouncedMedia& media) {
    return media.address.empty() ? std::string() : media.address + ":" + std::to_string(media.port);
}

class SipAccuracyReplayTest : public HeadlessRunFixture<::testing::TestWithParam<AccuracyCase>> {
protected:
    SipAccuracyReplayTest() : HeadlessRunFixture(LOG_DEBUG) {}

    void SetUp() override {
        ASSERT_EQ(InstallAnalysis(), 0);
        ResetForReplay();
    }
    void TearDown() override {
        doc.StopAnalyzer(true);
        ClearReplayLists();
    }

    void Import(const std::string& name) {
        doc.ImportCaptureFile(testkit::TestData("accuracy/sip/" + name).string(), nullptr);
        EXPECT_GE(sink->Count(UM_IMPORT_EOF), 1u);
        doc.StopAnalyzer(false);
    }

    // The SIP calls the replay posted, in order.
    std::vector<std::shared_ptr<CSipCall>> PostedCalls() const {
        return sink->Objects<CSipCall, CVoIPCall>(UM_ADD_CALL);
    }
};

TEST_P(SipAccuracyReplayTest, CountsEachCallAndStreamOnceAndRight) {
    const AccuracyCase& expected = GetParam();
    SCOPED_TRACE(std::string("before the fix: ") + expected.fault);
    Import(expected.file);

    const SipAnalyzerStatistics& sip = SipStatistics();
    EXPECT_EQ(sip.udpPackets.load() + sip.tcpPackets.load(), expected.sipMessages);
    EXPECT_EQ(sip.notSip.load(), expected.notSip);

    const auto calls = PostedCalls();
    ASSERT_EQ(calls.size(), expected.calls.size());
    std::vector<ExpectedStream> streams;
    for (size_t i = 0; i < calls.size(); ++i) {
        const ExpectedCall& want = expected.calls[i];
        const CSipCall& call = *calls[i];
        SCOPED_TRACE(want.callId);
        EXPECT_EQ(call.GetCallID(), want.callId);
        EXPECT_EQ(call.GetState(), want.state) << call.GetStateText();
        EXPECT_EQ(call.IsComplete(), want.end != 0);
        EXPECT_EQ(call.GetStamp(CVoIPCall::STAMP_START).GetTime(), want.start);
        EXPECT_EQ(call.GetStamp(CVoIPCall::STAMP_END).GetTime(), want.end);
        EXPECT_EQ(Announced(call.media[CSipCall::CALLER_AUDIO]), want.caller);
        EXPECT_EQ(Announced(call.media[CSipCall::CALLEE_AUDIO]), want.callee);

        const CCallMediaChannels* media = CCallMediaChannels::Of(call);
        ASSERT_NE(media, nullptr);
        for (const CRTP_Media_Channel* channel : media->RtpChannels()) {
            if (channel == nullptr || channel->packets == 0)
                continue;
            const std::string source =
                channel->sourceAddress + ":" + std::to_string(channel->sourcePort);
            const ExpectedStream* match = nullptr;
            for (const ExpectedStream& stream : expected.streams)
                if (source == stream.source)
                    match = &stream;
            ASSERT_NE(match, nullptr) << "a stream tshark does not show, from " << source;
            SCOPED_TRACE(source);
            EXPECT_EQ(channel->ssrc, match->ssrc);
            EXPECT_EQ(channel->packets, match->packets);
            EXPECT_EQ(channel->lostPackets, match->lost);
            EXPECT_NEAR(channel->jitter.GetMax(), match->maxJitter, 0.001);
            streams.push_back(*match);
        }
    }
    EXPECT_EQ(streams.size(), expected.streams.size());
}

INSTANTIATE_TEST_SUITE_P(AccuracyCaptures, SipAccuracyReplayTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AccuracyCase>& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
