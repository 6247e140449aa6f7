#pragma once

// Messages for the H.323 detail text tests, built with the test encoder. Each one was written
// into a capture (TPKT on TCP port 1720 for call signalling, UDP port 1719 for RAS) and read with
// tshark 4.0's h225, h245 and h460 dissectors: the comments say what tshark shows.

#include "asn1gen/H225.h"
#include "asn1gen/H245.h"
#include "asn1gen/H4609.h"
#include "tests/h323/H323Messages.h"
#include "tests/platform/asn1/TestEncoder.h"

#include <string>
#include <vector>

namespace detailtest {

using asn1test::Choose;
using asn1test::TestEncoder;
using asn1test::TV;
using h323test::Bytes;

// { 0 0 8 2250 0 4 } as encoded contents octets.
inline TV H225Version4() {
    return TV::Octets({0x00, 0x08, 0x91, 0x4A, 0x00, 0x04});
}

inline TV H245Address(std::vector<uint8_t> network, int port) {
    return Choose(
        "unicastAddress",
        Choose("iPAddress",
               TV().Set("network", TV::Octets(std::move(network))).Set("tsapIdentifier", port)));
}

// A G.711 a-law channel (number `number`, session 1) whose media control goes to
// `network`:`rtcpPort`; reverse parameters of the same kind when `reverse`.
inline Bytes AudioChannel(int number, std::vector<uint8_t> network, int rtcpPort, bool reverse) {
    const TV dataType = Choose("audioData", Choose("g711Alaw64k", 20));
    const TV parameters =
        TV().Set("sessionID", 1).Set("mediaControlChannel", H245Address(network, rtcpPort));
    TV olc = TV().Set("forwardLogicalChannelNumber", number)
                 .Set("forwardLogicalChannelParameters",
                      TV().Set("dataType", dataType)
                          .Set("multiplexParameters",
                               Choose("h2250LogicalChannelParameters", parameters)));
    if (reverse)
        olc.Set("reverseLogicalChannelParameters",
                TV().Set("dataType", dataType)
                    .Set("multiplexParameters",
                         Choose("h2250LogicalChannelParameters",
                                TV().Set("sessionID", 1)
                                    .Set("mediaChannel", H245Address(network, rtcpPort - 1)))));
    return TestEncoder::Encode(asn1::h245::OpenLogicalChannel::kType, olc);
}

// An H323-UserInformation with a Setup that proposes two fastStart channels.
inline Bytes SetupWithTwoFastStartChannels() {
    TV setup =
        TV().Set("protocolIdentifier", H225Version4())
            .Set("conferenceID", TV::Octets(std::vector<uint8_t>(16, 0x11)))
            .Set("callIdentifier", TV().Set("guid", TV::Octets(std::vector<uint8_t>(16, 0x22))));
    TV fastStart;
    fastStart.elements.push_back(TV::Octets(AudioChannel(1, {10, 0, 0, 5}, 5001, false)));
    fastStart.elements.push_back(TV::Octets(AudioChannel(2, {10, 0, 0, 5}, 5003, true)));
    setup.Set("fastStart", fastStart);
    const TV information =
        TV().Set("h323-uu-pdu",
                 TV().Set("h323-message-body", Choose("setup", setup)).Set("h245Tunnelling", 0));
    return TestEncoder::Encode(asn1::h225::H323_UserInformation::kType, information);
}

// A Q.931 message: protocol discriminator 8, a two-octet call reference, the type, the
// elements as given, then a user-user element around `userUser` when it is not empty.
inline Bytes Q931(int callReference, uint8_t type, const Bytes& elements, const Bytes& userUser) {
    Bytes message = {0x08, 0x02, static_cast<uint8_t>(callReference >> 8),
                     static_cast<uint8_t>(callReference), type};
    message.insert(message.end(), elements.begin(), elements.end());
    if (!userUser.empty()) {
        const size_t length = userUser.size() + 1;
        message.insert(message.end(), {0x7E, static_cast<uint8_t>(length >> 8),
                                       static_cast<uint8_t>(length), 0x05});
        message.insert(message.end(), userUser.begin(), userUser.end());
    }
    return message;
}

// A final H.460.9 report of one channel's receiver figures.
inline Bytes QosReport(int port, int lost, int jitter) {
    const auto address = [](int p) {
        return TV().Set(
            "sendAddress",
            Choose("ipAddress", TV().Set("ip", TV::Octets({10, 0, 0, 2})).Set("port", p)));
    };
    TV channel =
        TV().Set("rtpAddress", address(port))
            .Set("rtcpAddress", address(port + 1))
            .Set("sessionId", 1)
            .Set("mediaReceiverMeasures",
                 TV().Set("cumulativeNumberOfPacketsLost", lost).Set("meanJitter", jitter));
    TV media;
    media.elements.push_back(channel);
    return TestEncoder::Encode(asn1::h4609::QosMonitoringReportData::kType,
                               Choose("final", TV().Set("mediaInfo", media)));
}

// The GenericData element that carries one report: id 9, one raw parameter with id 1 (or the
// id and content given).
inline TV ReportElement(const Bytes& report, int parameterId = 1, bool raw = true) {
    TV parameter =
        TV().Set("id", Choose("standard", parameterId))
            .Set("content", raw ? Choose("raw", TV::Octets(report)) : Choose("number32", 7));
    TV generic = TV().Set("id", Choose("standard", 9));
    generic.fields["parameters"].elements.push_back(parameter);
    return generic;
}

// A RAS message `alternative` (a disengage request unless told) with sequence number 4 and the
// given genericData elements.
inline Bytes RasWithGenericData(std::vector<TV> genericData,
                                const std::string& alternative = "disengageRequest") {
    TV message =
        TV().Set("requestSeqNum", 4)
            .Set("conferenceID", TV::Octets(std::vector<uint8_t>(16, 0x11)))
            .Set("callReferenceValue", 42)
            .Set("disengageReason", Choose("normalDrop"))
            .Set("callIdentifier", TV().Set("guid", TV::Octets(std::vector<uint8_t>(16, 0x22))));
    message.fields["genericData"].elements = std::move(genericData);
    return TestEncoder::Encode(asn1::h225::RasMessage::kType, Choose(alternative, message));
}

} // namespace detailtest
