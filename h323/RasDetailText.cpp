#include "h323/RasDetailText.h"

#include "asn1gen/H225.h"
#include "asn1gen/H4609.h"
#include "h323/Asn1Setup.h"
#include "h323/CappedText.h"
#include "h323/H225Structure.h"
#include "h323/H323PrintSupport.h"
#include "platform/StrFormat.h"
#include "platform/asn1/Value.h"

#include <mutex>

namespace h225 = asn1::h225;
namespace h4609 = asn1::h4609;

namespace {

constexpr int kQosReportPdu = 1; // QosMonitoringReportData

// The genericData of the messages that carry H.460.9 reports; absent for the others.
const asn1::Value& ReportCarrier(const asn1::Value& ras) {
    if (const asn1::Value& drq = ras.Get(h225::RasMessage::disengageRequest); drq.Present())
        return drq.Get(h225::DisengageRequest::genericData);
    if (const asn1::Value& dcf = ras.Get(h225::RasMessage::disengageConfirm); dcf.Present())
        return dcf.Get(h225::DisengageConfirm::genericData);
    if (const asn1::Value& irr = ras.Get(h225::RasMessage::infoRequestResponse); irr.Present())
        return irr.Get(h225::InfoRequestResponse::genericData);
    return asn1::Value::Absent();
}

bool IsStandard(const asn1::Value& identifier, const asn1::ChoiceNumber& number) {
    return identifier.Is(number.alt) && identifier.Chosen().Int() == number.value;
}

// Every report in list order: the raw content of a parameter with id 1 in a GenericData
// element with id 9. Other elements and parameters are passed over.
void PrintQosReports(const asn1::Value& genericData, std::string& out) {
    for (const asn1::Value& data : genericData.Elements()) {
        const asn1::Value& parameters = data.Get(h225::GenericData::parameters);
        if (!parameters.Present() ||
            !IsStandard(data.Get(h225::GenericData::id), h4609::qosMonitoringReportID))
            continue;
        for (const asn1::Value& parameter : parameters.Elements()) {
            const asn1::Value& content = parameter.Get(h225::EnumeratedParameter::content);
            if (!content.Present() ||
                !IsStandard(parameter.Get(h225::EnumeratedParameter::id),
                            h4609::qosMonitoringReportData) ||
                !content.Is(h225::Content::raw))
                continue;
            const auto raw = content.Chosen().Bytes();
            H4609DetailText(raw.data(), static_cast<int>(raw.size()), out);
        }
    }
}

} // namespace

void RASDetailText(const CVoIPCall* call, const std::string& sourceAddress,
                   const std::string& destAddress, int sourcePort, int destPort,
                   const uint8_t* bytes, std::string& out, int length, int /*messageCode*/,
                   const CClock_Time& captureTime, int header) {
    std::lock_guard lock(ReportAccessMutex());
    BeginH323DetailText(call, out, captureTime, sourceAddress, destAddress, sourcePort, destPort,
                        header);
    CappedText text(out);
    const auto input = MessageOctets(bytes, length);
    H225Structure holder;
    if (holder.Decode(RasPrintWorld, H225Structure::kRasMessage, input.data(), input.size()) != 0) {
        text.Append("      Could Not ASN.1 Decode This RAS H.225 PDU" +
                    ErrorTextAfterCode(RasPrintWorld) + "\n");
        return;
    }
    AppendValueNotation(RasPrintWorld, H225Structure::kRasMessage, holder.value.Root(), text);
    PrintQosReports(ReportCarrier(holder.value.Root()), out);
}

void H4609DetailText(const uint8_t* octets, int length, std::string& out) {
    std::lock_guard lock(ReportAccessMutex());
    CappedText text(out);
    if (!text.Append("\n\nH.460.9 QOS Monitoring Report Data\n\n"))
        return;
    const auto input = MessageOctets(octets, length);
    asn1::Decoded report;
    if (H4609PrintWorld.Decode(kQosReportPdu, input.data(), input.size(), report) != 0) {
        text.Append("H.460.9 ASN.1 ERROR - " + H4609PrintWorld.ErrorMessage() + "\n");
        return;
    }
    std::string notation;
    H4609PrintWorld.OpenTrace(&notation);
    H4609PrintWorld.PrintPdu(kQosReportPdu, report.Root());
    H4609PrintWorld.Print("\n\n\nLength = %d\n\n", static_cast<int>(input.size()));
    H4609PrintWorld.PrintHex(input.data(), input.size());
    H4609PrintWorld.CloseTrace();
    text.AppendLines(notation);
}
