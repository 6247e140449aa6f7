// Feeds arbitrary text to every SIP line class and to the tokenizers they share.
// The first byte picks the line type; the rest is the line's text.

#include "sip/AuthLines.h"
#include "sip/HeaderRules.h"
#include "sip/SipHeaderTable.h"
#include "sip/SipMessageLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void Exercise(CSipMessageLine& line) {
    line.ParseLine();
    for (std::size_t i = 0; i < line.GetErrorCount(); ++i)
        (void)line.GetError(static_cast<std::ptrdiff_t>(i))->GetText();
    (void)line.GetHost();
    (void)line.GetUser();
    (void)line.GetPort();
    line.FoldLine();
}

void Tokenize(std::string_view text) {
    std::string_view rest = text;
    std::string a, b;
    for (int guard = 0; guard < 10000 && CSipMessageLine::NextToken(rest, a); ++guard) {
    }
    rest = text;
    for (int guard = 0; guard < 10000 && CSipMessageLine::NextParameter(rest, a, b, ";, ");
         ++guard) {
    }
    rest = text;
    CSipMessageLine::NextComment(rest, a);
    rest = text;
    CSipMessageLine::NextSentProtocol(rest, a);
    std::string work(text);
    CSipMessageLine::ExtractUri(work, "sip", a);
    CSipMessageLine::UrlParts parts;
    CSipMessageLine::SplitSipUrl(text, parts);
    CSipMessageLine::IsQValue(text);
    (void)HideCredentials(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int lineType = data[0] % (LINE_END_OF_RULES + 1);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    if (auto line = CreateSipLine(lineType, text))
        Exercise(*line);
    if (const SipHeaderEntry* entry = FindSipHeader(text)) {
        auto line = entry->create(text);
        Exercise(*line);
    }
    Tokenize(text);

    const int method = static_cast<int8_t>(data[0]) / 8;
    const int kind = data[0] % 4;
    const int code = size > 2 ? data[1] * 4 + data[2] : 0;
    (void)LookupRule(method, lineType, kind, code);
    int position = data[0] % 100 - 5;
    for (int guard = 0; guard < 200; ++guard) {
        if (NextRequiredLineType(position, method, kind, code) == LINE_END_OF_RULES ||
            position == 0)
            break;
    }
    return 0;
}
