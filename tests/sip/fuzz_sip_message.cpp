// Feeds arbitrary text to the SIP message parser at every level, and to everything a user of
// a message reads from it. The first byte picks the level; the rest is the message text.

#include "sip/SipMessage.h"
#include "sip/SipMessageLine.h"
#include "sip/SipMessageParser.h"
#include "sip/SipMethodMessages.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int level = data[0] % 6;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    CSipMessageParser parser;
    std::unique_ptr<CSipMessage> message = parser.ParseBuffer(text, level);
    if (message == nullptr) {
        // Unknown methods are still parsed by a message that is told its text.
        message = std::make_unique<COptionsMessage>();
        message->ParseText(text, level);
    }
    (void)message->GetTransactionId();
    (void)message->GetResponseCode();
    (void)message->GetResponseText();
    (void)message->GetPayload();
    (void)message->Format(200, (data[0] & 0x80) != 0 ? "To: <sip:x@y>" : nullptr);
    (void)message->GetText();
    for (std::size_t i = 0; i < message->GetErrorCount(); ++i)
        (void)message->GetError(static_cast<std::ptrdiff_t>(i))->GetFormattedText();
    message->CheckRules();
    message->ParseText(std::nullopt, 3);
    return 0;
}
