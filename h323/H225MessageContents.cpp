#include "h323/H225MessageContents.h"

#include "asn1gen/H225.h"
#include "calls/H323CallList.h"
#include "capture/APO.h"
#include "capture/LayerCodes.h"
#include "capture/Packet.h"
#include "capture/PacketText.h"
#include "core/Log.h"
#include "h323/Asn1Setup.h"
#include "h323/FastStartAnalyzer.h"
#include "h323/H245Analyzer.h"
#include "h323/H323Call.h"
#include "h323/H323Reports.h"
#include "h323/Q931Elements.h"
#include "platform/StrFormat.h"
#include "platform/asn1/Value.h"

#include <algorithm>

namespace h225 = asn1::h225;
namespace body = asn1::h225::H323_UU_PDU_h323_message_body;

namespace {

constexpr const char* kZeroConference = "The Conference ID In The ASN.1 Is Equal To Zero.";
constexpr const char* kZeroCallIdentifier = "The Call Identifier In The ASN.1 Is Equal To Zero.";

// The fields of one UUIE type that the handling reads.
struct Fields {
    asn1::Field protocolIdentifier;
    asn1::Field callIdentifier;
    asn1::Field h245Address;
    asn1::Field fastStart;
};

class CContents {
public:
    CContents(const H225MessageContext& context, const asn1::Value& uuie)
        : c(context), call(*context.call), uuie(uuie) {}

    void Warn(const char* text) const { ReportH323Fault(LAYER_H225, c.flow, c.packet, text, true); }
    void CheckProtocol(asn1::Field field, const char* messageName) const {
        if (IsH225ProtocolIdentifier(uuie.Get(field), H225DecodeWorld) != 1)
            Warn(StrFormat("The Protocol Identifier In The %s Message Is Incorrect", messageName)
                     .c_str());
    }
    void CallReferenceText() const { call.callReference = StrFormat("%d", c.callReference); }

    // A zero identifier warns; another becomes the call's conference identifier (and key).
    void Conference(asn1::Field field, bool store) const {
        const asn1::Value& id = uuie.Get(field);
        if (!id.Present())
            return;
        const std::string text = GuidText(id);
        if (text.empty()) {
            Warn(kZeroConference);
        } else if (store) {
            call.SetConferenceID(text);
            H323CallList().Add(c.call, GuidKey(c.callReference, text));
        }
    }
    void CallIdentifier(asn1::Field field, bool store) const {
        const asn1::Value& id = uuie.Get(field);
        if (!id.Present())
            return;
        const std::string text = GuidText(id.Get(h225::CallIdentifier::guid));
        if (text.empty()) {
            Warn(kZeroCallIdentifier);
        } else if (store) {
            call.SetCallID(text);
            H323CallList().Add(c.call, GuidKey(c.callReference, text));
        }
    }
    // The H.245 key of an ipAddress h245Address; its dotted text, empty for another address.
    std::string H245Address(asn1::Field field) const {
        const asn1::Value& address = uuie.Get(field);
        if (!address.Is(h225::TransportAddress::ipAddress))
            return std::string();
        const asn1::Value& ip = address.Chosen();
        const auto octets = ip.Get(h225::TransportAddress_ipAddress::ip).Bytes();
        if (octets.size() != 4)
            return std::string();
        const int port = static_cast<int>(ip.Get(h225::TransportAddress_ipAddress::port).Int());
        call.AddH245Address(octets.data(), port);
        return FormatIPAddressBytes(octets.data());
    }
    void FastStart(asn1::Field field, bool fromSetup) const {
        const asn1::Value& list = uuie.Get(field);
        for (const asn1::Value& element : list.Elements()) {
            const auto octets = element.Bytes();
            if (FastStartAnalyzer(c.record, octets.data(), octets.size(), c.flow, c.packet, call,
                                  fromSetup) != 0)
                break;
        }
    }
    // The last dialedDigits and h323-ID of an alias list, unless a gatekeeper admitted the
    // call: it keeps the aliases the admission gave it.
    void Aliases(asn1::Field field, void (CH323Call::*e164)(const std::string&),
                 void (CH323Call::*h323Id)(const std::string&)) const {
        const asn1::Value& list = uuie.Get(field);
        if (!list.Present() || call.admitted != 0)
            return;
        for (const asn1::Value& alias : list.Elements()) {
            if (alias.Is(h225::AliasAddress::dialledDigits))
                (call.*e164)(std::string(alias.Chosen().Text()));
            else if (alias.Is(h225::AliasAddress::h323_ID))
                (call.*h323Id)(alias.Chosen().NarrowText());
        }
    }
    void Vendor(asn1::Field endpointField, std::string& product, std::string& version) const {
        const asn1::Value& vendor = uuie.Get(endpointField).Get(h225::EndpointType::vendor);
        if (!vendor.Present())
            return;
        // The octets as text, up to a NUL: terminals pad their identifiers with them.
        const auto text = [](const asn1::Value& octets) {
            const auto bytes = octets.Bytes();
            return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t{0}));
        };
        if (const asn1::Value& id = vendor.Get(h225::VendorIdentifier::productId); id.Present())
            product = text(id);
        if (const asn1::Value& id = vendor.Get(h225::VendorIdentifier::versionId); id.Present())
            version = text(id);
    }

    void Setup() const;
    void Connect() const;
    void ReleaseComplete() const;

    const H225MessageContext& c;
    CH323Call& call;
    const asn1::Value& uuie;
};

