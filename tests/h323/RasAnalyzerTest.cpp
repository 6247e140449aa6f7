// The RAS analyzer on RAS messages built with the tests' PER encoder: registrations, admissions
// and disengages with their events, timers and faults.
#include "tests/h323/H323AnalyzerFixture.h"

#include "calls/DataConnection.h"
#include "core/TrafficLog.h"
#include "core/ViewMessages.h"
#include "h323/RasAnalyzer.h"
#include "platform/MessageBus.h"
#include "platform/TimerQueue.h"
#include "tests/kit/RecordingSink.h"
#include "tests/platform/asn1/TestEncoder.h"

#include "asn1gen/H225.h"
#include "asn1gen/H4609.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using asn1test::Choose;
using asn1test::TestEncoder;
using asn1test::TV;
namespace h225 = asn1::h225;

const std::vector<uint8_t> kProtocol = {0x00, 0x08, 0x91, 0x4A, 0x00, 0x04}; // 0.0.8.2250.0.4
const std::vector<uint8_t> kConference = {0x80, 0x50, 0x76, 0x73, 0xa1, 0xb4, 0x03, 0x10,
                                          0x15, 0x01, 0x26, 0x67, 0x14, 0x35, 0x32, 0x03};

TV IpAddress(std::vector<uint8_t> ip, int port) {
    return Choose("ipAddress", TV().Set("ip", TV::Octets(std::move(ip))).Set("port", port));
}

h323test::Bytes Ras(const std::string& kind, TV body) {
    return TestEncoder::Encode(h225::RasMessage::kType, Choose(kind, std::move(body)));
}

TV Rrq(int sequence, int timeToLive = 0) {
    TV rrq = TV().Set("requestSeqNum", sequence).Set("protocolIdentifier", TV::Octets(kProtocol));
    rrq.fields["callSignalAddress"].elements.push_back(IpAddress({10, 0, 0, 5}, 1720));
    rrq.fields["rasAddress"].elements.push_back(IpAddress({10, 0, 0, 5}, 1719));
    rrq.fields["terminalAlias"].elements.push_back(Choose("h323-ID", TV::Wide(u"LDR_Yuma")));
    rrq.fields["terminalAlias"].elements.push_back(Choose("dialledDigits", TV::Text("2098")));
    if (timeToLive != 0)
        rrq.Set("timeToLive", timeToLive);
    return rrq;
}

TV Rcf(int sequence, int timeToLive) {
    TV rcf = TV().Set("requestSeqNum", sequence).Set("protocolIdentifier", TV::Octets(kProtocol));
    rcf.fields["callSignalAddress"].elements.push_back(IpAddress({10, 0, 0, 1}, 1720));
    if (timeToLive != 0)
        rcf.Set("timeToLive", timeToLive);
    return rcf;
}

TV Arq(int sequence, int callReference, std::vector<uint8_t> conference = kConference) {
    return TV()
        .Set("requestSeqNum", sequence)
        .Set("callType", Choose("pointToPoint"))
        .Set("endpointIdentifier", TV::Wide(u"EP1"))
        .Set("bandWidth", 1280)
        .Set("callReferenceValue", callReference)
        .Set("conferenceID", TV::Octets(std::move(conference)))
        .Set("answerCall", 0);
}

TV Drq(int sequence, int callReference, std::vector<uint8_t> conference) {
    return TV()
        .Set("requestSeqNum", sequence)
        .Set("endpointIdentifier", TV::Wide(u"EP1"))
        .Set("conferenceID", TV::Octets(std::move(conference)))
        .Set("callReferenceValue", callReference)
        .Set("disengageReason", Choose("normalDrop"));
}

