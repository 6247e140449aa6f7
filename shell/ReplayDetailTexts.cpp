#include "shell/ReplayDetailTexts.h"

#include "calls/VoIPCall.h"
#include "capture/LayerCodes.h"
#include "capture/PacketRows.h"
#include "h323/H323RowText.h"
#include "platform/StrFormat.h"
#include "shell/ReplayReport.h"
#include "sip/SipAnalyzer.h"

namespace {

// The text of one row, false for a row that is not signalling.
bool RowText(const CVoIPCall& call, const CPacketRow& row, std::string& text) {
    if (H323RowDetailText(&call, row, text, 1))
        return true;
    if (row.packetType / 1000 * 1000 != LAYER_SIP)
        return false;
    std::vector<uint8_t> scratch;
    const std::span<const uint8_t> bytes = row.bytes.Read(scratch);
    FormatSipTraceText(&call, row.SourceAddress(), row.DestAddress(), row.sourcePort, row.destPort,
                       reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                       text, row.captureTime, 1);
    return true;
}

} // namespace

std::string ReplayDetailTexts(CVoIPCall& call, bool registration) {
    std::string texts;
    const std::string identifier = ReplayField(call.GetCallIdentifierText());
    std::string text;
    call.GetPacketRows().ForEach([&](const CPacketRow& row) {
        if (!RowText(call, row, text))
            return;
        StrAppendFormat(texts, "detail\t%s\t%s\t%d\t%s\n", registration ? "registration" : "call",
                        identifier.c_str(), row.sequenceNumber,
                        ReplayField(row.description).c_str());
        texts += text;
        texts += '\n';
    });
    return texts;
}
