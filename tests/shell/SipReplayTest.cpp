// Every SIP capture of the shared test data replayed through the whole analyzer: the calls and
// registrations it follows, against what tshark shows of the same files (Call-IDs, parties,
// INVITE and ACK frame times, SDP media lines, REGISTER answers).
#include "calls/RegistrationTable.h"
#include "calls/SipCall.h"
#include "calls/SipCallList.h"
#include "core/Configuration.h"
#include "core/ViewMessages.h"
#include "shell/VantoraDoc.h"
#include "sip/SipAnalyzer.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/RecordingSink.h"
#include "tests/kit/TestPaths.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

struct ExpectedCall {
    const char* callId;
    const char* from;
    const char* to;
    int state;
    int64_t start;      // the first INVITE's capture time, microseconds
    int64_t connected;  // the ACK of the 2xx, 0 when the call never connected
    const char* caller; // "address:port" of the caller's SDP, "" when none
    const char* callee;
};

struct ExpectedRegistration {
    const char* addressOfRecord;
    int state; // of the last registration object of the address
};

struct ReplayCase {
    const char* file;
    int64_t udpMessages;
    int64_t tcpMessages;
    std::vector<ExpectedCall> calls;
    std::vector<ExpectedRegistration> registrations;
};

void PrintTo(const ReplayCase& c, std::ostream* out) {
    *out << c.file;
}

const ReplayCase kCases[] = {
    {"wiki__SIP_CALL_RTP_G711.pcap",
     14,
     0,
     {{"12013223@200.57.7.195", "", "francisco", STATE_CONNECTED, 1105725482965944,
       1105725491490081, "200.57.7.196:40376", "200.57.7.204:8000"},
      {"12015624@200.57.7.195", "5514540002", "francisco", STATE_RINGING, 1105725507631897, 0,
       "200.57.7.196:40360", ""}},
     {{"sip:Ivan@Verso.com", STATE_REGISTERED}, {"sip:francisco@bestel.com", STATE_REGISTERED}}},
    {"wiki__sip-rtp-g711.pcap",
     10,
     0,
     {{"1-1966@10.0.2.20", "sipp", "test", STATE_COMPLETED, 1480171979666393, 1480171979670837,
       "10.0.2.20:6000", "10.0.2.15:27942"},
      {"1-1968@10.0.2.20", "sipp", "test", STATE_CONNECTED, 1480171988286194, 1480171988290927,
       "10.0.2.20:6000", "10.0.2.15:28102"}},
     {}},
    {"wiki__sip-rtp-g729a.pcap",
     6,
     0,
     {{"1-24411@10.0.2.20", "sipp", "test", STATE_COMPLETED, 1480675281070298, 1480675281078095,
       "10.0.2.20:6000", "10.0.2.15:28120"}},
     {}},
    {"wiki__sip-rtp-gsm.pcap",
     6,
     0,
     {{"1-2176@10.0.2.20", "sipp", "test", STATE_COMPLETED, 1480172961418536, 1480172961423388,
       "10.0.2.20:6000", "10.0.2.15:18924"}},
     {}},
    // The second call offers late: the 200s carry the callee's offer, the ACKs the caller's
    // answer, and each is seen twice (phone to proxy, proxy to phone). The transaction names
    // each side: tshark shows c=192.168.105.110 with port 4376 in the 200s, 4374 in the ACKs.
    {"wiki__SIP_DTMF2.cap.pcap",
     29,
     0,
     {{"5514@192.168.105.110", "2502", "2504", STATE_ERROR, 1126267381333701, 0, "", ""},
      {"25672@192.168.105.110", "2502", "2504", STATE_CONNECTED, 1126267397334915, 1126267399685908,
       "192.168.105.110:4374", "192.168.105.110:4376"}},
     {{"sip:2502@192.168.105.105", STATE_REGISTERED},
      {"sip:2503@192.168.105.105", STATE_REGISTERED},
      {"sip:2504@192.168.105.105", STATE_REGISTERED}}},
    // No call connects: a 408 after a CANCEL, 403s after challenges, a 480 after a challenge.
    {"wiki__aaa.pcap",
     81,
     0,
     {{"105090259-446faf7a@192.168.1.2", "816666", "97239287044", STATE_ERROR, 1120470049188993, 0,
       "192.168.1.2:30000", ""},
      {"85216695-42dcdb1d@192.168.1.2", "voi18062", "0097239287044", STATE_ERROR, 1120470233794463,
       0, "192.168.1.2:30000", ""},
      {"24487391-449bf2a0@192.168.1.2", "35104723", "0097239287044", STATE_ERROR, 1120470848528833,
       0, "192.168.1.2:30000", ""},
      {"11894297-4432a9f8@192.168.1.2", "35104723", "35104724", STATE_NOT_AVAILABLE,
       1120470966443914, 0, "192.168.1.2:30000", "212.242.33.36:40392"}},
     {{"sip:voi18063@sip.cybercity.dk", STATE_UNREGISTERED},
      {"sip:voi18062@sip.cybercity.dk", STATE_UNREGISTERED},
      {"sip:35104723@sip.cybercity.dk", STATE_REGISTERED}}},
    {"heplify__sip_ipv4_tcp.pcap",
     0,
     7,
     {{"158936656982201062716@10.33.6.100", "101", "201", STATE_COMPLETED, 1311857686562096,
       1311857690933132, "10.33.6.100:6000", "10.33.6.101:6050"}},
     {}},
    {"heplify__sip_ipv4_tcp_retrans.pcap",
     4,
     4,
     {},
     {{"sip:1001@172.168.0.228", STATE_REGISTERED},
      {"sip:1001@172.168.0.227:5060", STATE_REGISTERED}}},
    // The analyzer follows IPv4 only.
    {"heplify__sip_ipv6_udp.pcap", 0, 0, {}, {}},
    {"suricata-verify__sip-tcp.pcap", 0, 2, {}, {{"sip:987654@192.168.43.100", STATE_REGISTERED}}},
};

