// Feeds arbitrary text to the SIP stream accumulator in pieces, and to the datagram splitter.
// Each byte 0xFF cuts the input into the next piece; every message taken out is parsed.

#include "sip/Aggregate.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageParser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // A small limit reaches the drop paths with small inputs.
    CAggregate aggregate(size > 0 && (data[0] & 1) != 0 ? 512 : CAggregate::kAnalyzerMessageLength);
    std::string message;
    std::string_view rest = input;
    while (!rest.empty()) {
        const std::size_t cut = rest.find('\xff');
        aggregate.Append(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        while (aggregate.GetNextMessage(message) != 0) {
            if (message.size() > aggregate.GetMaxMessageLength())
                __builtin_trap();
            CSipMessageParser parser;
            (void)parser.ParseBuffer(message, 3);
        }
    }
    std::string_view datagram = input;
    for (int guard = 0; guard < 1000 && !datagram.empty(); ++guard) {
        const std::string_view next = SplitSipMessages(datagram, message);
        if (next.size() >= datagram.size())
            break;
        datagram = next;
    }
    return 0;
}
