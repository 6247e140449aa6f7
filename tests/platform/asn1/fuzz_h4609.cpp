// libFuzzer target: arbitrary input decoded and printed as PDU 1 of the H4609 module.
#include "tests/platform/asn1/FuzzPdu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return asn1test::FuzzPdu(asn1::ModuleId::H4609, 1, data, size);
}