// An H.460.9 report of one channel whose RTP goes to 10.0.0.9:`port`, with the receiver's loss
// and jitter and the sender's delay.
h323test::Bytes FinalReport(int port, int lost, int meanJitter) {
    TV channel =
        TV().Set("rtpAddress", TV().Set("recvAddress", IpAddress({10, 0, 0, 9}, port)))
            .Set("rtcpAddress", TV().Set("recvAddress", IpAddress({10, 0, 0, 9}, port + 1)))
            .Set("sessionId", 1)
            .Set("mediaSenderMeasures", TV().Set("meanEstimatedEnd2EndDelay", 45))
            .Set("mediaReceiverMeasures", TV().Set("cumulativeNumberOfPacketsLost", lost)
                                              .Set("worstJitter", meanJitter * 2)
                                              .Set("meanJitter", meanJitter));
    TV media;
    media.elements.push_back(channel);
    return TestEncoder::Encode(asn1::h4609::QosMonitoringReportData::kType,
                               Choose("final", TV().Set("mediaInfo", media)));
}

// A genericData element of id standard `id` with one parameter of id standard `parameterId`
// whose content is the raw octets given.
TV QosData(const h323test::Bytes& report, int id = 9, int parameterId = 1) {
    TV parameter = TV().Set("id", Choose("standard", parameterId))
                       .Set("content", Choose("raw", TV::Octets(report)));
    TV data = TV().Set("id", Choose("standard", id));
    data.fields["parameters"].elements.push_back(parameter);
    return data;
}

class RasAnalyzerTest : public H323AnalyzerFixture {
protected:
    void SetUp() override {
        H323AnalyzerFixture::SetUp();
        for (auto* flow : {&endpoint, &gatekeeper})
            (*flow)->SetType(FLOW_RAS);
        Configuration.SetReplayMode(false);
        CDataConnection::SetTimerQueue(&queue);
    }
    void TearDown() override {
        RegistrationTable().RemoveAll();
        queue.Shutdown();
        CDataConnection::SetTimerQueue(nullptr);
        H323AnalyzerFixture::TearDown();
    }
    static std::shared_ptr<CAPO> UdpFlow(const char* source, const char* dest) {
        return std::make_shared<CAPO>(source, 1719, dest, 1719, 17, &DefaultPacketParameters);
    }
    short Send(CAPO& flow, const h323test::Bytes& bytes, double seconds = 0) {
        return H323AnalyzerFixture::Send(&RASAnalyzer, flow, bytes, seconds);
    }
    std::shared_ptr<CH323Call> Registration() {
        return std::dynamic_pointer_cast<CH323Call>(
            RegistrationTable().FindByAddresses("10.0.0.5", 1719, "10.0.0.1", 1719));
    }
    int64_t LastErrorCode() const {
        int64_t code = 0;
        for (const ViewMessage& message : sink->Messages()) {
            if (message.id == UM_CALL_ERROR)
                code = message.wParam;
        }
        return code;
    }
    std::shared_ptr<CH323Call> RasCall() {
        return std::dynamic_pointer_cast<CH323Call>(
            H323CallList().Find("10.0.0.5", 1719, "10.0.0.1", 1719));
    }

    std::shared_ptr<testkit::RecordingSink> sink = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink scopedSink{sink};
    ManualClock clock;
    TimerQueue queue{"RAS test", clock};
    std::shared_ptr<CAPO> endpoint = UdpFlow("10.0.0.5", "10.0.0.1");
    std::shared_ptr<CAPO> gatekeeper = UdpFlow("10.0.0.1", "10.0.0.5");
};

TEST_F(RasAnalyzerTest, ARegistrationLivesItsTimeToLive) {
    EXPECT_EQ(Send(*endpoint, Ras("registrationRequest", Rrq(1)), 1), 1);
    auto registration = Registration();
    ASSERT_NE(registration, nullptr);
    EXPECT_TRUE(registration->IsRegistered());
    EXPECT_EQ(registration->GetSourceH323ID(), "LDR_Yuma");
    EXPECT_EQ(registration->GetSourceE164(), "2098");
    EXPECT_EQ(registration->GetRegistrar(), "10.0.0.1");
    EXPECT_EQ(registration->GetPacketRows().At(0)->description, "RAS RRQ");
    EXPECT_EQ(sink->Count(UM_ADD_REGISTRATION), 1u);

    // The confirm's time-to-live of 60 s arms the registration's timer for 60000 ms.
    EXPECT_EQ(Send(*gatekeeper, Ras("registrationConfirm", Rcf(1, 60)), 1.1), 1);
    EXPECT_EQ(registration->GetRegistrationTTL(), 60);
    clock.Advance(std::chrono::milliseconds(59999));
    EXPECT_TRUE(registration->IsRegistered());
    clock.Advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(registration->IsRegistered());
    EXPECT_EQ(RegistrationTable().GetCount(), 0u);
}

