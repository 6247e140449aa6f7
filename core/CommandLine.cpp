#include "core/CommandLine.h"

#include "core/TextHelpers.h"

#include <string_view>

namespace {

constexpr std::string_view kQuiet = "-q";
constexpr std::string_view kBeacon = "-beacon";
constexpr std::string_view kBeaconAt = "-beacon@";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBeaconWord(std::string_view word) {
    return word == kBeacon || word.substr(0, kBeaconAt.size()) == kBeaconAt;
}

// The decimal number the text begins with, 0 when none; stops growing past `limit`.
long LeadingNumber(std::string_view text, long limit) {
    long value = 0;
    for (size_t i = 0; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit)
            return limit + 1;
    }
    return value;
}

// "host:port instance": the host runs to ":", a blank or the end; the port is the digits after
// the ":"; the rest, trimmed, is the instance text.
void ParseDaemonAddress(std::string_view text, CCommandLine& line) {
    size_t pos = 0;
    while (pos < text.size() && text[pos] != ':' && !IsBlankChar(text[pos]))
        ++pos;
    line.daemonHost = std::string(text.substr(0, pos));
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        size_t digits = pos;
        while (pos < text.size() && IsDigit(text[pos]))
            ++pos;
        long port = LeadingNumber(text.substr(digits, pos - digits), 65535);
        line.daemonPort = port <= 65535 ? static_cast<int>(port) : 0;
    }
    line.daemonInstanceText = std::string(TrimBlanks(text.substr(pos)));
    long instance = LeadingNumber(line.daemonInstanceText, 1000000);
    line.daemonInstance = instance <= 1000000 ? static_cast<int>(instance) : 0;
}

} // namespace

CCommandLine CCommandLine::FromArguments(const std::vector<std::string>& arguments) {
    CCommandLine line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == kQuiet) {
            line.quiet = true;
        } else if (IsBeaconWord(word)) {
            line.beacon = true;
            std::string address =
                word.size() > kBeaconAt.size() ? word.substr(kBeaconAt.size()) : "";
            // The instance number is the next word unless it is an option of its own.
            if (i + 1 < arguments.size() && !arguments[i + 1].empty() &&
                arguments[i + 1][0] != '-') {
                address += ' ';
                address += arguments[++i];
            }
            ParseDaemonAddress(address, line);
        } else if (!word.empty() && word[0] == '-') {
            line.unknownOptions.push_back(word);
        } else if (line.optionsFile.empty() && !word.empty()) {
            line.optionsFile = word;
        }
    }
    return line;
}

CCommandLine CCommandLine::FromText(const std::string& text) {
    std::vector<std::string> words;
    std::string_view rest = text;
    bool hasOption = false;
    while (!(rest = TrimBlanks(rest)).empty()) {
        size_t end = 0;
        while (end < rest.size() && !IsBlankChar(rest[end]))
            ++end;
        std::string_view word = rest.substr(0, end);
        hasOption = hasOption || word == kQuiet || IsBeaconWord(word);
        words.emplace_back(word);
        rest.remove_prefix(end);
    }
    if (hasOption)
        return FromArguments(words);
    CCommandLine line;
    line.optionsFile = std::string(TrimBlanks(text));
    return line;
}
