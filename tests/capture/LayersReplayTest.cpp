// Real TCP captures through the IPv4, TCP, TPKT and SIP-over-TCP layers.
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
#include "tests/capture/PcapFrames.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "sip/SipStreamLayer.h"
#include <string>
#include <vector>

namespace {

struct Delivered {
    int protocol;
    std::string text;
};
std::vector<Delivered> g_sip;
std::vector<std::vector<uint8_t>> g_h225;
std::vector<std::vector<uint8_t>> g_h245;

short RecordSip(CPacket* packet, CAPO* flow) {
    g_sip.push_back(
        {flow->GetProtocol(), std::string(reinterpret_cast<const char*>(packet->GetData()),
                                          static_cast<size_t>(packet->GetLength()))});
    return 0;
}
short RecordH225(CPacket* packet, CAPO*) {
    g_h225.emplace_back(packet->GetData(), packet->GetData() + packet->GetLength());
    return 1;
}
short RecordH245(CPacket* packet, CAPO*) {
    g_h245.emplace_back(packet->GetData(), packet->GetData() + packet->GetLength());
    return 1;
}

// A Linux cooked-mode frame (16-byte header, protocol type in its last two bytes) as Ethernet II.
std::vector<uint8_t> SllToEthernet(const std::vector<uint8_t>& frame) {
    if (frame.size() < 16)
        return frame;
    std::vector<uint8_t> out(12, 0);
    out.insert(out.end(), frame.begin() + 14, frame.end());
    return out;
}

class LayersReplayTest : public ::testing::Test {
protected:
    CAPOList flows;

    void SetUp() override {
        ResetLayerStatistics();
        SetQuietReportingOverride(0);
        g_sip.clear();
        g_h225.clear();
        g_h245.clear();
        SetUDPAnalyzer(FLOW_SIP, &RecordSip);
        InstallSipStreamLayer();
        SetTPKTAnalyzer(FLOW_H225, &RecordH225);
        SetTPKTAnalyzer(FLOW_H245, &RecordH245);
    }
    void TearDown() override {
        ResetUDPAnalyzers();
        SetTPKTAnalyzer(FLOW_H225, nullptr);
        SetTPKTAnalyzer(FLOW_H245, nullptr);
        SetH225Decoder(nullptr);
        SetH245Decoder(nullptr);
        SetQuietReportingOverride(-1);
    }

    size_t Replay(const char* name, bool cooked = false) {
        return ReplayFile(testkit::SharedTestData(name), cooked);
    }
    size_t ReplayFile(const std::filesystem::path& path, bool cooked = false) {
        const auto frames = testkit::ReadPcapFrames(path);
        for (const auto& frame : frames) {
            const std::vector<uint8_t> bytes = cooked ? SllToEthernet(frame.bytes) : frame.bytes;
            CClock_Time captured;
            captured.SetTime(frame.microseconds);
            AnalyzeIPFrame(bytes.data(), static_cast<int>(bytes.size()), captured, -2, flows,
                           static_cast<int>(frame.wireLength));
        }
        return frames.size();
    }
    std::vector<std::string> TcpStartLines() const {
        std::vector<std::string> lines;
        for (const Delivered& message : g_sip) {
            if (message.protocol == 6)
                lines.push_back(message.text.substr(0, message.text.find("\r\n")));
        }
        return lines;
    }
};

TEST_F(LayersReplayTest, SipCallOverTcp) {
    EXPECT_EQ(Replay("heplify__sip_ipv4_tcp.pcap"), 84u);
    const std::vector<std::string> lines = TcpStartLines();
    ASSERT_EQ(lines.size(), 7u);
    const char* const expected[] = {"INVITE ", "SIP/2.0 100", "SIP/2.0 180", "SIP/2.0 200",
                                    "ACK ",    "BYE ",        "SIP/2.0 200"};
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
    for (const Delivered& message : g_sip)
        EXPECT_NE(message.text.find("158936656982201062716@10.33.6.100"), std::string::npos);
}

TEST_F(LayersReplayTest, RegisterOverTcpWithRetransmissions) {
    EXPECT_EQ(Replay("heplify__sip_ipv4_tcp_retrans.pcap", true), 196u);
    // Eight SIP messages in all, four of them over TCP; retransmitted segments add none.
    EXPECT_EQ(g_sip.size(), 8u);
    const std::vector<std::string> lines = TcpStartLines();
    ASSERT_EQ(lines.size(), 4u);
    int registers = 0;
    for (const std::string& line : lines)
        registers += line.rfind("REGISTER ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(registers, 2);
}

TEST_F(LayersReplayTest, MinimalRegisterOverTcp) {
    EXPECT_EQ(Replay("suricata-verify__sip-tcp.pcap"), 11u);
    const std::vector<std::string> lines = TcpStartLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("REGISTER ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("SIP/2.0 200", 0), 0u);
}

TEST_F(LayersReplayTest, H323CallSignallingAndControlOverTpkt) {
    // The H.323 analysis brings the real decoders; here any body decodes, so the Q.931
    // structure alone types call signalling, and any other TPKT connection is H.245.
    SetH225Decoder([](const unsigned char*, size_t) { return true; });
    SetH245Decoder([](const unsigned char*, size_t, int& choice) {
        choice = 1;
        return true;
    });
    EXPECT_EQ(Replay("wiki__rtp_example.raw.pcap"), 499u);
    // setup, callProceeding, alerting, connect
    ASSERT_EQ(g_h225.size(), 4u);
    const uint8_t messageTypes[] = {0x05, 0x02, 0x01, 0x07};
    for (size_t i = 0; i < g_h225.size(); ++i) {
        ASSERT_GT(g_h225[i].size(), 5u);
        EXPECT_EQ(g_h225[i][0], 0x08); // Q.931
        EXPECT_EQ(g_h225[i][4], messageTypes[i]);
    }
    // Eleven frames of H.245, one of them carrying two TPKT messages.
    EXPECT_EQ(g_h245.size(), 12u);
    EXPECT_EQ(NetPackets(NetRow::TPKT), 15);
}

TEST_F(LayersReplayTest, MgcpCommandsAndTheirResponsesCountAsMgcp) {
    // tshark -Y mgcp: 30 frames, each on UDP port 2427; the responses carry no "MGCP".
    EXPECT_EQ(ReplayFile(testkit::SourceDir() / "tests/data/capture/mgcp-gateway.pcap"), 30u);
    EXPECT_EQ(NetPackets(NetRow::MGCP), 30);
    EXPECT_EQ(NetBytes(NetRow::MGCP), 1312);
    EXPECT_EQ(NetPackets(NetRow::Other), 0);
}

} // namespace
