#include "sip/SipMessageParser.h"

#include "core/Log.h"
#include "core/TrafficLog.h"
#include "sip/AuthLines.h"
#include "sip/ByteScan.h"
#include "sip/SipMethodMessages.h"
#include "sip/SipText.h"

#include <array>

namespace {

struct MethodName {
    std::string_view name;
    int method;
};

// The order in which a CSeq method is recognised: the first name the text begins with wins.
constexpr std::array<MethodName, 14> kMethodOrder = {{
    {"INVITE", METHOD_INVITE},
    {"ACK", METHOD_ACK},
    {"BYE", METHOD_BYE},
    {"REGISTER", METHOD_REGISTER},
    {"CANCEL", METHOD_CANCEL},
    {"COMET", METHOD_COMET},
    {"PRACK", METHOD_PRACK},
    {"MESSAGE", METHOD_MESSAGE},
    {"UPDATE", METHOD_UPDATE},
    {"INFO", METHOD_INFO},
    {"NOTIFY", METHOD_NOTIFY},
    {"OPTIONS", METHOD_OPTIONS},
    {"REFER", METHOD_REFER},
    {"SUBSCRIBE", METHOD_SUBSCRIBE},
}};

constexpr std::size_t kMaxMethodText = 1023;

// The index of the first "cseq:" in `text`, without regard to case. Every "cseq:" ends in a
// colon, so the colons are the places to look: a message has a few dozen of them, and most
// follow another name, whose last letter rules it out before a comparison.
std::size_t FindCSeq(std::string_view text) {
    static constexpr std::string_view kName = "cseq";
    const std::size_t colon = siptext::FindByteWhere(text, ':', [text](std::size_t at) {
        if (at < kName.size())
            return false;
        const char last = text[at - 1];
        return (last == 'q' || last == 'Q') &&
               siptext::EqualsNoCase(text.substr(at - kName.size(), kName.size()), kName);
    });
    return colon == std::string_view::npos ? colon : colon - kName.size();
}

bool IsSkippedBeforeMethod(char c) {
    return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == ':' || siptext::IsDigit(c);
}

} // namespace

int CSipMessageParser::ClassifyMethod(std::string_view text) {
    const std::size_t at = FindCSeq(text);
    if (at == std::string_view::npos)
        return METHOD_UNKNOWN;
    std::size_t start = at + 5;
    while (start < text.size() && IsSkippedBeforeMethod(text[start]))
        ++start;
    if (start >= text.size())
        return METHOD_UNKNOWN;
    std::string_view method = text.substr(start, kMaxMethodText);
    method = method.substr(0, siptext::FindLineBreak(method));
    for (const MethodName& entry : kMethodOrder) {
        if (method.starts_with(entry.name))
            return entry.method;
    }
    return METHOD_UNKNOWN;
}

std::unique_ptr<CSipMessage> CSipMessageParser::ParseBuffer(std::string_view text, int level) {
    std::unique_ptr<CSipMessage> message = Parse(text, level);
    Report(message.get(), text);
    return message;
}

std::unique_ptr<CSipMessage> CSipMessageParser::Parse(std::string_view text, int level) {
    std::unique_ptr<CSipMessage> message = CreateSipMessage(ClassifyMethod(text));
    if (message != nullptr && level > 1)
        message->ParseText(text, level);
    return message;
}

void CSipMessageParser::Report(CSipMessage* message, std::string_view text) {
    if (message == nullptr || message->GetParseLevel() <= 1 || message->IsValid())
        return;
    // Wire text goes to the log as arguments only, and without its credentials; a stream of
    // broken messages writes a bounded number of these reports.
    if (!AdmitTrafficError(TrafficLine::ParseFailure))
        return;
    LogError("CSipMessageParser::ParseBuffer(): %d errors occured while parsing the SIP message:",
             static_cast<int>(message->GetErrorCount()));
    LogContinuation("%s", HideCredentials(text).c_str());
    for (std::size_t i = 0; i < message->GetErrorCount(); ++i)
        LogContinuation(
            "%s", message->GetError(static_cast<std::ptrdiff_t>(i))->GetFormattedText().c_str());
}
