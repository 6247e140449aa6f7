// Replay and import through the whole analyzer as it stands, and the run control around them.
#include "capture/Loaders.h"
#include "capture/NetworkStatistics.h"
#include "core/Configuration.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/RecordingSink.h"
#include "tests/kit/TestPaths.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Oracle {
    int64_t frames = 0;
    int64_t ip = 0;
    int64_t udp = 0;
    int64_t tcp = 0;
};

// tshark's figures for a capture: the frame count and the ip, udp and tcp rows of the
// protocol hierarchy (the rows right under the link layer and right under ip).
Oracle ReadOracle(const std::string& name) {
    Oracle oracle;
    std::ifstream in(testkit::SharedTestData("oracles/" + name + ".txt"));
    std::string line;
    const std::regex row(R"(^(\s*)(\S+)\s+frames:(\d+))");
    bool inHierarchy = false;
    while (std::getline(in, line)) {
        if (line.rfind("Number of packets:", 0) == 0)
            oracle.frames = std::stoll(line.substr(line.find(':') + 1));
        if (line.rfind("--- ", 0) == 0)
            inHierarchy = line == "--- io,phs";
        std::smatch match;
        if (!inHierarchy || !std::regex_search(line, match, row))
            continue;
        const size_t depth = match[1].length();
        const int64_t frames = std::stoll(match[3]);
        if (depth == 2 && match[2] == "ip")
            oracle.ip += frames;
        if (depth == 4 && match[2] == "udp")
            oracle.udp += frames;
        if (depth == 4 && match[2] == "tcp")
            oracle.tcp += frames;
    }
    return oracle;
}

class RecordingProgress : public CLoadProgress {
public:
    void SetDetailText(const std::string& text) override {
        std::lock_guard lock(m_lock);
        texts.push_back(text);
    }
    bool SetProgress(int percent) override {
        std::lock_guard lock(m_lock);
        percents.push_back(percent);
        return cancel;
    }
    void HideProgress() override {
        std::lock_guard lock(m_lock);
        hidden = true;
    }
    std::mutex m_lock;
    std::vector<std::string> texts;
    std::vector<int> percents;
    bool hidden = false;
    bool cancel = false;
};

class ReplayTest : public HeadlessRunTest {
protected:
    void SetUp() override {
        Configuration.SetDefaults();
        // The main frame stops the analyzer on the end message; here the test does.
        Configuration.SetStopAnalyzerOnImportEOF(true);
        // No earlier trace: the replay asks no append question.
        ResetLayerStatistics();
    }
    void TearDown() override { doc.StopAnalyzer(true); }

    // An import the way the main frame runs it: the command, the end message, the stop.
    void Import(const std::string& path, RecordingProgress* progress = nullptr) {
        doc.ImportCaptureFile(path, progress);
        EXPECT_GE(sink->Count(UM_IMPORT_EOF), 1u);
        doc.StopAnalyzer(false);
    }
};

class CaptureReplayTest : public ReplayTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CaptureReplayTest, CountsMatchTshark) {
    const std::string name = GetParam();
    const Oracle oracle = ReadOracle(name);
    ASSERT_GT(oracle.frames, 0) << name;
    RecordingProgress progress;
    Import(testkit::SharedTestData(name).string(), &progress);
    EXPECT_EQ(NetPackets(NetRow::Processed), oracle.ip) << name;
    EXPECT_EQ(NetPackets(NetRow::IP), oracle.ip) << name;
    EXPECT_EQ(NetPackets(NetRow::UDP), oracle.udp) << name;
    EXPECT_EQ(NetPackets(NetRow::TCP), oracle.tcp) << name;
    EXPECT_TRUE(progress.hidden);
    for (int percent : progress.percents)
        EXPECT_TRUE(percent >= 0 && percent <= 100) << percent;
    EXPECT_EQ(log.Count("t = "), 1) << name;
    EXPECT_FALSE(doc.IsRunning());
}

INSTANTIATE_TEST_SUITE_P(
    SharedCaptures, CaptureReplayTest,
    ::testing::Values("wiki__SIP_CALL_RTP_G711.pcap", "wiki__sip-rtp-g711.pcap",
                      "wiki__sip-rtp-g729a.pcap", "wiki__sip-rtp-gsm.pcap",
                      "wiki__SIP_DTMF2.cap.pcap", "wiki__aaa.pcap", "heplify__sip_ipv4_tcp.pcap",
                      "heplify__sip_ipv4_tcp_retrans.pcap", "suricata-verify__sip-tcp.pcap",
                      "wiki__rtp_example.raw.pcap", "ndpi__h323.pcap", "wiki__allen_test.pcap",
                      "ndpi__h323-overflow.pcap", "ndpi__skinny.pcap",
                      "ndpi__sccp_hw_conf_register.pcapng", "wiki__Prueba2.pcap",
                      "wiki__q400_e.cap.pcap", "ndpi__rtcp_multiple_pkts_in_the_same_datagram.pcap",
                      "sipp__dtmf_2833_1.pcap"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        std::string name = info.param;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

} // namespace
