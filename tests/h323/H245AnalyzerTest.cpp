// The H.245 analyzer on the messages of a real call (wiki__rtp_example.raw.pcap) and on
// variants of them.
#include "tests/h323/H323AnalyzerFixture.h"

#include "calls/DataConnection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class H245AnalyzerTest : public H323AnalyzerFixture {
protected:
    // The logical channels of the capture, opened and acknowledged across the two directions.
    void OpenChannels(std::string_view ackFromCaller = h323test::kAckFromCaller) {
        H245(*callerH245, h323test::kOlcFromCaller, 1.454561);
        H245(*calleeH245, h323test::kOlcFromCallee, 1.481158);
        H245(*callerH245, ackFromCaller, 1.512165);
        H245(*calleeH245, h323test::kAckFromCallee, 1.604745);
    }
};

TEST_F(H245AnalyzerTest, AcknowledgedChannelsBecomeTheCallsMediaKeys) {
    auto call = SetUpCall();
    ASSERT_NE(call, nullptr);
    OpenChannels();
    // Each side's acknowledgement says where that side receives: RTCP key, then RTP key.
    EXPECT_EQ(call->GetRTPMediaKeys(),
              (std::vector<std::string>{"10.1.3.143:5000", "10.1.6.18:2006"}));
    EXPECT_EQ(call->GetRTCPMediaKeys(),
              (std::vector<std::string>{"10.1.3.143:5001", "10.1.6.18:2007"}));
    auto rtp = call->FindRTPDescriptor("10.1.3.143", 5000);
    ASSERT_NE(rtp, nullptr);
    EXPECT_EQ(rtp->GetMediaType(), 4); // the calling side's audio
    ASSERT_NE(call->FindRTPDescriptor("10.1.6.18", 2006), nullptr);
    EXPECT_EQ(call->FindRTPDescriptor("10.1.6.18", 2006)->GetMediaType(), 0);
    EXPECT_EQ(call->media[CSipCall::CALLER_AUDIO].address, "10.1.3.143");
    EXPECT_EQ(call->media[CSipCall::CALLER_AUDIO].port, 5000);
    EXPECT_EQ(call->media[CSipCall::CALLEE_AUDIO].address, "10.1.6.18");
    EXPECT_EQ(call->media[CSipCall::CALLEE_AUDIO].port, 2006);
    EXPECT_EQ(call->h245Records.size(), 2u);
    EXPECT_EQ(call->h245Packets, 4u);
    EXPECT_EQ(call->GetPacketRows().At(4)->description, "H.245 OLC");
    EXPECT_EQ(call->GetPacketRows().At(6)->description, "H.245 OLC Ack");
    EXPECT_EQ(call->GetPacketRows().At(6)->packetType, 8019);
    EXPECT_EQ(H323Statistics().protocolFaults.load(), 0) << log.Text();
}

TEST_F(H245AnalyzerTest, PortsOfAnAcknowledgementAreChecked) {
    struct PortCase {
        const char* rtcp; // the caller's acknowledged RTCP port, hex
        int oddWarnings;
        int rtpWarnings;
    };
    // RTP 5000 with RTCP 5001 passes; 5003 is not RTP + 1; 5002 is even (and not RTP + 1).
    for (const PortCase& c :
         {PortCase{"1389", 0, 0}, PortCase{"138b", 0, 1}, PortCase{"138a", 1, 1}}) {
        SCOPED_TRACE(c.rtcp);
        ClearLists();
        testkit::ScopedLogCapture portLog(LOG_DEBUG);
        SetUpCall();
        std::string ack(h323test::kAckFromCaller);
        ack.replace(ack.find("1389"), 4, c.rtcp);
        OpenChannels(ack);
        EXPECT_EQ(portLog.Occurrences("It Should Be An Odd Number."), c.oddWarnings);
        EXPECT_EQ(portLog.Occurrences("It Should Be On Less Than The RTCP Port Number."),
                  c.rtpWarnings);
    }
}

TEST_F(H245AnalyzerTest, AnAckWithoutItsChannelRegistersNothing) {
    auto call = SetUpCall();
    H245(*callerH245, h323test::kAckFromCaller, 1.5);
    EXPECT_EQ(log.Occurrences("No OLC Could Be Found To Match This OLC Ack."), 1);
    H245(*calleeH245, h323test::kOlcFromCallee, 1.6); // channel 61
    std::string other(h323test::kAckFromCaller);
    other.replace(other.find("003c"), 4, "003d"); // channel 62
    H245(*callerH245, other, 1.7);
    EXPECT_EQ(log.Occurrences("No OLC Number Could Be Found To Match This OLC Ack Number."), 1);
    EXPECT_EQ(call->GetRTPKeyCount(), 0u);
}