TEST_F(RasAnalyzerTest, TheSixthRequestStartsTheRowsAfresh) {
    for (int i = 1; i <= 5; ++i)
        Send(*endpoint, Ras("registrationRequest", Rrq(i)), i);
    auto registration = Registration();
    ASSERT_NE(registration, nullptr);
    EXPECT_EQ(registration->GetPacketRows().GetCount(), 5u);
    EXPECT_EQ(sink->Count(UM_CLEAR_REGISTRATION), 0u);
    Send(*endpoint, Ras("registrationRequest", Rrq(6)), 6);
    EXPECT_EQ(sink->Count(UM_CLEAR_REGISTRATION), 1u);
    EXPECT_EQ(registration->GetPacketRows().GetCount(), 1u);
    EXPECT_EQ(registration->registrationRequests, 0);
}

TEST_F(RasAnalyzerTest, UnregistrationEndsTheRegistration) {
    Send(*endpoint, Ras("registrationRequest", Rrq(1)), 1);
    auto registration = Registration();
    ASSERT_NE(registration, nullptr);
    Send(*endpoint, Ras("unregistrationRequest", TV().Set("requestSeqNum", 2)), 2);
    EXPECT_TRUE(registration->IsRegistered());
    EXPECT_EQ(registration->GetStateText(), "Un-registering");
    Send(*gatekeeper, Ras("unregistrationConfirm", TV().Set("requestSeqNum", 2)), 2.1);
    EXPECT_FALSE(registration->IsRegistered());
    EXPECT_EQ(RegistrationTable().GetCount(), 0u);
    // Live, an unregistration of no followed registration is dropped.
    EXPECT_EQ(Send(*gatekeeper, Ras("unregistrationConfirm", TV().Set("requestSeqNum", 3)), 3), 0);
    EXPECT_EQ(RegistrationTable().GetCount(), 0u);
}

TEST_F(RasAnalyzerTest, RejectsEndTheirObjectWithTheirCodes) {
    struct Case {
        const char* kind;
        TV body;
        int code;
    };
    const Case cases[] = {
        {"gatekeeperReject",
         TV().Set("requestSeqNum", 1).Set("protocolIdentifier", TV::Octets(kProtocol)), 6003},
        {"registrationReject",
         TV().Set("requestSeqNum", 1).Set("protocolIdentifier", TV::Octets(kProtocol)), 6006},
        {"admissionReject", TV().Set("requestSeqNum", 1), 6012},
    };
    std::vector<int64_t> codes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ClearLists();
        sink->Clear();
        EXPECT_EQ(Send(*gatekeeper, Ras(c.kind, c.body), 1), 1);
        // One end per object: the failure, and for a registration its error before it.
        EXPECT_EQ(sink->Count(UM_CALL_ERROR), 1u);
        codes.push_back(LastErrorCode());
        EXPECT_EQ(RegistrationTable().GetCount(), 0u);
        EXPECT_EQ(H323CallList().GetCount(), 0u);
    }
    EXPECT_EQ(codes, (std::vector<int64_t>{6003, 6006, 6012}));
}

TEST_F(RasAnalyzerTest, AnAdmissionJoinsTheCallOfItsConferenceKey) {
    // The call's Setup carries the conference of the ARQ below with call reference 0x77F4.
    auto call = SetUpCall();
    ASSERT_NE(call, nullptr);
    std::vector<uint8_t> conference = h323test::Hex(h323test::kConferenceId);
    EXPECT_EQ(Send(*endpoint, Ras("admissionRequest", Arq(7, 0x77F4, conference)), 2), 1);
    EXPECT_EQ(RasCall(), call);
    EXPECT_EQ(call->admitted, 1);
    EXPECT_EQ(call->GetRegistrar(), "10.0.0.1");
    EXPECT_EQ(call->GetStateText(), "Admit");
}

