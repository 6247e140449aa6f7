// Replays that meet the limits of the options: with the smallest limits an options file may
// hold ("Maximum Calls" 1, "Maximum Registrations" 1, rogue streams twice the calls) a replay
// still keeps every registration and rogue stream the file holds, as tshark shows them; a live
// run with those limits written in its options file refuses past them, counts each object it
// refused and says so once in the log; and a capture with frames but none IPv4 says so instead
// of calling itself empty.
#include "calls/RegistrationTable.h"
#include "calls/SipCall.h"
#include "calls/SipCallList.h"
#include "capture/NetworkStatistics.h"
#include "capture/PacketAnalyzer.h"
#include "core/Configuration.h"
#include "core/LimitRefusals.h"
#include "core/ViewMessages.h"
#include "media/RTP_Media_Channel.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/FreePortRange.h"
#include "tests/kit/LoopbackCapture.h"
#include "tests/kit/TestPaths.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct ExpectedRegistration {
    const char* addressOfRecord;
    int state;
};

struct ExpectedStream {
    uint32_t ssrc;
    uint64_t packets;
    int64_t lost;
    double meanJitter; // ms
    double maxJitter;  // ms
};

struct LimitCase {
    const char* name;
    std::filesystem::path capture;
    std::vector<ExpectedRegistration> registrations;
    std::vector<ExpectedStream> rogues;
};

void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name;
}

std::filesystem::path Fixture(const char* name) {
    return testkit::TestData(std::string("accuracy/replay/") + name);
}

std::vector<ExpectedRegistration> TwelvePhones() {
    static const char* const kPhones[] = {
        "sip:1001@example.com", "sip:1002@example.com", "sip:1003@example.com",
        "sip:1004@example.com", "sip:1005@example.com", "sip:1006@example.com",
        "sip:1007@example.com", "sip:1008@example.com", "sip:1009@example.com",
        "sip:1010@example.com", "sip:1011@example.com", "sip:1012@example.com"};
    std::vector<ExpectedRegistration> registrations;
    for (const char* phone : kPhones)
        registrations.push_back({phone, STATE_REGISTERED});
    return registrations;
}

// Before the replay lifted every limit, options of one call kept the first registration and the
// first two rogue streams of each file, and the rest vanished without a trace.
const LimitCase kCases[] = {
    // tshark -r registrations.pcap -q -z sip,stat: 12 REGISTER, 12 "200 OK".
    {"registrations", Fixture("registrations.pcap"), TwelvePhones(), {}},
    // tshark -r rogue-streams.pcap -o rtp.heuristic_rtp:TRUE -q -z rtp,streams
    {"rogue_streams",
     Fixture("rogue-streams.pcap"),
     {},
     {{0x10000000, 15, 0, 0.0, 0.0},
      {0x10000001, 15, 0, 0.0, 0.0},
      {0x10000002, 14, 1, 0.0, 0.0},
      {0x10000003, 15, 0, 0.0, 0.0},
      {0x10000004, 15, 0, 0.516, 0.817},
      {0x10000005, 15, 0, 0.0, 0.0}}},
    // Three phones register (tshark -r wiki__SIP_DTMF2.cap.pcap -Y 'sip.CSeq.method ==
    // "REGISTER"': a 200 for each); the call's leg from the phone is not announced by any SDP of
    // the file, so it is rogue (tshark -r ... -z rtp,streams: 0x9A7B5382, 665 packets, 2 lost,
    // jitter 0.010 mean, 0.019 max).
    {"wiki__SIP_DTMF2",
     testkit::SharedTestData("wiki__SIP_DTMF2.cap.pcap"),
     {{"sip:2502@192.168.105.105", STATE_REGISTERED},
      {"sip:2503@192.168.105.105", STATE_REGISTERED},
      {"sip:2504@192.168.105.105", STATE_REGISTERED}},
     {{0x9A7B5382, 665, 2, 0.010, 0.019}}},
};

class ReplayLimitsTest : public HeadlessRunFixture<::testing::TestWithParam<LimitCase>> {
protected:
    ReplayLimitsTest() : HeadlessRunFixture(LOG_INFO) {}

