// The H.323 detectors as start-up installs them into the capture layer, on real captures:
// the truth is tshark's view of the same files (testdata INDEX.md; the commands are named at
// each table).
#include "h323/H323Detectors.h"

#include "capture/APO.h"
#include "capture/APOList.h"
#include "capture/Detectors.h"
#include "capture/IPLayer.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/Packet.h"
#include "capture/TPKTLayer.h"
#include "capture/UDPLayer.h"
#include "core/Clock_Time.h"
#include "core/Configuration.h"
#include "tests/capture/PcapFrames.h"
#include "tests/kit/CaptureReader.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Address(uint32_t ip) {
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
           std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF);
}

// A flow of its own for one datagram, the way the IP thread builds one for a conversation it
// has not seen.
std::unique_ptr<CAPO> FlowOf(const testkit::UdpDatagram& datagram) {
    return std::make_unique<CAPO>(Address(datagram.source), datagram.sourcePort,
                                  Address(datagram.dest), datagram.destPort, 17, nullptr);
}

int DetectRas(CAPO& flow, const std::vector<uint8_t>& payload) {
    return DetectRAS(&flow, payload.data(), static_cast<int>(payload.size()));
}

// The frames of a capture whose UDP payload the RAS detector takes, each tried on a flow of
// its own.
std::set<uint64_t> RasFrames(const char* name) {
    std::set<uint64_t> frames;
    for (const testkit::UdpDatagram& datagram :
         testkit::ReadUdpDatagrams(testkit::SharedTestData(name))) {
        auto flow = FlowOf(datagram);
        if (DetectRas(*flow, datagram.payload) != 0) {
            EXPECT_EQ(flow->GetType(), FLOW_RAS) << name << " frame " << datagram.frame;
            frames.insert(datagram.frame);
        } else {
            EXPECT_EQ(flow->GetType(), FLOW_UNTYPED) << name << " frame " << datagram.frame;
        }
    }
    return frames;
}

// What reached the H.323 analyzers' entries of the capture layer: the type of each flow, and
// the choice of each H.245 message.
std::map<std::string, int> g_typed;
std::vector<int> g_h245Choices;
std::map<int, std::vector<std::vector<uint8_t>>> g_bodies; // TPKT bodies by flow type

short RecordRas(CPacket*, CAPO* flow) {
    g_typed[flow->GetKey()] = flow->GetType();
    return 1;
}
short RecordTpkt(CPacket* packet, CAPO* flow) {
    g_typed[flow->GetKey()] = flow->GetType();
    g_bodies[flow->GetType()].emplace_back(packet->GetData(),
                                           packet->GetData() + packet->GetLength());
    if (flow->GetType() == FLOW_H245) {
        int choice = 0;
        EXPECT_TRUE(IsMultimediaSystemControlMessage(
            packet->GetData(), static_cast<size_t>(packet->GetLength()), choice));
        g_h245Choices.push_back(choice);
    }
    return 1;
}

class H323DetectorsTest : public ::testing::Test {
protected:
    CAPOList flows;

    void SetUp() override {
        Configuration.SetDefaults();
        ResetLayerStatistics();
        SetQuietReportingOverride(0);
        g_typed.clear();
        g_h245Choices.clear();
        g_bodies.clear();
        ASSERT_EQ(InstallH323Detectors(), 0);
    }
    void TearDown() override {
        SetRASDetector(nullptr);
        SetH225Decoder(nullptr);
        SetH245Decoder(nullptr);
        SetUDPAnalyzer(FLOW_RAS, nullptr);
        SetTPKTAnalyzer(FLOW_H225, nullptr);
        SetTPKTAnalyzer(FLOW_H245, nullptr);
        SetQuietReportingOverride(-1);
        Configuration.SetDefaults();
    }

    // Every frame of a capture through the capture layers, with the H.323 analyzers' entries
    // recording what they are handed.
    void Replay(const char* name) {
        SetUDPAnalyzer(FLOW_RAS, &RecordRas);
        SetTPKTAnalyzer(FLOW_H225, &RecordTpkt);
        SetTPKTAnalyzer(FLOW_H245, &RecordTpkt);
        const auto frames = testkit::ReadPcapFrames(testkit::SharedTestData(name));
        ASSERT_FALSE(frames.empty()) << name;
        testkit::AnalyzeFrames(frames, flows);
    }
};