void CContents::Setup() const {
    namespace s = h225::Setup_UUIE;
    CheckProtocol(s::protocolIdentifier, "Setup");
    call.UpdateSourceEndpoint(c.flow, &c.packet.GetCaptureTime());
    CallReferenceText();
    Conference(s::conferenceID, true);
    CallIdentifier(s::callIdentifier, true);
    Aliases(s::sourceAddress, &CH323Call::SetSourceE164, &CH323Call::SetSourceH323ID);
    Aliases(s::destinationAddress, &CH323Call::SetDestE164, &CH323Call::SetDestH323ID);
    const asn1::Value& signal = uuie.Get(s::sourceCallSignalAddress);
    const auto octets = signal.Chosen().Get(h225::TransportAddress_ipAddress::ip).Bytes();
    if (signal.Is(h225::TransportAddress::ipAddress) && octets.size() == 4) {
        call.SetSourceIP(FormatIPAddressBytes(octets.data()));
        call.sourceSignalingPort =
            static_cast<int>(signal.Chosen().Get(h225::TransportAddress_ipAddress::port).Int());
    } else {
        call.SetSourceIP(c.flow.GetSourceAddress());
        call.sourceSignalingPort = c.flow.GetSourcePort();
    }
    H245Address(s::h245Address);
    FastStart(s::fastStart, true);
    Vendor(s::sourceInfo, call.sourceProductId, call.sourceVersionId);
    call.UpdateSourceEndpoint(c.flow, &c.packet.GetCaptureTime());
    call.SetStartTime(c.packet.GetCaptureTime());
}

void CContents::Connect() const {
    namespace s = h225::Connect_UUIE;
    const CClock_Time& time = c.packet.GetCaptureTime();
    call.SetInitialResponseTime(time);
    call.SetConnectedTime(time);
    call.SetAnswerTime(time);
    call.UpdateDestEndpoint(c.flow, &c.packet.GetCaptureTime());
    call.SetDestIP(c.flow.GetSourceAddress());
    call.destSignalingPort = c.flow.GetSourcePort();
    CheckProtocol(s::protocolIdentifier, "Connect");
    CallReferenceText();
    Conference(s::conferenceID, true);
    CallIdentifier(s::callIdentifier, true);
    const std::string h245 = H245Address(s::h245Address);
    if (!h245.empty() && call.GetDestAddress() == c.flow.GetSourceAddress())
        call.SetDestIP(h245);
    FastStart(s::fastStart, false);
    Aliases(s::connectedAddress, &CH323Call::SetDestE164, &CH323Call::SetDestH323ID);
    Vendor(s::destinationInfo, call.destProductId, call.destVersionId);
    call.UpdateDestEndpoint(c.flow, &c.packet.GetCaptureTime());
}

void CContents::ReleaseComplete() const {
    namespace s = h225::ReleaseComplete_UUIE;
    const CClock_Time& time = c.packet.GetCaptureTime();
    call.SetInitialResponseTime(time);
    if (c.direction == 0 || c.direction == 1) {
        CH323ReleaseValue& reason =
            c.direction == 0 ? call.callingReleaseReason : call.answeringReleaseReason;
        CH323ReleaseValue& cause = c.direction == 0 ? call.callingCause : call.answeringCause;
        if (const asn1::Value& given = uuie.Get(s::reason); given.Present()) {
            reason.present = 1;
            reason.value = static_cast<int>(given.Alternative());
        }
        if (Q931Values().cause != 0) {
            cause.present = 1;
            cause.value = Q931Values().cause;
        }
    }
    CheckProtocol(s::protocolIdentifier, "Release Complete");
    CallReferenceText();
    CallIdentifier(s::callIdentifier, false);
    call.SetDisconnectTime(time, c.direction);
    call.SetEndTime(time);
}

// The reply bodies that only answer: protocol, call reference, identifiers, H.245 address and
// fastStart.
enum class CallIdentifierUse { None, CheckOnly, Store };

void Reply(const CContents& contents, const char* messageName, const Fields& fields,
           CallIdentifierUse use) {
    contents.call.SetInitialResponseTime(contents.c.packet.GetCaptureTime());
    contents.CheckProtocol(fields.protocolIdentifier, messageName);
    contents.CallReferenceText();
    if (use != CallIdentifierUse::None)
        contents.CallIdentifier(fields.callIdentifier, use == CallIdentifierUse::Store);
    contents.H245Address(fields.h245Address);
    contents.FastStart(fields.fastStart, false);
}

