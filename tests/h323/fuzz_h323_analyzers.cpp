// Drives the call-signalling, H.245 and RAS analyzers with arbitrary messages as the TPKT and UDP
// layers hand them over: each record of the input is a control byte and a length byte, then
// that many message bytes. The control byte's low two bits choose the connection (call
// signalling from the caller or from the callee, H.245 from either side; with bit 3 set, RAS
// from the endpoint or from the gatekeeper), bit 2 replay or live analysis. With bit 4 set as
// well, the message bytes are an H.460.9 QoS report that goes to RAS inside a disengage
// request (bit 5 clear), a disengage confirm (bit 5 set, bit 6 clear) or an information
// request response (bits 5 and 6 set), beside a second, well-formed report. Every call and
// registration made is dropped again at the end. Each message's detail text is made as well, as
// the packet views and call traces ask for it, and the text of the latest row of its flow's
// call. No crash, no read outside a message, no text past its limit.
#include "calls/AddressList.h"
#include "calls/H323CallList.h"
#include "calls/RegistrationTable.h"
#include "calls/SipCallList.h"
#include "calls/VoIPCall.h"
#include "capture/APO.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "capture/PacketRows.h"
#include "core/Configuration.h"
#include "h323/Asn1Setup.h"
#include "h323/CappedText.h"
#include "h323/H225Analyzer.h"
#include "h323/H245Analyzer.h"
#include "h323/H323DetailText.h"
#include "h323/H323RowText.h"
#include "h323/RasAnalyzer.h"
#include "h323/RasDetailText.h"
#include "tests/platform/asn1/TestEncoder.h"

#include "asn1gen/H225.h"
#include "asn1gen/H4609.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::shared_ptr<CAPO> Flow(const char* source, int sourcePort, const char* dest, int destPort,
                           uint8_t type) {
    auto flow =
        std::make_shared<CAPO>(source, sourcePort, dest, destPort, 6, &DefaultPacketParameters);
    flow->SetType(type);
    return flow;
}

void CheckLimit(const std::string& text) {
    if (text.size() >= kH323DetailTextLength)
        std::abort();
}

// The detail text of the message as its flow's rows would show it.
void PrintDetail(const CAPO& flow, const std::vector<uint8_t>& message,
                 const CClock_Time& captureTime) {
    const auto text = flow.GetType() == FLOW_H225   ? H323DetailText
                      : flow.GetType() == FLOW_H245 ? H245DetailText
                                                    : RASDetailText;
    std::string out;
    text(nullptr, flow.GetSourceAddress(), flow.GetDestAddress(), flow.GetSourcePort(),
         flow.GetDestPort(), message.data(), out, static_cast<int>(message.size()), 0, captureTime,
         1);
    CheckLimit(out);
}

// The text of the latest row of the flow's call, with the call's header.
void PrintLatestRow(const CAPO& flow) {
    const auto call = H323CallList().Find(flow.GetSourceAddress(), flow.GetSourcePort(),
                                          flow.GetDestAddress(), flow.GetDestPort());
    if (!call || call->GetPacketRows().IsEmpty())
        return;
    CPacketRows& rows = call->GetPacketRows();
    std::string out;
    H323RowDetailText(call.get(), *rows.At(rows.GetCount() - 1), out, 1);
    CheckLimit(out);
}

using asn1test::Choose;
using asn1test::TestEncoder;
using asn1test::TV;

TV QosData(std::vector<uint8_t> report) {
    TV parameter = TV().Set("id", Choose("standard", asn1::h4609::qosMonitoringReportData.value))
                       .Set("content", Choose("raw", TV::Octets(std::move(report))));
    TV data = TV().Set("id", Choose("standard", asn1::h4609::qosMonitoringReportID.value));
    data.fields["parameters"].elements.push_back(parameter);
    return data;
}

// A RAS message that carries `report` and a well-formed final report after it.
std::vector<uint8_t> CarryReport(uint8_t control, std::vector<uint8_t> report) {
    static const std::vector<uint8_t> wellFormed = [] {
        TV channel = TV().Set("sessionId", 1)
                         .Set("mediaReceiverMeasures",
                              TV().Set("cumulativeNumberOfPacketsLost", 4).Set("meanJitter", 9));
        TV media;
        media.elements.push_back(channel);
        return TestEncoder::Encode(asn1::h4609::QosMonitoringReportData::kType,
                                   Choose("final", TV().Set("mediaInfo", media)));
    }();
    TV body = TV().Set("requestSeqNum", 2);
    const char* kind = "disengageConfirm";
    if ((control & 0x20) == 0) {
        kind = "disengageRequest";
        body.Set("conferenceID", TV::Octets(std::vector<uint8_t>(16, 0x5A)))
            .Set("callReferenceValue", 1)
            .Set("endpointIdentifier", TV::Wide(u"EP"));
    } else if ((control & 0x40) != 0) {
        kind = "infoRequestResponse";
    }
    body.fields["genericData"].elements.push_back(QosData(std::move(report)));
    body.fields["genericData"].elements.push_back(QosData(wellFormed));
    return TestEncoder::Encode(asn1::h225::RasMessage::kType, Choose(kind, std::move(body)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = InitASN1Decoders() == 0;
    if (!ready)
        return 0;
    Configuration.SetMaxCalls(50);
    const std::shared_ptr<CAPO> flows[] = {
        Flow("10.1.3.143", 32803, "10.1.6.18", 1720, FLOW_H225),
        Flow("10.1.6.18", 1720, "10.1.3.143", 32803, FLOW_H225),
        Flow("10.1.3.143", 32804, "10.1.6.18", 1232, FLOW_H245),
        Flow("10.1.6.18", 1232, "10.1.3.143", 32804, FLOW_H245),
        Flow("17.2.0.124", 2034, "17.2.0.161", 1719, FLOW_RAS),
        Flow("17.2.0.161", 1719, "17.2.0.124", 2034, FLOW_RAS),
    };
    int64_t time = 1000000;
    for (std::size_t at = 0; at + 2 <= size;) {
        const uint8_t control = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        // A copy of exactly the message, so that any read past it is caught.
        std::vector<uint8_t> message(data + at + 2, data + at + 2 + length);
        if ((control & 0x18) == 0x18)
            message = CarryReport(control, std::move(message));
        at += 2 + length;
        Configuration.SetReplayMode((control & 4) != 0);
        CPacket packet(message.data(), message.size());
        CClock_Time captureTime;
        captureTime.SetTime(time += 1000);
        packet.SetCaptureTime(captureTime);
        CAPO& flow = *flows[(control & 8) != 0 ? 4 + (control & 1) : control & 3];
        if (flow.GetType() == FLOW_H225)
            (void)H225Analyzer(&packet, &flow);
        else if (flow.GetType() == FLOW_H245)
            (void)H245Analyzer(&packet, &flow);
        else
            (void)RASAnalyzer(&packet, &flow);
        PrintDetail(flow, message, captureTime);
        PrintLatestRow(flow);
    }

    H323CallList().Clear();
    SipCallList().Clear();
    RegistrationTable().RemoveAll();
    RTPAddressList().ClearUnlocked();
    RTCPAddressList().ClearUnlocked();
    Configuration.SetReplayMode(false);
    return 0;
}
