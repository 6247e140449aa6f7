// The RTCP of real captures replayed through the whole analyzer: it reaches the RTCP channels
// of the calls that the SIP analyzer follows, as tshark shows it (SR, RR, SDES and BYE packets
// sent to the RTCP port beside each announced RTP port).
#include "calls/RegistrationTable.h"
#include "calls/SipCall.h"
#include "calls/SipCallList.h"
#include "core/Configuration.h"
#include "core/ViewMessages.h"
#include "media/CallMediaChannels.h"
#include "media/RTCPAnalyzer.h"
#include "media/RTCP_Media_Channel.h"
#include "shell/Installation.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/RecordingSink.h"
#include "tests/kit/TestPaths.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

class RtcpReplayTest : public HeadlessRunTest {
protected:
    RtcpReplayTest() : HeadlessRunTest(LOG_DEBUG) {}

    void SetUp() override {
        ASSERT_EQ(InstallAnalysis(), 0);
        ResetForReplay();
        Configuration.SetMaxRegistrations(1000);
    }
    void TearDown() override {
        doc.StopAnalyzer(true);
        ClearReplayLists();
        // Media support stays installed: the program installs it once for the whole process,
        // and the tests that follow in this process rely on it as the program does.
    }

    // The first call of each Call-ID that the replay posted.
    std::map<std::string, std::shared_ptr<CSipCall>> Import(const std::string& name) {
        doc.ImportCaptureFile(testkit::SharedTestData(name).string(), nullptr);
        EXPECT_GE(sink->Count(UM_IMPORT_EOF), 1u);
        doc.StopAnalyzer(false);
        std::map<std::string, std::shared_ptr<CSipCall>> calls;
        for (const ViewMessage& message : sink->Messages()) {
            if (message.id != UM_ADD_CALL)
                continue;
            if (auto call = std::dynamic_pointer_cast<CSipCall>(message.Object<CVoIPCall>()))
                calls.emplace(call->GetCallID(), call);
        }
        return calls;
    }
};

TEST_F(RtcpReplayTest, TheG711CallGetsTheRtcpOfBothDirections) {
    auto calls = Import("wiki__SIP_CALL_RTP_G711.pcap");
    ASSERT_EQ(calls.count("12013223@200.57.7.195"), 1u);
    CCallMediaChannels* media = CCallMediaChannels::Of(*calls["12013223@200.57.7.195"]);
    ASSERT_NE(media, nullptr);
    const CRTCP_Media_Channel& toCaller = *media->sourceAudioRtcp;
    const CRTCP_Media_Channel& toCallee = *media->destAudioRtcp;
    // tshark: 8 compound packets to 200.57.7.196:40377, 6 to 200.57.7.204:8001.
    EXPECT_EQ(toCaller.packets + toCallee.packets, 14u);
    EXPECT_GT(toCaller.packets, 0u);
    EXPECT_GT(toCallee.packets, 0u);
    EXPECT_EQ(toCaller.srPackets + toCallee.srPackets, 14);
    EXPECT_GT(toCaller.rrPackets + toCallee.rrPackets, 0);
    const bool cname = toCaller.sdesItems[CRTCP_Media_Channel::CNAME] == "unknown@200.57.7.204" ||
                       toCallee.sdesItems[CRTCP_Media_Channel::CNAME] == "unknown@200.57.7.204";
    EXPECT_TRUE(cname);
    // Every SR and RR carries one report block.
    EXPECT_EQ(toCaller.fractionLost.GetCount() + toCallee.fractionLost.GetCount(), 22);
    EXPECT_EQ(toCaller.jitter.GetCount() + toCallee.jitter.GetCount(), 22);
    // The second call announced other ports: none of the relayed RTCP is its.
    ASSERT_EQ(calls.count("12015624@200.57.7.195"), 1u);
    CCallMediaChannels* other = CCallMediaChannels::Of(*calls["12015624@200.57.7.195"]);
    EXPECT_EQ(other->sourceAudioRtcp->packets + other->destAudioRtcp->packets, 0u);
}

TEST_F(RtcpReplayTest, ReportsAfterTheCallEndedReachNoChannel) {
    auto calls = Import("wiki__aaa.pcap");
    ASSERT_EQ(calls.count("11894297-4432a9f8@192.168.1.2"), 1u);
    CCallMediaChannels* media = CCallMediaChannels::Of(*calls["11894297-4432a9f8@192.168.1.2"]);
    ASSERT_NE(media, nullptr);
    // tshark: the one SR + SDES + BYE to 212.242.33.36:40393 comes 2 s after the 480 that
    // ended the call, whose RTCP address left the lists with it.
    EXPECT_EQ(media->sourceAudioRtcp->packets + media->destAudioRtcp->packets, 0u);
}

} // namespace
