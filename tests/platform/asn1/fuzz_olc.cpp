// libFuzzer target: arbitrary input decoded and printed as PDU 2 of the H245 module.
#include "tests/platform/asn1/FuzzPdu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return asn1test::FuzzPdu(asn1::ModuleId::H245, 2, data, size);
}
