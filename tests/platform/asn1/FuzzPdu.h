#pragma once

// The body of the per-PDU fuzz targets: decode, check the byte count, print the value.

#include "platform/asn1/ObjectIdentifier.h"
#include "platform/asn1/World.h"

#include <cstdlib>
#include <string>

namespace asn1test {

inline void PrintDotted(asn1::World& world, const char* hex) {
    world.Print("[%s]", hex);
}

inline int FuzzPdu(asn1::ModuleId module, int pdu, const uint8_t* data, size_t size) {
    static asn1::World world;
    static bool ready = [module] {
        world.SetIPv4PrintHook(PrintDotted);
        return world.Init(module) == 0;
    }();
    if (!ready)
        std::abort();
    asn1::Decoded decoded;
    if (world.Decode(pdu, data, size, decoded) != 0) {
        if (world.ErrorMessage().compare(0, 3, "ASN") != 0)
            std::abort();
        return 0;
    }
    if (world.BytesRead() > size)
        std::abort();
    std::string text;
    world.OpenTrace(&text);
    world.PrintPdu(pdu, decoded.Root());
    world.CloseTrace();
    std::string oid;
    asn1::ObjectIdToText(data, size, oid);
    return 0;
}

} // namespace asn1test