TEST_F(RasAnalyzerTest, AnAdmissionFindsItsConferenceBeforeAnOlderCallOfTheSameAddresses) {
    Configuration.SetMaxCalls(10);
    // An earlier admission of the endpoint holds the RAS addresses.
    std::vector<uint8_t> other(16, 0x42);
    EXPECT_EQ(Send(*endpoint, Ras("admissionRequest", Arq(6, 0x1234, other)), 1), 1);
    auto older = RasCall();
    ASSERT_NE(older, nullptr);
    auto call = SetUpCall();
    ASSERT_NE(call, nullptr);
    std::vector<uint8_t> conference = h323test::Hex(h323test::kConferenceId);
    EXPECT_EQ(Send(*endpoint, Ras("admissionRequest", Arq(7, 0x77F4, conference)), 2), 1);
    EXPECT_EQ(call->admitted, 1);
    EXPECT_EQ(call->GetStateText(), "Admit");
    EXPECT_EQ(older->GetConferenceID(), "42424242424242424242424242424242");
    // The confirm that follows belongs to the newer call.
    const TV acf =
        TV().Set("requestSeqNum", 7).Set("bandWidth", 1280).Set("callModel", Choose("direct"));
    Send(*gatekeeper, Ras("admissionConfirm", acf), 2.1);
    EXPECT_EQ(RasCall(), call);
    EXPECT_EQ(call->admissions, 1);
    EXPECT_EQ(older->admissions, 0);
}

TEST_F(RasAnalyzerTest, CallsOneAfterAnotherOverTheSameAddressesStayApart) {
    Configuration.SetMaxCalls(10);
    const std::vector<uint8_t> first(16, 0x11), second(16, 0x22);
    EXPECT_EQ(Send(*endpoint, Ras("admissionRequest", Arq(1, 0x10, first)), 1), 1);
    auto a = RasCall();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Send(*endpoint, Ras("disengageRequest", Drq(2, 0x10, first)), 2), 1);
    // A disengaged call takes no further admission, even of no known conference.
    EXPECT_EQ(Send(*endpoint, Ras("admissionRequest", Arq(3, 0x11, second)), 3), 1);
    auto b = RasCall();
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->GetConferenceID(), std::string(32, '2'));
    // Its retransmission stays with it.
    EXPECT_EQ(Send(*endpoint, Ras("admissionRequest", Arq(3, 0x11, second)), 3.5), 1);
    EXPECT_EQ(RasCall(), b);
    EXPECT_EQ(sink->Count(UM_ADD_CALL), 2u);
    // A disengage names its call, whichever call the addresses lead to now.
    EXPECT_EQ(Send(*endpoint, Ras("disengageRequest", Drq(4, 0x10, first)), 4), 1);
    EXPECT_EQ(a->GetPacketRows().GetCount(), 3u);
    EXPECT_EQ(b->GetPacketRows().GetCount(), 2u);
    EXPECT_EQ(b->GetStateText(), "Admit");
    // An admission of another conference while one is still admitted is a call of its own too.
    const std::vector<uint8_t> third(16, 0x33);
    EXPECT_EQ(Send(*endpoint, Ras("admissionRequest", Arq(5, 0x12, third)), 5), 1);
    EXPECT_NE(RasCall(), b);
    EXPECT_EQ(sink->Count(UM_ADD_CALL), 3u);
}