std::string Announced(const CAnnouncedMedia& media) {
    return media.address.empty() ? std::string() : media.address + ":" + std::to_string(media.port);
}

class SipReplayTest : public HeadlessRunTest {
protected:
    SipReplayTest() : HeadlessRunTest(LOG_DEBUG) {}

    void SetUp() override {
        ResetForReplay();
        // The operator follows more registrations than the one of the default options.
        Configuration.SetMaxRegistrations(1000);
    }
    void TearDown() override {
        doc.StopAnalyzer(true);
        ClearReplayLists();
    }

    void Import(const std::string& name) {
        doc.ImportCaptureFile(testkit::SharedTestData(name).string(), nullptr);
        EXPECT_GE(sink->Count(UM_IMPORT_EOF), 1u);
        doc.StopAnalyzer(false);
    }

    // The SIP calls posted with `id`, in posting order.
    std::vector<std::shared_ptr<CSipCall>> Posted(unsigned id) const {
        std::vector<std::shared_ptr<CSipCall>> calls;
        for (const ViewMessage& message : sink->Messages()) {
            if (message.id != id)
                continue;
            if (auto call = std::dynamic_pointer_cast<CSipCall>(message.Object<CVoIPCall>()))
                calls.push_back(call);
        }
        return calls;
    }
};

