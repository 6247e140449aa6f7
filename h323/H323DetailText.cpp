#include "h323/H323DetailText.h"

#include "asn1gen/H225.h"
#include "h323/Asn1Setup.h"
#include "h323/CappedText.h"
#include "h323/H225Structure.h"
#include "h323/H245Structure.h"
#include "h323/H323PrintSupport.h"
#include "h323/Q931DetailText.h"
#include "platform/asn1/Value.h"

#include <mutex>

namespace h225 = asn1::h225;
namespace body = asn1::h225::H323_UU_PDU_h323_message_body;

namespace {

// One element of an H.225.0 list of H.245 octet strings, decoded and printed through the H.245
// print world.
int PrintH245Element(int pdu, int length, const uint8_t* octets, std::string& out) {
    std::lock_guard lock(ReportAccessMutex());
    CappedText text(out);
    const auto input = MessageOctets(octets, length);
    H245Structure holder;
    if (holder.Decode(H245PrintWorld, pdu, input.data(), input.size()) != 0) {
        text.Append("An Error Occured When Decoding An H.225 ASN.1 Message.\n");
        text.Append(H245PrintWorld.ErrorMessage() + "\n");
        return 0;
    }
    AppendValueNotation(H245PrintWorld, pdu, holder.value.Root(), text);
    return 1;
}

// A heading and every octet string of `list` through `print`, each followed by an empty line.
void PrintH245List(const char* heading, const asn1::Value& list,
                   int (*print)(int, const uint8_t*, std::string&), std::string& out) {
    if (!list.Present())
        return;
    if (!CappedText(out).Append(heading))
        return;
    for (const asn1::Value& element : list.Elements()) {
        const auto octets = element.Bytes();
        print(static_cast<int>(octets.size()), octets.data(), out);
        if (!CappedText(out).Append("\n\n"))
            return;
    }
}

constexpr const char* kFastStartHeading = "\n\nFast Start Parameters : \n\n";

// The fastStart list of the message bodies that carry one.
const asn1::Value& FastStartOf(const asn1::Value& message) {
    const asn1::Value& uuie = message.Chosen();
    if (message.Is(body::setup))
        return uuie.Get(h225::Setup_UUIE::fastStart);
    if (message.Is(body::callProceeding))
        return uuie.Get(h225::CallProceeding_UUIE::fastStart);
    if (message.Is(body::connect))
        return uuie.Get(h225::Connect_UUIE::fastStart);
    if (message.Is(body::alerting))
        return uuie.Get(h225::Alerting_UUIE::fastStart);
    if (message.Is(body::progress))
        return uuie.Get(h225::Progress_UUIE::fastStart);
    return asn1::Value::Absent();
}

// The H.245 that an H323-UserInformation carries: fastStart channels, the parallel H.245 of a
// Setup and tunnelled H.245. The lists are only read, so the whole value is freed afterwards.
void PrintEmbeddedH245(const asn1::Value& information, std::string& out) {
    const asn1::Value& pdu = information.Get(h225::H323_UserInformation::h323_uu_pdu);
    const asn1::Value& message = pdu.Get(h225::H323_UU_PDU::h323_message_body);
    PrintH245List(kFastStartHeading, FastStartOf(message), PrintFastStartElement, out);
    if (message.Is(body::setup))
        PrintH245List("\n\nParallel H.245 Control Parameters : \n\n",
                      message.Chosen().Get(h225::Setup_UUIE::parallelH245Control),
                      PrintH245ControlElement, out);
    const asn1::Value& tunnelling = pdu.Get(h225::H323_UU_PDU::h245Tunnelling);
    if (tunnelling.Present() && tunnelling.Bool())
        PrintH245List("\n\nH.245 Control Parameters : \n\n",
                      pdu.Get(h225::H323_UU_PDU::h245Control), PrintH245ControlElement, out);
}

// The user-user contents as an H323-UserInformation.
void PrintUserInformation(std::span<const uint8_t> contents, std::string& out) {
    CappedText text(out);
    H225Structure holder;
    if (holder.Decode(H225PrintWorld, H225Structure::kUserInformation, contents.data(),
                      contents.size()) != 0) {
        text.Append("      Could Not ASN.1 Decode This H.225 PDU" +
                    ErrorTextAfterCode(H225PrintWorld) + "\n");
        return;
    }
    AppendValueNotation(H225PrintWorld, H225Structure::kUserInformation, holder.value.Root(), text);
    PrintEmbeddedH245(holder.value.Root(), out);
}

} // namespace

void H323DetailText(const CVoIPCall* call, const std::string& sourceAddress,
                    const std::string& destAddress, int sourcePort, int destPort,
                    const uint8_t* bytes, std::string& out, int length, int /*messageCode*/,
                    const CClock_Time& captureTime, int header) {
    std::lock_guard lock(ReportAccessMutex());
    BeginH323DetailText(call, out, captureTime, sourceAddress, destAddress, sourcePort, destPort,
                        header);
    CappedText text(out);
    const Q931UserUser userUser = PrintQ931Message(MessageOctets(bytes, length), text);
    if (!userUser.found) {
        // The Q.931 block of a message without user-user element is still open.
        text.Append("}\n");
        return;
    }
    PrintUserInformation(userUser.contents, out);
}

void H245DetailText(const CVoIPCall* call, const std::string& sourceAddress,
                    const std::string& destAddress, int sourcePort, int destPort,
                    const uint8_t* bytes, std::string& out, int length, int /*messageCode*/,
                    const CClock_Time& captureTime, int header) {
    std::lock_guard lock(ReportAccessMutex());
    BeginH323DetailText(call, out, captureTime, sourceAddress, destAddress, sourcePort, destPort,
                        header);
    CappedText text(out);
    const auto input = MessageOctets(bytes, length);
    H245Structure holder;
    if (holder.Decode(H245PrintWorld, H245Structure::kMultimediaSystemControlMessage, input.data(),
                      input.size()) != 0) {
        text.Append("      Could Not ASN.1 Decode This H.245 PDU" +
                    ErrorTextAfterCode(H245PrintWorld) + "\n");
        return;
    }
    AppendValueNotation(H245PrintWorld, H245Structure::kMultimediaSystemControlMessage,
                        holder.value.Root(), text);
}

int PrintFastStartElement(int length, const uint8_t* octets, std::string& out) {
    return PrintH245Element(H245Structure::kOpenLogicalChannel, length, octets, out);
}

int PrintH245ControlElement(int length, const uint8_t* octets, std::string& out) {
    return PrintH245Element(H245Structure::kMultimediaSystemControlMessage, length, octets, out);
}