TEST_F(H323DetectorsTest, RasDatagramsOfRealCaptures) {
    // tshark -r FILE -Y h225 -T fields -e frame.number -e _ws.col.Info, the UDP rows.
    struct Case {
        const char* name;
        std::set<uint64_t> frames;
    };
    const Case cases[] = {
        // GRQ, GCF, RRQ x4, RCF x3, ARQ, ACF, IRQ x2, DRQ x2. tshark calls the GRQ of frame
        // 59 malformed, but only for the content of its iso9797 integrity OBJECT IDENTIFIER;
        // its encoding is whole.
        {"ndpi__h323.pcap", {59, 60, 61, 62, 63, 64, 67, 68, 69, 70, 71, 72, 73, 74, 75}},
        // DRQ x3, ARQ, RRQ x4; the nonStandardMessage of frame 69 is RAS, but not a kind that
        // tells RAS apart.
        {"wiki__allen_test.pcap", {11, 12, 219, 393, 396, 400, 401, 409}},
        // GRQ, GCF, RRQ x10, RRJ x6 and RCF x6 among SIP, RTP, MGCP and SNMP.
        {"wiki__SIP_CALL_RTP_G711.pcap",
         {135,  136,  137,  140,  269,  270,  273,  279,  390,  391,  392,  395,
          1990, 1991, 1992, 1995, 2445, 2446, 2447, 2452, 4054, 4059, 4062, 4067}},
        // H.323 over TCP only, and its RTP and RTCP.
        {"wiki__rtp_example.raw.pcap", {}},
        // No H.323 at all.
        {"wiki__sip-rtp-g711.pcap", {}},
        {"wiki__aaa.pcap", {}},
        {"ndpi__skinny.pcap", {}},
        {"sipp__dtmf_2833_1.pcap", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RasFrames(c.name), c.frames) << c.name;
}

TEST_F(H323DetectorsTest, NothingIsDetectedBeforeTheInstall) {
    SetRASDetector(nullptr);
    SetH225Decoder(nullptr);
    SetH245Decoder(nullptr);
    EXPECT_TRUE(RasFrames("ndpi__h323.pcap").empty());
    Replay("wiki__rtp_example.raw.pcap");
    EXPECT_TRUE(g_typed.empty());

    ASSERT_EQ(InstallH323Detectors(), 0);
    EXPECT_EQ(RasFrames("ndpi__h323.pcap").size(), 15u);
}

TEST_F(H323DetectorsTest, FlowsOfRealCapturesThroughTheLayers) {
    // tshark -r FILE -Y "h225 or h245" -T fields -e ip.src -e tcp.srcport -e udp.srcport
    // -e ip.dst -e tcp.dstport -e udp.dstport: every conversation direction that carries
    // RAS, call signalling or H.245.
    const std::map<std::string, int> rtpExample = {
        {"10.1.3.143:32803::10.1.6.18:1720::6", FLOW_H225},
        {"10.1.6.18:1720::10.1.3.143:32803::6", FLOW_H225},
        {"10.1.3.143:32804::10.1.6.18:1232::6", FLOW_H245},
        {"10.1.6.18:1232::10.1.3.143:32804::6", FLOW_H245},
    };
    struct Case {
        const char* name;
        std::map<std::string, int> typed;
    };
    std::map<std::string, int> ndpi = rtpExample;
    ndpi.insert({
        // A setup, and an alerting in two segments.
        {"192.168.0.208:56837::192.168.0.1:1720::6", FLOW_H225},
        {"192.168.0.1:1720::192.168.0.208:56837::6", FLOW_H225},
        // The releaseComplete; its opposite direction carries the frame tshark finds
        // malformed.
        {"17.2.0.122:1720::17.2.0.124:3032::6", FLOW_H225},
        {"17.2.0.124:2034::17.2.0.161:1719::17", FLOW_RAS},
        {"17.2.0.161:1719::17.2.0.124:2034::17", FLOW_RAS},
        {"10.47.208.204:1719::10.47.208.50:1719::17", FLOW_RAS},
        {"10.47.208.50:1719::10.47.208.204:1719::17", FLOW_RAS},
    });
    const Case cases[] = {
        {"wiki__rtp_example.raw.pcap", rtpExample},
        {"ndpi__h323.pcap", ndpi},
        {"wiki__allen_test.pcap",
         {
             {"172.19.0.245:1719::172.19.0.240:1719::17", FLOW_RAS},
             {"172.19.0.250:1719::172.19.0.240:1719::17", FLOW_RAS},
             {"192.168.230.2:1719::172.19.0.240:1719::17", FLOW_RAS},
             {"172.22.0.250:1719::172.19.0.240:1719::17", FLOW_RAS},
         }},
        {"ndpi__skinny.pcap", {}},
        {"heplify__sip_ipv4_tcp.pcap", {}},
        {"ndpi__h323-overflow.pcap", {}},
    };
    for (const Case& c : cases) {
        flows.Clear();
        g_typed.clear();
        Replay(c.name);
        EXPECT_EQ(g_typed, c.typed) << c.name;
    }
}

TEST_F(H323DetectorsTest, H245MessagesAreRequestsAndResponses) {
    Replay("wiki__rtp_example.raw.pcap");
    // TCS, MSD, TCS, MSD, TCSAck and MSDAck in one frame, TCSAck, MSDAck, OLC x2, OLCAck x2.
    const std::vector<int> expected = {1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 2, 2};
    EXPECT_EQ(g_h245Choices, expected);
}

TEST_F(H323DetectorsTest, NoPrefixOfARealMessageIsTaken) {
    // Every RAS datagram of the capture, cut short at every length.
    size_t messages = 0;
    for (const testkit::UdpDatagram& datagram :
         testkit::ReadUdpDatagrams(testkit::SharedTestData("ndpi__h323.pcap"))) {
        auto whole = FlowOf(datagram);
        if (DetectRas(*whole, datagram.payload) == 0)
            continue;
        ++messages;
        for (size_t length = 1; length < datagram.payload.size(); ++length) {
            auto flow = FlowOf(datagram);
            const std::vector<uint8_t> prefix(datagram.payload.begin(),
                                              datagram.payload.begin() + length);
            EXPECT_EQ(DetectRas(*flow, prefix), 0) << "frame " << datagram.frame << ", " << length;
            EXPECT_EQ(flow->GetType(), FLOW_UNTYPED);
            EXPECT_EQ(flow->runs.ras, 0);
        }
    }
    EXPECT_EQ(messages, 15u);

    // Every call signalling and H.245 message of the call, likewise.
    Replay("ndpi__h323.pcap");
    ASSERT_EQ(g_bodies[FLOW_H225].size(), 7u);
    ASSERT_EQ(g_bodies[FLOW_H245].size(), 12u);
    for (int type : {FLOW_H225, FLOW_H245}) {
        for (const std::vector<uint8_t>& body : g_bodies[type]) {
            for (size_t length = 1; length < body.size(); ++length) {
                CAPO flow("10.1.3.143", 32803, "10.1.6.18", 1720, 6, nullptr);
                const int h225 = DetectH225(&flow, body.data(), static_cast<int>(length));
                const int h245 = DetectH245(&flow, body.data(), static_cast<int>(length));
                EXPECT_EQ(h225 + h245, 0) << "type " << type << ", " << length;
                EXPECT_EQ(flow.GetType(), FLOW_UNTYPED);
            }
        }
    }
}

TEST_F(H323DetectorsTest, EmptyAndOutsizedInputs) {
    Replay("wiki__rtp_example.raw.pcap");
    ASSERT_FALSE(g_bodies[FLOW_H245].empty());
    const std::vector<uint8_t>& h245 = g_bodies[FLOW_H245].front();
    int choice = -7;
    EXPECT_TRUE(IsMultimediaSystemControlMessage(h245.data(), h245.size(), choice));
    EXPECT_EQ(choice, 1);

    // Nothing to decode, or a length no datagram can have: no, and nothing is read.
    const uint8_t* none = nullptr;
    const size_t lengths[] = {0, 65536, SIZE_MAX};
    for (size_t length : lengths) {
        choice = -7;
        EXPECT_FALSE(IsH323UserInformation(h245.data(), length)) << length;
        EXPECT_FALSE(IsMultimediaSystemControlMessage(h245.data(), length, choice)) << length;
        EXPECT_EQ(choice, -7);
    }
    EXPECT_FALSE(IsH323UserInformation(none, 10));
    EXPECT_FALSE(IsMultimediaSystemControlMessage(none, 10, choice));

    // A Q.931 setup whose user-user element holds its protocol discriminator only, or claims
    // far more contents than the message carries.
    const std::vector<std::vector<uint8_t>> setups = {
        {0x08, 0x02, 0x00, 0x01, 0x05, 0x7E, 0x00, 0x01, 0x05},
        {0x08, 0x02, 0x00, 0x01, 0x05, 0x7E, 0xFF, 0xFF, 0x05, 0x20, 0x80},
    };
    for (const std::vector<uint8_t>& setup : setups) {
        CAPO flow("10.1.3.143", 32803, "10.1.6.18", 1720, 6, nullptr);
        EXPECT_EQ(DetectH225(&flow, setup.data(), static_cast<int>(setup.size())), 0);
        EXPECT_EQ(DetectH245(&flow, setup.data(), static_cast<int>(setup.size())), 0);
        EXPECT_EQ(flow.GetType(), FLOW_UNTYPED);
    }
}

TEST_F(H323DetectorsTest, TheOverflowCaptureTypesNothing) {
    // One TCP segment from port 31337 to 80 carrying a bare TPKT header (03 00 00 04): handed
    // to the detectors whole and as the empty message it announces, on call signalling ports.
    const auto frames =
        testkit::ReadPcapFrames(testkit::SharedTestData("ndpi__h323-overflow.pcap"));
    ASSERT_EQ(frames.size(), 1u);
    constexpr size_t kPayloadOffset = 14 + 20 + 20; // Ethernet, IPv4 and TCP headers
    ASSERT_EQ(frames[0].bytes.size(), kPayloadOffset + 4);
    const uint8_t* segment = frames[0].bytes.data() + kPayloadOffset;
    for (int length : {4, 0}) {
        CAPO flow("192.168.1.1", 31337, "192.168.1.2", 1720, 6, nullptr);
        EXPECT_EQ(DetectH225(&flow, segment, length), 0);
        EXPECT_EQ(DetectH245(&flow, segment, length), 0);
        CAPO datagram("192.168.1.1", 31337, "192.168.1.2", 1719, 17, nullptr);
        EXPECT_EQ(DetectRAS(&datagram, segment, length), 0);
        EXPECT_EQ(flow.GetType(), FLOW_UNTYPED);
        EXPECT_EQ(datagram.GetType(), FLOW_UNTYPED);
    }
}

} // namespace