// Each h245Control octet string of a tunnelling message, in order, to the H.245 analyzer: the
// flow is typed H.245 and marked tunnelled with the call reference for the hand-off.
void HandTunnelledH245(const H225MessageContext& c, const asn1::Value& pdu) {
    const asn1::Value& tunnelling = pdu.Get(h225::H323_UU_PDU::h245Tunnelling);
    const asn1::Value& control = pdu.Get(h225::H323_UU_PDU::h245Control);
    if (!tunnelling.Present() || !tunnelling.Bool() || !control.Present())
        return;
    for (const asn1::Value& message : control.Elements()) {
        const auto octets = message.Bytes();
        CPacket packet(octets.data(), octets.size());
        packet.SetCaptureTime(c.packet.GetCaptureTime());
        packet.SetAdapterIndex(c.packet.GetAdapterIndex());
        c.flow.SetType(FLOW_H245);
        c.flow.SetTunnelledH245(true);
        c.flow.SetTunnelCallReference(static_cast<uint16_t>(c.callReference));
        H245Analyzer(&packet, &c.flow);
    }
    c.flow.SetType(FLOW_H225);
}

} // namespace

std::string HexText(const asn1::Value& octets) {
    const auto bytes = octets.Bytes();
    std::string text;
    HexEncode(bytes.data(), text, static_cast<int>(bytes.size()));
    return text;
}

std::string GuidText(const asn1::Value& octets) {
    const auto bytes = octets.Bytes();
    if (std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }))
        return std::string();
    return HexText(octets);
}

std::string GuidKey(int callReference, const std::string& guidText) {
    return StrFormat("%d::%s", callReference, guidText.c_str());
}

void AliasTexts(const asn1::Value& aliases, std::vector<std::string>& texts) {
    for (const asn1::Value& alias : aliases.Elements()) {
        if (alias.Is(h225::AliasAddress::dialledDigits))
            texts.emplace_back(alias.Chosen().Text());
        else if (alias.Is(h225::AliasAddress::h323_ID))
            texts.push_back(alias.Chosen().NarrowText());
    }
}

bool HandleH225MessageContents(const H225MessageContext& c) {
    const asn1::Value& pdu = c.userInformation.Get(h225::H323_UserInformation::h323_uu_pdu);
    const asn1::Value& message = pdu.Get(h225::H323_UU_PDU::h323_message_body);
    const unsigned alternative = message.Alternative();
    if (alternative < 1 || alternative > 13) {
        LogWarning("H.225 Analyzer: An invalid choice (%d) was passed in the H.225 message",
                   static_cast<int>(alternative));
        ReportH323Fault(LAYER_H225, c.flow, c.packet,
                        "An Invalid Choice Was Decoded Out Of The H.225 User to User ASN.1 "
                        "Message.",
                        false);
        return false;
    }
    const CContents contents(c, message.Chosen());
    CH323Call& call = *c.call;
    const CClock_Time& time = c.packet.GetCaptureTime();
    if (message.Is(body::setup)) {
        contents.Setup();
    } else if (message.Is(body::callProceeding)) {
        namespace s = h225::CallProceeding_UUIE;
        Reply(contents, "Call Proceeding",
              {s::protocolIdentifier, s::callIdentifier, s::h245Address, s::fastStart},
              CallIdentifierUse::Store);
    } else if (message.Is(body::connect)) {
        contents.Connect();
    } else if (message.Is(body::alerting)) {
        namespace s = h225::Alerting_UUIE;
        call.SetRingingTime(time);
        Reply(contents, "Alerting",
              {s::protocolIdentifier, s::callIdentifier, s::h245Address, s::fastStart},
              CallIdentifierUse::Store);
    } else if (message.Is(body::releaseComplete)) {
        contents.ReleaseComplete();
    } else if (message.Is(body::facility)) {
        namespace s = h225::Facility_UUIE;
        contents.Conference(s::conferenceID, false);
        Reply(contents, "Facility",
              {s::protocolIdentifier, s::callIdentifier, s::h245Address, s::fastStart},
              CallIdentifierUse::CheckOnly);
    } else if (message.Is(body::progress)) {
        namespace s = h225::Progress_UUIE;
        Reply(contents, "Progress",
              {s::protocolIdentifier, s::callIdentifier, s::h245Address, s::fastStart},
              CallIdentifierUse::None);
    } else if (message.Is(body::empty)) {
        const asn1::Value& control = pdu.Get(h225::H323_UU_PDU::nonStandardControl);
        if (control.Present() && control.Count() > 0)
            contents.Warn("An Empty H.225 PDU Was Received And Non Standard Control Information "
                          "Is Present. This Is A Non-Standard H.323 PDU");
    }
    HandTunnelledH245(c, pdu);
    return true;
}
