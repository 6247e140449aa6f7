#include "h323/RasDetailText.h"

#include "h323/Asn1Setup.h"
#include "h323/CappedText.h"
#include "h323/H225Structure.h"
#include "h323/H323PrintSupport.h"
#include "h323/H4609Reports.h"
#include "platform/StrFormat.h"
#include "platform/asn1/Value.h"

#include <mutex>

namespace {

constexpr int kQosReportPdu = 1; // QosMonitoringReportData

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
    ForEachH4609Report(holder.value.Root(), [&out](std::span<const uint8_t> report) {
        H4609DetailText(report.data(), static_cast<int>(report.size()), out);
    });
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
