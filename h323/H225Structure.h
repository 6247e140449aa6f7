#pragma once

#include "core/InstanceCounters.h"
#include "platform/asn1/World.h"

#include <cstddef>
#include <cstdint>

// One H.225.0 PDU while a message is decoded, printed and let go: the PDU number and the value
// the decoder built. The value's memory goes back to its world when the holder goes away.
class H225Structure : InstanceCounted<InstanceCounter::H225StructuresCreated,
                                      InstanceCounter::H225StructuresDeleted> {
public:
    static constexpr int kUserInformation = 8; // H323-UserInformation
    static constexpr int kRasMessage = 10;

    // Decodes `size` bytes as `pduNumber` through `world`; 0 on success, else the runtime's error.
    int Decode(asn1::World& world, int pduNumber, const uint8_t* data, size_t size) {
        pdu = pduNumber;
        return world.Decode(pdu, data, size, value);
    }

    int pdu = 0;
    asn1::Decoded value;
};
