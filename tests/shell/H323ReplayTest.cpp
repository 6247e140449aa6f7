// The H.323 captures of the shared test data imported through the whole analyzer with the H.323
// decoders and analyzers installed as start-up installs them. Each row holds what tshark shows
// of its file: `tshark -r F -Y h225 -T fields -e frame.time_epoch -e h225.guid
// -e h225.h323_message_body`, the H.245 OLCAck addresses (`-Y h245 -V`) and
// `tshark -r F -o rtp.heuristic_rtp:TRUE -q -z rtp,streams`.
#include "core/Configuration.h"
#include "core/ViewMessages.h"
#include "h323/H323Call.h"
#include "h323/H323Statistics.h"
#include "media/CallMediaChannels.h"
#include "media/RTP_Media_Channel.h"
#include "shell/Installation.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/TestPaths.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct ExpectedCall {
    const char* callId;    // the callIdentifier, "" when the call's messages gave none
    const char* stateText; // as the call list shows it
    bool complete;
    const char* source;     // the caller's signalling address
    const char* sourceName; // h323-ID, E.164 alias or number of the caller
    int64_t connected;      // capture time of the Connect, microseconds; 0 when none
    std::vector<std::string> rtpKeys;
};

struct ExpectedStream {
    const char* source; // "address:port"
    uint32_t ssrc;
    uint64_t packets;
    int64_t lost;
    double maxJitter; // ms
};

struct ExpectedRegistration {
    const char* endpoint; // address the registration is kept by
    const char* h323Id;   // the terminal alias of the RRQ, "" when none
    const char* registrar;
};

struct H323Case {
    const char* file;
    std::vector<ExpectedCall> calls;
    std::vector<ExpectedRegistration> registrations;
    std::vector<ExpectedStream> streams; // the RTP streams measured in the calls
    size_t rogueStreams;
};

void PrintTo(const H323Case& c, std::ostream* out) {
    *out << c.file;
}

const H323Case kCases[] = {
    // Setup 1027664341.644134, Connect 1027664342.671881, callIdentifier
    // c0fef93e-cd9e-d611-9ab2-000476222017; the OLCAcks give 10.1.3.143:5000 and
    // 10.1.6.18:2006. tshark: 10.1.6.18:2006 0xF3CB2001 229 pkts 1 lost max jitter 7.344,
    // 10.1.3.143:5000 0xDEE0EE8F 236 pkts 0 lost max jitter 0.829.
    {"wiki__rtp_example.raw.pcap",
     {{"C0FEF93ECD9ED6119AB2000476222017",
       "Connected",
       false,
       "10.1.3.143",
       "m.jemec",
       1027664342671881,
       {"10.1.3.143:5000", "10.1.6.18:2006"}}},
     {},
     {{"10.1.6.18:2006", 0xF3CB2001, 229, 1, 7.344},
      {"10.1.3.143:5000", 0xDEE0EE8F, 236, 0, 0.829}},
     0},
    // The same call (frames 1-19, no RTP), an ABILIS Setup and Alerting whose identifiers are
    // zero, an admission (ARQ callIdentifier 004091fb-7289-f911-802a-050403020100, srcInfo
    // dialledDigits 5295672) disengaged by two DRQs, and a Release Complete whose Setup tshark
    // finds malformed (frame 65): it is followed from the Release Complete. RRQ from 17.2.0.124
    // (an alias of neither kind) and from 10.47.208.204 (h323-ID 20203@am.sol).
    {"ndpi__h323.pcap",
     {{"C0FEF93ECD9ED6119AB2000476222017",
       "Connected",
       false,
       "10.1.3.143",
       "m.jemec",
       1027664342671881,
       {"10.1.3.143:5000", "10.1.6.18:2006"}},
      {"", "Connecting", false, "192.168.0.208", "ABILIS CPX 2000", 0, {}},
      {"004091FB7289F911802A050403020100", "Disengage", false, "", "5295672", 0, {}},
      {"", "Released", true, "17.2.0.122", "17.2.0.122", 0, {}}},
     {{"17.2.0.124", "", "17.2.0.161"}, {"10.47.208.204", "20203@am.sol", "10.47.208.50"}},
     {},
     0},
    // DRQ from 172.19.0.245 and DRQ from 172.19.0.250 (each with its own call reference) of one
    // call (callIdentifier 80507673-a1b4-0310-1501-266714353203) seen mid-way; then from
    // 172.19.0.250 an ARQ of another conference (callIdentifier
    // d5daf3e0-4904-0310-0274-055203600127), a call of its own, and its DRQ; four RRQs with
    // their h323-IDs. One heuristic RTP packet (172.19.0.251:16550 to the broadcast address) is
    // no call's.
    {"wiki__allen_test.pcap",
     {{"80507673A1B403101501266714353203", "Disengage", false, "", "", 0, {}},
      {"D5DAF3E0490403100274055203600127", "Disengage", false, "", "", 0, {}}},
     {{"192.168.230.2", "LDR_Yuma", "172.19.0.240"},
      {"172.19.0.245", "CHBMG01_SS", "172.19.0.240"},
      {"172.19.0.250", "ADMINCSE01_SS", "172.19.0.240"},
      {"172.22.0.250", "DDSBMG01_SS", "172.19.0.240"}},
     {},
     1},
    // Heuristic RTP only: 28 G.729 streams and no signalling.
    {"wiki__q400_e.cap.pcap", {}, {}, {}, 28},
};

