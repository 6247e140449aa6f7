// Feeds arbitrary text to the helpers that read typed or received text: none may crash, read
// past the text or write past a buffer.
#include "core/TextHelpers.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* c = text.c_str();

    IsAllDigits(c);
    IsNumber(c);
    IsHexText(c);
    IsPlainText(c);
    IsValidHostName(c);
    IsValidIPAddress(c);
    IsValidPartialIPAddress(c);
    IsValidMixedIPv6Address(c);
    IsLocalTelephoneNumber(c);
    IsGlobalTelephoneNumber(c);
    IsUserAtHost(c);
    IsValidDurationText(c);
    IsNumberInRange(c, 0, 65535);
    uint32_t ms = ParseTimeOfDay(c);
    if (ms > 359999999u)
        __builtin_trap();
    uint8_t quad[4];
    ParseDottedQuad(c, quad);

    std::string copy = text;
    IncrementDecimalText(copy);
    copy = text;
    IncrementHexText(copy);

    if (size >= 8) {
        int64_t value = 0;
        for (size_t i = 0; i < 8; ++i)
            value = (value << 8) | data[i];
        char small[7];
        FormatThousands64(value, small, sizeof small);
        FormatMillisecondsOfDay(static_cast<uint32_t>(value), small, sizeof small, true);
        std::string out;
        FormatDecimalThousandsString(static_cast<double>(value) * 1e290, data[0] % 64 - 8, out);
        FormatSignedLevel(static_cast<int>(value), out);
    }
    return 0;
}
