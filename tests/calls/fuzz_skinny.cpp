// Arbitrary TCP payloads as Skinny messages: framing, names, fields and the message texts, then
// the same bytes as segments of a phone's connection through the Skinny layer, which makes
// and ends calls and registers media keys. No crash, no read outside the payload.
#include "calls/AddressList.h"
#include "calls/SkinnyLayer.h"
#include "calls/SkinnyMessages.h"
#include "capture/APO.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

void Segment(const std::shared_ptr<CAPO>& flow, const uint8_t* bytes, size_t size) {
    // A copy of exactly the segment, so that any read past it is caught.
    const std::vector<uint8_t> copy(bytes, bytes + size);
    CPacket packet(copy.data(), copy.size());
    (void)SkinnyLayer(&packet, flow.get());
}

} // namespace

// The first byte steers: where the bytes part into two segments and which flow gets the first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const std::vector<uint8_t> payload(data + 1, data + size);
    for (const auto& message : Skinny::Split(payload.data(), payload.size())) {
        (void)Skinny::MessageName(message, true);
        (void)message.Int(message.dataSize);
        (void)message.Text(0, 400);
        (void)Skinny::ReadMediaAddress(message);
        (void)Skinny::ReadCallInfoV2(message);
    }
    (void)FormatSkinnyMessage(payload.data(), payload.size());

    auto toPhone =
        std::make_shared<CAPO>("10.0.0.1", 2000, "10.0.0.2", 50000, 6, &DefaultPacketParameters);
    auto fromPhone =
        std::make_shared<CAPO>("10.0.0.2", 50000, "10.0.0.1", 2000, 6, &DefaultPacketParameters);
    toPhone->SetType(FLOW_SKINNY);
    fromPhone->SetType(FLOW_SKINNY);
    const size_t cut = (control & 0x7F) % (payload.size() + 1);
    Segment((control & 0x80) != 0 ? fromPhone : toPhone, payload.data(), cut);
    Segment(toPhone, payload.data() + cut, payload.size() - cut);
    Segment(fromPhone, payload.data(), payload.size());

    // Nothing of one input outlives it.
    SkinnyAddressList().ClearUnlocked();
    RTPAddressList().ClearUnlocked();
    RTCPAddressList().ClearUnlocked();
    return 0;
}