    void SetUp() override {
        // Options of one call and one registration, which a replay lifts.
        ResetForReplay();
        Configuration.SetMaxCalls(1);
        Configuration.SetMaxRegistrations(1);
        Configuration.SetMaxRogueStreams(2);
    }
    void TearDown() override {
        doc.StopAnalyzer(true);
        ClearReplayLists();
    }

    // The last registration object posted for each address of record.
    std::map<std::string, std::shared_ptr<CSipCall>> Registrations() const {
        std::map<std::string, std::shared_ptr<CSipCall>> registrations;
        for (const ViewMessage& message : sink->Messages())
            if (message.id == UM_ADD_REGISTRATION)
                if (auto call = std::dynamic_pointer_cast<CSipCall>(message.Object<CVoIPCall>()))
                    registrations[call->GetFullSourceURI()] = call;
        return registrations;
    }
    std::map<uint32_t, std::shared_ptr<CRTP_Media_Channel>> RogueStreams() const {
        std::map<uint32_t, std::shared_ptr<CRTP_Media_Channel>> streams;
        for (const ViewMessage& message : sink->Messages())
            if (message.id == UM_ADD_ROGUE_AUDIO || message.id == UM_ADD_ROGUE_VIDEO)
                if (auto stream = message.Object<CRTP_Media_Channel>())
                    streams[stream->ssrc] = stream;
        return streams;
    }
};