class SipCaptureReplayTest : public SipReplayTest,
                             public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(SipCaptureReplayTest, FollowsTheCallsAndRegistrationsTsharkShows) {
    const ReplayCase& expected = GetParam();
    Import(expected.file);

    EXPECT_EQ(SipStatistics().udpPackets.load(), expected.udpMessages);
    EXPECT_EQ(SipStatistics().tcpPackets.load(), expected.tcpMessages);
    EXPECT_EQ(SipStatistics().notSip.load(), 0);

    // Each dialog tshark shows is one call: a message that comes after its call ended (a late
    // CANCEL) starts no other call under the same Call-ID.
    std::map<std::string, std::shared_ptr<CSipCall>> calls;
    for (const auto& call : Posted(UM_ADD_CALL))
        calls.emplace(call->GetCallID(), call);
    ASSERT_EQ(Posted(UM_ADD_CALL).size(), expected.calls.size());
    ASSERT_EQ(calls.size(), expected.calls.size());
    for (const ExpectedCall& want : expected.calls) {
        SCOPED_TRACE(want.callId);
        ASSERT_EQ(calls.count(want.callId), 1u);
        const CSipCall& call = *calls[want.callId];
        EXPECT_EQ(call.GetSourceID(), want.from);
        EXPECT_EQ(call.GetDestID(), want.to);
        EXPECT_EQ(call.GetState(), want.state) << call.GetStateText();
        EXPECT_EQ(call.GetStamp(CVoIPCall::STAMP_START).GetTime(), want.start);
        EXPECT_EQ(call.GetStamp(CVoIPCall::STAMP_CONNECTED).GetTime(), want.connected);
        EXPECT_EQ(Announced(call.media[CSipCall::CALLER_AUDIO]), want.caller);
        EXPECT_EQ(Announced(call.media[CSipCall::CALLEE_AUDIO]), want.callee);
    }

    std::map<std::string, std::shared_ptr<CSipCall>> registrations;
    for (const auto& registration : Posted(UM_ADD_REGISTRATION))
        registrations[registration->GetFullSourceURI()] = registration;
    ASSERT_EQ(registrations.size(), expected.registrations.size());
    for (const ExpectedRegistration& want : expected.registrations) {
        SCOPED_TRACE(want.addressOfRecord);
        ASSERT_EQ(registrations.count(want.addressOfRecord), 1u);
        EXPECT_EQ(registrations[want.addressOfRecord]->GetState(), want.state);
    }
}

INSTANTIATE_TEST_SUITE_P(SharedCaptures, SipCaptureReplayTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReplayCase>& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST_F(SipReplayTest, ACallStillUpKeepsItsMediaKeysWithTheRtpmapPayloadTypes) {
    Import("wiki__SIP_CALL_RTP_G711.pcap");
    std::shared_ptr<CSipCall> call;
    for (const auto& posted : Posted(UM_ADD_CALL))
        if (posted->GetCallID() == "12013223@200.57.7.195")
            call = posted;
    ASSERT_TRUE(call);
    ASSERT_FALSE(call->IsComplete());

    // m=audio 40376 RTP/AVP 8 18 4 0 from the caller; the callee's answer in lower case, with
    // encodings outside the table.
    const std::map<int32_t, int32_t> caller{{0, 0}, {4, 4}, {8, 8}, {18, 18}};
    const std::map<int32_t, int32_t> callee{{0, 0},   {3, -1},   {8, 8},
                                            {97, -1}, {98, 160}, {101, 165}};
    EXPECT_EQ(call->media[CSipCall::CALLER_AUDIO].payloads.Entries(), caller);
    EXPECT_EQ(call->media[CSipCall::CALLEE_AUDIO].payloads.Entries(), callee);

    const auto rtp = call->FindRTPDescriptor("200.57.7.196", 40376);
    ASSERT_TRUE(rtp);
    EXPECT_EQ(rtp->GetMediaType(), MEDIA_DEST_AUDIO);
    EXPECT_EQ(rtp->GetPayloadMap().Entries(), caller);
    ASSERT_TRUE(call->FindRTCPDescriptor("200.57.7.196", 40377));
    const auto answer = call->FindRTPDescriptor("200.57.7.204", 8000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetMediaType(), MEDIA_SOURCE_AUDIO);
    ASSERT_TRUE(call->FindRTCPDescriptor("200.57.7.204", 8001));
    EXPECT_EQ(call->GetRTPKeyCount(), 2u);
    EXPECT_EQ(call->GetRTCPKeyCount(), 2u);
}

TEST_F(SipReplayTest, AnEndedCallGivesItsMediaKeysBack) {
    Import("heplify__sip_ipv4_tcp.pcap");
    const auto calls = Posted(UM_ADD_CALL);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0]->IsComplete());
    EXPECT_EQ(calls[0]->GetRTPKeyCount(), 0u);
    EXPECT_EQ(calls[0]->GetRTCPKeyCount(), 0u);
    EXPECT_EQ(sink->Count(UM_CALL_SUCCESS), 1u);
    // SIP over TCP: each message counted once with its own bytes.
    EXPECT_EQ(calls[0]->tcpMessages, 7u);
    EXPECT_EQ(calls[0]->udpMessages, 0u);
}

} // namespace