TEST_F(RasAnalyzerTest, AConfirmOfNoFollowedCallStartsOneLiveAndTheDisengageEndsIt) {
    Configuration.SetCallShutdownTimeout(30);
    const TV acf = TV().Set("requestSeqNum", 7)
                       .Set("bandWidth", 1280)
                       .Set("callModel", Choose("direct"))
                       .Set("destCallSignalAddress", IpAddress({10, 0, 0, 9}, 1720));
    EXPECT_EQ(Send(*gatekeeper, Ras("admissionConfirm", acf), 1), 1);
    auto call = RasCall();
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->admissions, 1);
    EXPECT_EQ(call->GetStateText(), "Admitted");
    EXPECT_EQ(sink->Count(UM_ADD_CALL), 1u);
    // Without a Release Complete the disengage confirm only starts the shutdown timer, once.
    Send(*gatekeeper, Ras("disengageConfirm", TV().Set("requestSeqNum", 8)), 2);
    EXPECT_FALSE(call->IsComplete());
    EXPECT_EQ(call->shutdownTimerStarted, 1);
    EXPECT_NE(call->GetTimer(CDataConnection::TIMER_SHUTDOWN), TimerQueue::kNoTimer);
    // With one it completes the call.
    ++call->releaseCompletes;
    Send(*gatekeeper, Ras("disengageConfirm", TV().Set("requestSeqNum", 9)), 3);
    EXPECT_TRUE(call->IsComplete());
}

TEST_F(RasAnalyzerTest, QosReportsOfADisengageStayWithTheCall) {
    Configuration.SetMaxCalls(10);
    EXPECT_EQ(Send(*endpoint, Ras("admissionRequest", Arq(1, 0x10, kConference)), 1), 1);
    auto call = RasCall();
    ASSERT_NE(call, nullptr);
    // Two reports in list order; an element of another id, a parameter of another id and a
    // report that is no raw content are passed over.
    TV drq = Drq(2, 0x10, kConference);
    auto& list = drq.fields["genericData"].elements;
    list.push_back(QosData(FinalReport(5004, 12, 80)));
    list.push_back(QosData(FinalReport(5004, 99, 99), 10));
    list.push_back(QosData(FinalReport(5004, 99, 99), 9, 2));
    list.push_back(QosData(FinalReport(6004, 3, 20)));
    EXPECT_EQ(Send(*endpoint, Ras("disengageRequest", drq), 2), 1);
    const CRAS_Information& record = call->RasRecord(*endpoint);
    EXPECT_EQ(record.qosReports, 2);
    ASSERT_EQ(record.qosChannels.size(), 1u);
    const CH4609ChannelMeasures& channel = record.qosChannels[0];
    EXPECT_EQ(channel.rtpAddress, "10.0.0.9");
    EXPECT_EQ(channel.rtpPort, 6004);
    EXPECT_EQ(channel.sessionId, 1);
    EXPECT_EQ(channel.packetsLost, 3);
    EXPECT_EQ(channel.meanJitter, 20);
    EXPECT_EQ(channel.worstJitter, 40);
    EXPECT_EQ(channel.meanDelay, 45);
    EXPECT_EQ(channel.worstDelay, -1);
    EXPECT_EQ(channel.packetLostRate, -1);

    // The confirm's report is the gatekeeper's direction's.
    TV dcf = TV().Set("requestSeqNum", 2);
    dcf.fields["genericData"].elements.push_back(QosData(FinalReport(5004, 7, 10)));
    EXPECT_EQ(Send(*gatekeeper, Ras("disengageConfirm", dcf), 2.1), 1);
    EXPECT_EQ(call->RasRecord(*gatekeeper).qosReports, 1);
    EXPECT_EQ(call->RasRecord(*gatekeeper).qosChannels.at(0).packetsLost, 7);
    EXPECT_EQ(H323Statistics().decodeErrors.load(), 0);
}

