// An H.323 capture imported through the whole analyzer with the H.323 detectors installed as
// start-up installs them: the capture layer types the RAS, call signalling and H.245 flows and
// hands their messages to the H.323 analyzers' entries.
#include "capture/APO.h"
#include "capture/Packet.h"
#include "capture/TPKTLayer.h"
#include "capture/UDPLayer.h"
#include "core/Configuration.h"
#include "core/ViewMessages.h"
#include "h323/H323Install.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/TestPaths.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>

namespace {

// What reached the entries, on the IP thread: each flow's type and its message count.
struct Typed {
    int type = 0;
    int messages = 0;
    bool operator==(const Typed&) const = default;
};
std::mutex g_lock;
std::map<std::string, Typed> g_typed; // guarded by g_lock

short Record(CPacket*, CAPO* flow) {
    std::lock_guard lock(g_lock);
    Typed& typed = g_typed[flow->GetKey()];
    typed.type = flow->GetType();
    ++typed.messages;
    return 1; // keep the flow, as an analyzer does with a conversation it follows
}

class H323DetectionReplayTest : public HeadlessRunTest {
protected:
    H323DetectionReplayTest() : HeadlessRunTest(LOG_INFO) {}

    void SetUp() override {
        Configuration.SetDefaults();
        Configuration.SetStopAnalyzerOnImportEOF(true);
        g_typed.clear();
        ASSERT_EQ(InstallH323Analysis(), 0);
        SetUDPAnalyzer(FLOW_RAS, &Record);
        SetTPKTAnalyzer(FLOW_H225, &Record);
        SetTPKTAnalyzer(FLOW_H245, &Record);
    }
    // The program's H.323 wiring again, as the tests after this one find it: its detectors,
    // decoders and analyzers in place of the recorders.
    void TearDown() override {
        doc.StopAnalyzer(true);
        EXPECT_EQ(InstallH323Analysis(), 0);
    }

    std::map<std::string, Typed> Import(const char* name) {
        doc.ImportCaptureFile(testkit::SharedTestData(name).string(), nullptr);
        EXPECT_GE(sink->Count(UM_IMPORT_EOF), 1u);
        doc.StopAnalyzer(false);
        std::lock_guard lock(g_lock);
        return g_typed;
    }
};

TEST_F(H323DetectionReplayTest, TheImportTypesEveryH323Conversation) {
    // tshark -r ndpi__h323.pcap -Y "h225 or h245" -T fields -e frame.number -e ip.src
    // -e tcp.srcport -e udp.srcport -e ip.dst -e tcp.dstport -e udp.dstport -e _ws.col.Info.
    // Retransmitted segments reach no analyzer; RAS counts datagrams, the others TPKT
    // messages (the H.245 frame of a TCSAck and an MSDAck carries two).
    const std::map<std::string, Typed> expected = {
        // setup; callProceeding, alerting, connect
        {"10.1.3.143:32803::10.1.6.18:1720::6", {FLOW_H225, 1}},
        {"10.1.6.18:1720::10.1.3.143:32803::6", {FLOW_H225, 3}},
        // TCS, MSD, TCSAck, MSDAck, OLC, OLCAck each way
        {"10.1.6.18:1232::10.1.3.143:32804::6", {FLOW_H245, 6}},
        {"10.1.3.143:32804::10.1.6.18:1232::6", {FLOW_H245, 6}},
        // setup; alerting in two segments
        {"192.168.0.208:56837::192.168.0.1:1720::6", {FLOW_H225, 1}},
        {"192.168.0.1:1720::192.168.0.208:56837::6", {FLOW_H225, 1}},
        // releaseComplete; tshark finds the message the other way malformed, and so does the
        // decoder: that direction stays untyped.
        {"17.2.0.122:1720::17.2.0.124:3032::6", {FLOW_H225, 1}},
        // GRQ, RRQ, ARQ; GCF, RCF, ACF, IRQ x2, DRQ x2
        {"17.2.0.124:2034::17.2.0.161:1719::17", {FLOW_RAS, 3}},
        {"17.2.0.161:1719::17.2.0.124:2034::17", {FLOW_RAS, 7}},
        // RRQ x3; RCF x2
        {"10.47.208.204:1719::10.47.208.50:1719::17", {FLOW_RAS, 3}},
        {"10.47.208.50:1719::10.47.208.204:1719::17", {FLOW_RAS, 2}},
    };
    EXPECT_EQ(Import("ndpi__h323.pcap"), expected);
}

TEST_F(H323DetectionReplayTest, AnalyzeH323OffTypesNothing) {
    Configuration.SetAnalyzeH323(false);
    EXPECT_TRUE(Import("ndpi__h323.pcap").empty());
}

} // namespace