class H323ReplayTest : public HeadlessRunFixture<::testing::TestWithParam<H323Case>> {
protected:
    H323ReplayTest() : HeadlessRunFixture(LOG_INFO) {}

    void SetUp() override {
        ASSERT_EQ(InstallAnalysis(), 0);
        ResetForReplay();
    }
    void TearDown() override {
        doc.StopAnalyzer(true);
        ClearReplayLists();
    }

    void Import(const char* name) {
        doc.ImportCaptureFile(testkit::SharedTestData(name).string(), nullptr);
        EXPECT_GE(sink->Count(UM_IMPORT_EOF), 1u);
        doc.StopAnalyzer(false);
    }

    std::vector<std::shared_ptr<CH323Call>> PostedCalls() const {
        return sink->Objects<CH323Call, CVoIPCall>(UM_ADD_CALL);
    }
    std::vector<std::shared_ptr<CH323Call>> PostedRegistrations() const {
        return sink->Objects<CH323Call, CVoIPCall>(UM_ADD_REGISTRATION);
    }
    size_t RogueStreams() const {
        return sink->Count(UM_ADD_ROGUE_AUDIO) + sink->Count(UM_ADD_ROGUE_VIDEO);
    }
};

TEST_P(H323ReplayTest, GivesTheCallsAndStreamsTsharkShows) {
    const H323Case& expected = GetParam();
    Import(expected.file);

    const auto calls = PostedCalls();
    ASSERT_EQ(calls.size(), expected.calls.size());
    std::vector<ExpectedStream> streams;
    for (size_t i = 0; i < calls.size(); ++i) {
        const ExpectedCall& want = expected.calls[i];
        CH323Call& call = *calls[i];
        SCOPED_TRACE(std::string(want.source) + " " + want.callId);
        EXPECT_EQ(call.GetCallID(), want.callId);
        EXPECT_EQ(call.GetStateText(), want.stateText);
        EXPECT_EQ(call.IsComplete(), want.complete);
        EXPECT_EQ(call.GetSourceAddress(), want.source);
        EXPECT_EQ(call.GetSourceName(), want.sourceName);
        EXPECT_EQ(call.GetStamp(CVoIPCall::STAMP_CONNECTED).GetTime(), want.connected);
        if (!want.complete) {
            EXPECT_EQ(call.GetRTPMediaKeys(), want.rtpKeys);
        }

        const CCallMediaChannels* media = CCallMediaChannels::Of(call);
        ASSERT_NE(media, nullptr);
        for (const CRTP_Media_Channel* channel : media->RtpChannels()) {
            if (channel == nullptr || channel->packets == 0)
                continue;
            const std::string source =
                channel->sourceAddress + ":" + std::to_string(channel->sourcePort);
            const ExpectedStream* match = nullptr;
            for (const ExpectedStream& stream : expected.streams) {
                if (source == stream.source)
                    match = &stream;
            }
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
    EXPECT_EQ(RogueStreams(), expected.rogueStreams);

    const auto registrations = PostedRegistrations();
    ASSERT_EQ(registrations.size(), expected.registrations.size());
    for (size_t i = 0; i < registrations.size(); ++i) {
        const ExpectedRegistration& want = expected.registrations[i];
        SCOPED_TRACE(want.endpoint);
        EXPECT_EQ(registrations[i]->GetSourceAddress(), want.endpoint);
        EXPECT_EQ(registrations[i]->GetSourceH323ID(), want.h323Id);
        EXPECT_EQ(registrations[i]->GetRegistrar(), want.registrar);
        EXPECT_TRUE(registrations[i]->IsRegistered());
    }
}

INSTANTIATE_TEST_SUITE_P(SharedCaptures, H323ReplayTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<H323Case>& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