TEST_F(H245AnalyzerTest, AReplayStartsAConnectedCallFromH245) {
    EXPECT_EQ(H245(*calleeH245, h323test::kTerminalCapabilitySet, 1), 1);
    auto call = std::dynamic_pointer_cast<CH323Call>(
        H323CallList().Find("10.1.6.18", 1232, "10.1.3.143", 32804));
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->GetStateText(), "Connected");
    EXPECT_EQ(call->GetSourceAddress(), "10.1.6.18");
    EXPECT_EQ(g_ActiveH323Calls.load(), 1);
    EXPECT_EQ(
        log.Occurrences("H.245: Missed H.225 'H.245 Address' 10.1.6.18:1232::10.1.3.143:32804, "
                        "Starting Call With H.245 Layer"),
        1);
    // Two End Sessions of a call that saw no call signalling complete it, once.
    H245(*calleeH245, "4a40", 2);
    EXPECT_FALSE(call->IsComplete());
    H245(*callerH245, "4a40", 2.1);
    EXPECT_TRUE(call->IsComplete());
    EXPECT_EQ(call->GetStateText(), "End Session");
    EXPECT_EQ(g_ActiveH323Calls.load(), 0);

    // Live, an H.245 message of no followed call is dropped without a report.
    ClearLists();
    Configuration.SetReplayMode(false);
    EXPECT_EQ(H245(*calleeH245, h323test::kTerminalCapabilitySet, 3), 0);
    EXPECT_EQ(H323CallList().GetCount(), 0u);
}

TEST_F(H245AnalyzerTest, AnUndecodableMessageIsAnUnknownRow) {
    auto call = SetUpCall();
    EXPECT_EQ(H245(*calleeH245, "ffffffff", 2), 1);
    EXPECT_EQ(log.Occurrences("An Error Occured When Decoding An H.245 ASN.1 Message."), 1);
    const std::optional<CPacketRow> row =
        call->GetPacketRows().At(call->GetPacketRows().GetCount() - 1);
    EXPECT_EQ(row->packetType, 8099);
    EXPECT_EQ(row->description, "H.245 Unknown");
    EXPECT_EQ(H323Statistics().decodeErrors.load(), 1);
}

TEST(H245MessageCodeTest, NamesTheTablesAndRefusesBeyond) {
    int code = 0;
    const char* name = nullptr;
    EXPECT_TRUE(H245MessageCode(3, 6, code, name));
    EXPECT_EQ(code, 8040);
    EXPECT_STREQ(name, "End Session");
    EXPECT_TRUE(H245MessageCode(2, 13, code, name));
    EXPECT_EQ(code, 8026);
    EXPECT_TRUE(H245MessageCode(4, 23, code, name));
    EXPECT_EQ(code, 8067);
    EXPECT_FALSE(H245MessageCode(1, 14, code, name));
    EXPECT_EQ(code, 8099);
    EXPECT_STREQ(name, "Unknown");
    EXPECT_FALSE(H245MessageCode(5, 1, code, name));
}

} // namespace

#include "tests/platform/asn1/TestEncoder.h"

#include "asn1gen/H225.h"

namespace {

// A Facility of the caller that tunnels three H.245 messages.
TEST_F(H245AnalyzerTest, TunnelledMessagesReachTheAnalyzerInOrder) {
    using asn1test::Choose;
    using asn1test::TestEncoder;
    using asn1test::TV;
    auto call = SetUpCall();
    ASSERT_NE(call, nullptr);
    TV control;
    for (std::string_view message :
         {h323test::kTerminalCapabilitySet, h323test::kMasterSlaveAck, std::string_view("4a40")})
        control.elements.push_back(TV::Octets(h323test::Hex(message)));
    const TV facility =
        TV().Set("protocolIdentifier", TV::Octets({0x00, 0x08, 0x91, 0x4A, 0x00, 0x04}));
    const TV information =
        TV().Set("h323-uu-pdu", TV().Set("h323-message-body", Choose("facility", facility))
                                    .Set("h245Tunnelling", 1)
                                    .Set("h245Control", control));
    const h323test::Bytes userUser =
        TestEncoder::Encode(asn1::h225::H323_UserInformation::kType, information);
    h323test::Bytes message = h323test::Hex("080277f4627e");
    message.push_back(static_cast<uint8_t>((userUser.size() + 1) >> 8));
    message.push_back(static_cast<uint8_t>(userUser.size() + 1));
    message.push_back(5);
    message.insert(message.end(), userUser.begin(), userUser.end());

    const size_t rows = call->GetPacketRows().GetCount();
    EXPECT_EQ(Send(&H225Analyzer, *caller, message, 2), 1);
    std::vector<int> codes;
    for (size_t i = rows; i < call->GetPacketRows().GetCount(); ++i)
        codes.push_back(call->GetPacketRows().At(i)->packetType);
    // The three H.245 rows as the messages came, then the Facility's own row.
    EXPECT_EQ(codes, (std::vector<int>{8003, 8015, 8040, 7022}));
    EXPECT_EQ(call->endSessionCommands, 1);
    EXPECT_EQ(call->masterSlaveAcks, 1);
    EXPECT_EQ(caller->GetType(), FLOW_H225);
    EXPECT_TRUE(caller->IsTunnelledH245());
    EXPECT_EQ(caller->GetTunnelCallReference(), 0x77F4 & 0x7FFF);
    ASSERT_EQ(call->h245Records.size(), 1u);
    EXPECT_TRUE(call->h245Records[0]->Matches(*caller));
}

} // namespace