TEST_F(RasAnalyzerTest, QosReportsComeOnlyInDisengagesAndInformationResponses) {
    Configuration.SetMaxCalls(10);
    TV arq = Arq(1, 0x10, kConference);
    arq.fields["genericData"].elements.push_back(QosData(FinalReport(5004, 12, 80)));
    EXPECT_EQ(Send(*endpoint, Ras("admissionRequest", arq), 1), 1);
    ASSERT_NE(RasCall(), nullptr);
    EXPECT_EQ(RasCall()->RasRecord(*endpoint).qosReports, 0);

    // A periodic report of a registered endpoint, in its information response.
    Send(*endpoint, Ras("registrationRequest", Rrq(1)), 1);
    TV perCall = TV().Set("callReferenceValue", 0x10)
                     .Set("conferenceID", TV::Octets(kConference))
                     .Set("callIdentifier", TV().Set("guid", TV::Octets(kConference)));
    TV channel = TV().Set("rtpAddress", TV().Set("sendAddress", IpAddress({10, 0, 0, 5}, 7000)))
                     .Set("rtcpAddress", TV())
                     .Set("sessionId", 2);
    perCall.fields["mediaChannelsQoS"].elements.push_back(channel);
    TV periodic;
    periodic.fields["perCallInfo"].elements.push_back(perCall);
    const auto report = TestEncoder::Encode(asn1::h4609::QosMonitoringReportData::kType,
                                            Choose("periodic", periodic));
    TV irr = TV().Set("requestSeqNum", 5)
                 .Set("endpointType", TV())
                 .Set("rasAddress", IpAddress({10, 0, 0, 5}, 1719));
    irr.fields["genericData"].elements.push_back(QosData(report));
    EXPECT_EQ(Send(*endpoint, Ras("infoRequestResponse", irr), 2), 1);
    const CRAS_Information& record = Registration()->RasRecord(*endpoint);
    EXPECT_EQ(record.qosReports, 1);
    ASSERT_EQ(record.qosChannels.size(), 1u);
    EXPECT_EQ(record.qosChannels[0].rtpAddress, "10.0.0.5");
    EXPECT_EQ(record.qosChannels[0].rtpPort, 7000);
    EXPECT_EQ(record.qosChannels[0].sessionId, 2);
    EXPECT_EQ(record.qosChannels[0].packetsLost, -1);
}

TEST_F(RasAnalyzerTest, AQosReportThatDoesNotDecodeIsACountedFault) {
    Configuration.SetMaxCalls(10);
    EXPECT_EQ(Send(*endpoint, Ras("admissionRequest", Arq(1, 0x10, kConference)), 1), 1);
    const int64_t faults = H323Statistics().protocolFaults.load();
    TV drq = Drq(2, 0x10, kConference);
    auto& list = drq.fields["genericData"].elements;
    list.push_back(QosData({0xFF}));
    h323test::Bytes cut = FinalReport(5004, 12, 80);
    cut.resize(cut.size() / 2);
    list.push_back(QosData(cut));
    list.push_back(QosData({}));
    list.push_back(QosData(FinalReport(5004, 12, 80)));
    // The disengage itself is analysed as ever.
    EXPECT_EQ(Send(*endpoint, Ras("disengageRequest", drq), 2), 1);
    auto call = RasCall();
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->GetStateText(), "Disengage");
    EXPECT_EQ(call->RasRecord(*endpoint).qosReports, 1);
    EXPECT_EQ(H323Statistics().decodeErrors.load(), 3);
    EXPECT_EQ(H323Statistics().protocolFaults.load(), faults + 3);
    EXPECT_EQ(
        log.Occurrences("An Error Occured When Decoding An H.460.9 QoS Report. Error Code = "), 3);
}

TEST_F(RasAnalyzerTest, TrailingOctetsGiveOnlyADebugLine) {
    h323test::Bytes bytes = Ras("registrationRequest", Rrq(1));
    bytes.push_back(0);
    EXPECT_EQ(Send(*endpoint, bytes), 0);
    EXPECT_EQ(Registration(), nullptr);
    EXPECT_EQ(
        log.Occurrences("RAS Analyzer: Received A Possible Non-RAS Message. Bytes In Packet = "),
        1);
    EXPECT_EQ(H323Statistics().protocolFaults.load(), 0);
}

