#include "h323/H323Reports.h"

#include "capture/APO.h"
#include "capture/LayerReports.h"
#include "capture/Packet.h"
#include "core/Statistics.h"
#include "h323/H323Statistics.h"

void ReportH323Fault(int code, const CAPO& flow, const CPacket& packet, const std::string& text,
                     bool warning) {
    Bump(H323Statistics().protocolFaults);
    if (warning)
        ReportConnectionWarning(code, flow.GetSourceAddress(), flow.GetSourcePort(),
                                flow.GetDestAddress(), flow.GetDestPort(), packet.GetCaptureTime(),
                                text.c_str());
    else
        ReportConnectionEvent(code, flow.GetSourceAddress(), flow.GetSourcePort(),
                              flow.GetDestAddress(), flow.GetDestPort(), packet.GetCaptureTime(),
                              text.c_str());
}

bool PassesH323Guards(int code, const CPacket* packet, const CAPO* flow, int flowType) {
    if (!PassesLayerGuards(code, packet, flow, 6))
        return false;
    if (flow->GetType() != flowType) {
        ReportProgramError(code, "Program Error 21 - A Packet Entered This Layer With An "
                                 "Incorrect Type.\nThe Packet Will Be Ignored.");
        return false;
    }
    return true;
}

void H323AnalyzerStatistics::Reset() {
    for (std::atomic<int64_t>* figure :
         {&h225Packets, &h225Bytes, &h245Packets, &h245Bytes, &rasPackets, &rasBytes,
          &protocolFaults, &decodeErrors, &missedCalls, &refusedByLimit, &refusedByFilter})
        figure->store(0, std::memory_order_relaxed);
}

H323AnalyzerStatistics& H323Statistics() {
    static H323AnalyzerStatistics statistics;
    return statistics;
}
