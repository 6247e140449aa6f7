#include "h323/RAS_Information.h"

CRAS_Information::CRAS_Information(const CAPO& flow) {
    Reset();
    static_cast<CDirectionRecord&>(*this) = CDirectionRecord(flow);
}

void CRAS_Information::Reset() {
    sourceAddress.clear();
    destAddress.clear();
    sourcePort = 0;
    destPort = 0;
    messages.fill(0);
    sequenceNumbers.fill(0);
    rejectReasons.fill(0);
    arqBandwidth = 0;
    acfBandwidth = 0;
    protocolVersion = 0;
    qosReports = 0;
    qosChannels.clear();
}
