#include "platform/voicequality/RtcpXrDecode.h"

#include "platform/ByteReader.h"
#include "platform/voicequality/VQmon.h"

namespace vqmon {

bool DecodeVoIPMetrics(std::span<const uint8_t> body, VQmonXRVoIPMetrics& out) {
    ByteReader reader(body);
    VQmonXRVoIPMetrics block{};
    block.lossRate = reader.U8();
    block.discardRate = reader.U8();
    block.burstDensity = reader.U8();
    block.gapDensity = reader.U8();
    block.burstDuration = reader.U16();
    block.gapDuration = reader.U16();
    block.roundTripDelay = reader.U16();
    block.endSystemDelay = reader.U16();
    block.signalLevel = static_cast<int8_t>(reader.U8());
    block.noiseLevel = static_cast<int8_t>(reader.U8());
    block.residualEchoReturnLoss = reader.U8();
    block.gmin = reader.U8();
    block.rFactor = reader.U8();
    block.externalRFactor = reader.U8();
    block.mosLq = reader.U8();
    block.mosCq = reader.U8();
    block.receiverConfig = reader.U8();
    block.reserved = reader.U8();
    block.jbNominal = reader.U16();
    block.jbMaximum = reader.U16();
    block.jbAbsoluteMaximum = reader.U16();
    if (reader.Failed()) {
        return false;
    }
    out = block;
    return true;
}

} // namespace vqmon
