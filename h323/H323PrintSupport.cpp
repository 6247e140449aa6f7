#include "h323/H323PrintSupport.h"

#include "capture/PacketText.h"
#include "h323/CappedText.h"
#include "h323/H323Call.h"
#include "platform/asn1/World.h"

std::recursive_timed_mutex& ReportAccessMutex() {
    static std::recursive_timed_mutex mutex;
    return mutex;
}

void FillH323DetailCall(const CH323Call& call, PacketDetailCall& detail) {
    detail.kind = PacketDetailCall::Kind::H323;
    detail.sourceE164 = call.GetSourceE164();
    detail.destE164 = call.GetDestE164();
    detail.sourceH323Id = call.GetSourceH323ID();
    detail.destH323Id = call.GetDestH323ID();
    detail.conferenceId = call.GetConferenceID();
    detail.callId = call.GetCallID();
}

void BeginH323DetailText(const CVoIPCall* call, std::string& out, const CClock_Time& captureTime,
                         const std::string& sourceAddress, const std::string& destAddress,
                         int sourcePort, int destPort, int header) {
    out.clear();
    if (header != 1)
        return;
    PacketDetailCall detail;
    const PacketDetailCall* shown = nullptr;
    if (const auto* h323 = dynamic_cast<const CH323Call*>(call)) {
        FillH323DetailCall(*h323, detail);
        shown = &detail;
    }
    FormatPacketDetail(shown, out, captureTime, sourceAddress, destAddress, sourcePort, destPort);
}

void AppendValueNotation(asn1::World& world, int pdu, const asn1::Value& value, CappedText& text) {
    std::string notation;
    world.OpenTrace(&notation);
    const int result = world.PrintPdu(pdu, value);
    world.CloseTrace();
    if (result != 0)
        notation += world.ErrorMessage() + "\n";
    text.AppendLines(notation);
}

std::string ErrorTextAfterCode(const asn1::World& world) {
    const std::string& error = world.ErrorMessage();
    return error.size() > 6 ? error.substr(6) : std::string();
}
