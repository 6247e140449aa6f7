#pragma once

#include "core/InstanceCounters.h"
#include "platform/asn1/World.h"

#include <cstddef>
#include <cstdint>

// One H.245 PDU while a message is decoded, printed and let go: the PDU number and the value
// the decoder built. The value's memory goes back to its world when the holder goes away.
class H245Structure : InstanceCounted<InstanceCounter::H245StructuresCreated,
                                      InstanceCounter::H245StructuresDeleted> {
public:
    static constexpr int kMultimediaSystemControlMessage = 1;
    static constexpr int kOpenLogicalChannel = 2;

    // Decodes `size` bytes as `pduNumber` through `world`; 0 on success, else the runtime's error.
    int Decode(asn1::World& world, int pduNumber, const uint8_t* data, size_t size) {
        pdu = pduNumber;
        return world.Decode(pdu, data, size, value);
    }

    int pdu = 0;
    asn1::Decoded value;
};
