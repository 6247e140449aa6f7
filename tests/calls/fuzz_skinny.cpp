// Arbitrary TCP payloads as Skinny messages: framing, names, fields and the message texts.
// No crash, no read outside the payload.
#include "calls/SkinnyMessages.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input, so that any read past it is caught.
    const std::vector<uint8_t> payload(data, data + size);
    for (const auto& message : Skinny::Split(payload.data(), payload.size())) {
        (void)Skinny::MessageName(message, true);
        (void)message.Int(message.dataSize);
        (void)message.Text(0, 400);
    }
    (void)FormatSkinnyMessage(payload.data(), payload.size());
    return 0;
}