TEST_P(ReplayLimitsTest, AReplayKeepsEveryRegistrationAndStreamTsharkShows) {
    const LimitCase& expected = GetParam();
    doc.ImportCaptureFile(expected.capture.string(), nullptr);
    EXPECT_GE(sink->Count(UM_IMPORT_EOF), 1u);
    doc.StopAnalyzer(false);

    const auto registrations = Registrations();
    EXPECT_EQ(registrations.size(), expected.registrations.size());
    for (const ExpectedRegistration& want : expected.registrations) {
        SCOPED_TRACE(want.addressOfRecord);
        const auto found = registrations.find(want.addressOfRecord);
        ASSERT_NE(found, registrations.end());
        EXPECT_EQ(found->second->GetState(), want.state) << found->second->GetStateText();
    }

    const auto rogues = RogueStreams();
    EXPECT_EQ(rogues.size(), expected.rogues.size());
    for (const ExpectedStream& want : expected.rogues) {
        SCOPED_TRACE(testing::Message() << std::hex << "SSRC 0x" << want.ssrc);
        const auto found = rogues.find(want.ssrc);
        ASSERT_NE(found, rogues.end());
        const CRTP_Media_Channel& stream = *found->second;
        EXPECT_EQ(stream.packets, want.packets);
        EXPECT_EQ(stream.lostPackets, want.lost);
        EXPECT_NEAR(stream.jitter.GetMean(), want.meanJitter, 0.01);
        EXPECT_NEAR(stream.jitter.GetMax(), want.maxJitter, 0.01);
    }

    // Nothing was refused, so nothing is counted or logged as refused.
    EXPECT_EQ(LimitRefusals(RefusingLimit::Calls), 0);
    EXPECT_EQ(LimitRefusals(RefusingLimit::Registrations), 0);
    EXPECT_EQ(LimitRefusals(RefusingLimit::RogueStreams), 0);
    EXPECT_EQ(log.Count(") reached: further"), 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReplayLimitsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Captures with frames, none of which the analyzer reads: the import says how many it read
// instead of "Does Not Contain Any Packets.".
struct NotIpv4Case {
    const char* name;
    std::filesystem::path capture;
    const char* frames; // tshark -r FILE -q -z io,phs: the frames of the "eth" row
};

void PrintTo(const NotIpv4Case& c, std::ostream* out) {
    *out << c.name;
}

class NotIpv4ImportTest : public HeadlessRunFixture<::testing::TestWithParam<NotIpv4Case>> {
protected:
    void SetUp() override {
        Configuration.SetDefaults();
        Configuration.SetStopAnalyzerOnImportEOF(true);
    }
    void TearDown() override { doc.StopAnalyzer(true); }
};

TEST_P(NotIpv4ImportTest, SaysHowManyFramesItReadAndThatNoneWasIpv4) {
    const NotIpv4Case& c = GetParam();
    doc.ImportCaptureFile(c.capture.string(), nullptr);
    EXPECT_GE(sink->Count(UM_IMPORT_EOF), 1u);
    // The start of the run may ask its own questions (an earlier trace to append to) first.
    std::vector<PromptRequest> boxes;
    for (const PromptRequest& box : prompter->Requests())
        if (box.icon == PromptIcon::Error)
            boxes.push_back(box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "No IPv4 Frames");
    const std::string read = std::string(c.frames) + " frames read, none IPv4";
    EXPECT_EQ(boxes[0].text.rfind("'" + c.capture.string() + "'\n" + read, 0), 0u) << boxes[0].text;
    EXPECT_EQ(log.Occurrences(read + "."), 1); // the loader's line
    EXPECT_EQ(log.Occurrences(read + ":"), 1); // the box's text
    EXPECT_EQ(log.Occurrences("Does Not Contain Any Packets."), 0);
}

const NotIpv4Case kNotIpv4Cases[] = {
    {"ipv6_and_pppoe", Fixture("not-ipv4.pcap"), "4"},
    {"heplify__sip_ipv6_udp", testkit::SharedTestData("heplify__sip_ipv6_udp.pcap"), "6"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, NotIpv4ImportTest, ::testing::ValuesIn(kNotIpv4Cases),
                         [](const ::testing::TestParamInfo<NotIpv4Case>& info) {
                             return std::string(info.param.name);
                         });

// A live run on the loopback adapter keeps the limits of the options: the objects past them are
// refused, each counted once however often it is seen, and each limit says so once.
class LiveLimitsTest : public HeadlessRunTest {
protected:
    // The ports the test sends from and to, its own while it runs.
    testkit::FreePortRange ports{41};
    const int firstPort = ports.First();

    LiveLimitsTest() : HeadlessRunTest(LOG_WARNING) {}

    void SetUp() override {
        if (!testkit::CanCaptureLoopback())
            GTEST_SKIP() << "no capture permission on lo";
        ASSERT_TRUE(ports.Reserved());
        // An options file that allows one call and one registration, and so two rogue
        // streams: values written in the file are kept as written.
        std::ofstream(dir / "Vantora.cfg")
            << "[Configuration]\nMaximum Calls=1\nMaximum Registrations=1\n";
        Configuration.Load(std::string(), 1, dir.Path().string());
        Configuration.ClearNetworkAdapters();
        Configuration.AddNetworkAdapter("lo");
        Configuration.SetPacketFilter("udp portrange " + std::to_string(firstPort) + "-" +
                                      std::to_string(firstPort + 40));
        CaptureMode = CAPTURE_MODE_ANALYZE;
        RegistrationTable().RemoveAll();
        SipCallList().Clear();
    }
    void TearDown() override {
        doc.StopAnalyzer(true);
        ClearReplayLists();
    }

    // Sends `payload` from 127.0.0.1:`from` to 127.0.0.1:`to`.
    static void Send(int from, int to, const std::string& payload) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<uint16_t>(from));
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        sockaddr_in remote = local;
        remote.sin_port = htons(static_cast<uint16_t>(to));
        sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&remote),
               sizeof remote);
        close(fd);
    }
    static std::string Register(int phone, const char* status) {
        const std::string aor = "sip:" + std::to_string(phone) + "@127.0.0.1";
        const std::string first =
            status == nullptr ? "REGISTER sip:127.0.0.1 SIP/2.0" : std::string("SIP/2.0 ") + status;
        return first + "\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(phone) +
               ";branch=z9hG4bK-" + std::to_string(phone) + "\r\nFrom: <" + aor + ">;tag=f" +
               std::to_string(phone) + "\r\nTo: <" + aor + ">\r\nCall-ID: reg-" +
               std::to_string(phone) + "@127.0.0.1\r\nCSeq: 1 REGISTER\r\nContact: <" + aor +
               ">\r\nExpires: 3600\r\nContent-Length: 0\r\n\r\n";
    }
    static std::string Rtp(uint32_t ssrc, int sequence) {
        std::string packet(12 + 160, '\xFF');
        const uint32_t timestamp = static_cast<uint32_t>(sequence) * 160;
        const uint8_t header[12] = {0x80,
                                    0x00,
                                    static_cast<uint8_t>(sequence >> 8),
                                    static_cast<uint8_t>(sequence),
                                    static_cast<uint8_t>(timestamp >> 24),
                                    static_cast<uint8_t>(timestamp >> 16),
                                    static_cast<uint8_t>(timestamp >> 8),
                                    static_cast<uint8_t>(timestamp),
                                    static_cast<uint8_t>(ssrc >> 24),
                                    static_cast<uint8_t>(ssrc >> 16),
                                    static_cast<uint8_t>(ssrc >> 8),
                                    static_cast<uint8_t>(ssrc)};
        packet.replace(0, sizeof header, reinterpret_cast<const char*>(header), sizeof header);
        return packet;
    }
    // Waits (a bounded poll) until the analysis has taken `count` UDP datagrams.
    static bool WaitForUdp(int64_t count) {
        for (int i = 0; i < 500 && NetPackets(NetRow::UDP) < count; ++i)
            std::this_thread::sleep_for(10ms);
        return NetPackets(NetRow::UDP) >= count;
    }
};