TEST_F(RasAnalyzerTest, BadValuesAreCountedFaults) {
    // Undecodable.
    EXPECT_EQ(Send(*endpoint, h323test::Hex("ffffffff")), 0);
    EXPECT_EQ(log.Occurrences("An Error Occured When Decoding An H.225 (RAS) ASN.1 Message. Error "
                              "Code = "),
              1);
    EXPECT_EQ(H323Statistics().decodeErrors.load(), 1);
    // Zero identifiers and an IPv6 call-signal address in an admission request.
    TV arq = Arq(1, 0, std::vector<uint8_t>(16, 0));
    arq.Set("destCallSignalAddress",
            Choose("ip6Address",
                   TV().Set("ip", TV::Octets(std::vector<uint8_t>(16, 1))).Set("port", 1720)));
    arq.Set("callIdentifier", TV().Set("guid", TV::Octets(std::vector<uint8_t>(16, 0))));
    EXPECT_EQ(Send(*endpoint, Ras("admissionRequest", arq), 1), 1);
    EXPECT_EQ(log.Occurrences("The Call Reference Value In The ASN.1 Is Equal To Zero."), 1);
    EXPECT_EQ(log.Occurrences("The Conference ID In The ASN.1 Is Equal To Zero."), 1);
    EXPECT_EQ(log.Occurrences("The Call Identifier In The ASN.1 Is Equal To Zero."), 1);
    EXPECT_EQ(log.Occurrences("Did Not Contain The Correct Destination IP Address."), 0);
    ASSERT_NE(RasCall(), nullptr);
    EXPECT_EQ(RasCall()->GetConferenceID(), std::string(32, '0'));
    EXPECT_EQ(H323Statistics().protocolFaults.load(), 4);
}

TEST_F(RasAnalyzerTest, IPv6AddressesAreNeitherCheckedNorTaken) {
    Configuration.SetMaxCalls(10);
    const TV ip6 = Choose(
        "ip6Address", TV().Set("ip", TV::Octets(std::vector<uint8_t>(16, 1))).Set("port", 1720));
    TV rrq = Rrq(1);
    rrq.fields["callSignalAddress"].elements[0] = ip6;
    rrq.fields["rasAddress"].elements[0] = ip6;
    TV arq = Arq(3, 5, kConference);
    arq.Set("srcCallSignalAddress", ip6).Set("destCallSignalAddress", ip6);
    const TV acf = TV().Set("requestSeqNum", 3)
                       .Set("callModel", Choose("direct"))
                       .Set("destCallSignalAddress", ip6);
    struct Case {
        const char* kind;
        TV body;
        CAPO* flow;
    };
    const Case cases[] = {
        {"registrationRequest", rrq, endpoint.get()},
        {"admissionRequest", arq, endpoint.get()},
        {"admissionConfirm", acf, gatekeeper.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Send(*c.flow, Ras(c.kind, c.body), 1), 1);
    }
    EXPECT_EQ(H323Statistics().protocolFaults.load(), 0);
    // The admission's source stays the RAS sender: an IPv6 call-signal address is not taken.
    ASSERT_NE(RasCall(), nullptr);
    EXPECT_EQ(RasCall()->GetSourceAddress(), "");
    EXPECT_EQ(RasCall()->GetSourceSignalingPort(), 0);
    EXPECT_EQ(RasCall()->admissions, 1);
}

TEST_F(RasAnalyzerTest, TheRegistrationLimitWarningIsRateLimited) {
    Configuration.SetMaxRegistrations(0);
    TrafficLogBudget().Reset();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(Send(*endpoint, Ras("registrationRequest", Rrq(i + 1)), 1 + i * 0.01), 0);
    EXPECT_EQ(RegistrationTable().GetCount(), 0u);
    EXPECT_EQ(log.Occurrences("RAS Analyzer: Too many active registrations (0)."),
              CTrafficLogBudget::kLinesPerWindow);
    EXPECT_EQ(H323Statistics().refusedByLimit.load(), 50);
}

TEST(RasMessageCodeTest, NamesTheFollowedKindsOnly) {
    int code = 0;
    const char* name = nullptr;
    EXPECT_TRUE(RasMessageCode(29, code, name));
    EXPECT_EQ(code, 6029);
    EXPECT_STREQ(name, "Info Req Ack");
    EXPECT_FALSE(RasMessageCode(13, code, name)); // bandwidthRequest
    EXPECT_EQ(code, 6099);
}

} // namespace
