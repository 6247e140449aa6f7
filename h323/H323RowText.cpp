#include "h323/H323RowText.h"

#include "capture/LayerCodes.h"
#include "capture/PacketRows.h"
#include "h323/H323DetailText.h"
#include "h323/RasDetailText.h"

#include <algorithm>
#include <span>
#include <vector>

namespace {

// The work buffer the texts were always given: a longer row is read as far as this.
constexpr int kMostRowBytes = 65536;

using DetailText = void (*)(const CVoIPCall*, const std::string&, const std::string&, int, int,
                            const uint8_t*, std::string&, int, int, const CClock_Time&, int);

DetailText TextOfLayer(int layer) {
    switch (layer) {
    case LAYER_RAS:
        return RASDetailText;
    case LAYER_H225:
        return H323DetailText;
    case LAYER_H245:
        return H245DetailText;
    default:
        return nullptr;
    }
}

} // namespace

bool H323RowDetailText(const CVoIPCall* call, const CPacketRow& row, std::string& out, int header) {
    const DetailText text = TextOfLayer(row.packetType / 1000 * 1000);
    if (text == nullptr)
        return false;
    std::vector<uint8_t> scratch;
    const std::span<const uint8_t> bytes = row.bytes.Read(scratch);
    text(call, row.SourceAddress(), row.DestAddress(), row.sourcePort, row.destPort, bytes.data(),
         out, std::min(static_cast<int>(bytes.size()), kMostRowBytes), row.packetType,
         row.captureTime, header);
    return true;
}