TEST_F(LiveLimitsTest, PastTheLimitsObjectsAreRefusedCountedOnceAndLoggedOnce) {
    ASSERT_EQ(Configuration.GetMaxCalls(), 1);
    ASSERT_EQ(Configuration.GetMaxRegistrations(), 1);
    ASSERT_EQ(Configuration.GetMaxRogueStreams(), 2);
    ASSERT_EQ(doc.StartAnalyzer(), 1);
    const int64_t before = NetPackets(NetRow::UDP);
    int64_t sent = 0;

    // Three phones register; the second and third register twice (a refresh) and are still
    // only two refused registrations.
    const int registrar = firstPort;
    for (int phone = firstPort + 1; phone <= firstPort + 3; ++phone) {
        for (int attempt = 0; attempt < (phone == firstPort + 1 ? 1 : 2); ++attempt) {
            Send(phone, registrar, Register(phone, nullptr));
            Send(registrar, phone, Register(phone, "200 OK"));
            sent += 2;
            ASSERT_TRUE(WaitForUdp(before + sent));
        }
    }

    // Three flows of RTP without signalling; the third finds the list full at each packet.
    for (int flow = 0; flow < 3; ++flow)
        for (int sequence = 1; sequence <= 5; ++sequence) {
            Send(firstPort + 10 + 2 * flow, firstPort + 20 + 2 * flow,
                 Rtp(0x20000000u + static_cast<uint32_t>(flow), sequence));
            ++sent;
        }
    ASSERT_TRUE(WaitForUdp(before + sent));
    // The last datagram may still be in the layers.
    for (int i = 0; i < 100 && LimitRefusals(RefusingLimit::RogueStreams) == 0; ++i)
        std::this_thread::sleep_for(10ms);
    doc.StopAnalyzer(false);

    EXPECT_EQ(LimitRefusals(RefusingLimit::Registrations), 2);
    EXPECT_EQ(LimitRefusals(RefusingLimit::RogueStreams), 1);
    EXPECT_EQ(LimitRefusals(RefusingLimit::Calls), 0);
    EXPECT_EQ(log.Count("Maximum Registrations (1) reached: further registrations are not "
                        "followed, each one refused is counted in the statistics."),
              1);
    EXPECT_EQ(log.Count("Rogue stream limit (2) reached: further rogue streams are not "
                        "followed, each one refused is counted in the statistics."),
              1);
    EXPECT_EQ(log.Count("Maximum Calls ("), 0);
}

} // namespace
