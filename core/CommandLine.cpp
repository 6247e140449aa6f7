#include "core/CommandLine.h"

#include "core/TextHelpers.h"

#include <string_view>

namespace {

constexpr std::string_view kQuiet = "-q";
constexpr std::string_view kHelp = "--help";
constexpr std::string_view kShortHelp = "-h";
constexpr std::string_view kVersion = "--version";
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

CCommandLine CCommandLine::FromArguments(const std::vector<std::string>& arguments,
                                         const CaptureTest& isCapture) {
    CCommandLine line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == kQuiet) {
            line.quiet = true;
        } else if (word == kHelp || word == kShortHelp) {
            line.help = true;
        } else if (word == kVersion) {
            line.version = true;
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
        } else if (word.empty()) {
            continue;
        } else {
            std::string& file = isCapture && isCapture(word) ? line.captureFile : line.optionsFile;
            if (file.empty())
                file = word;
            else
                line.extraFiles.push_back(word);
        }
    }
    return line;
}

std::string CCommandLine::UsageProblem() const {
    if (!unknownOptions.empty())
        return "unknown option '" + unknownOptions.front() + "'";
    if (!extraFiles.empty())
        return "'" + extraFiles.front() +
               "': one options file and one capture file at most can be given";
    return {};
}

const char* CCommandLine::UsageText() {
    return "Usage: vantora [-q | -beacon@HOST:PORT N] [OPTIONS-FILE] [CAPTURE-FILE]\n"
           "       vantora -h | --help | --version\n"
           "\n"
           "Watches voice and video over IP: live, on the capture adapters the options name, or\n"
           "in a capture file (libpcap, pcapng or a native .Vora recording) imported at start.\n"
           "\n"
           "  -q                   quiet mode: no questions; with a display the small station\n"
           "                       view, without one no window. With a capture file, writes\n"
           "                       the reports the settings select, prints one line per call,\n"
           "                       registration and media stream, and exits when the import\n"
           "                       is done (never with a window)\n"
           "  -beacon@HOST:PORT N  station mode (quiet) under the daemon at HOST:PORT, as its\n"
           "                       instance N: the station keeps a TCP link to the daemon,\n"
           "                       which the station view shows\n"
           "  OPTIONS-FILE         the options file to use instead of Vantora.cfg of the\n"
           "                       working folder\n"
           "  CAPTURE-FILE         a capture file to import at start (told from an options file\n"
           "                       by its first bytes)\n"
           "  -h, --help           prints this text and exits\n"
           "  --version            prints the version and exits\n"
           "\n"
           "Exit status: 0 done; 2 the options could not be loaded; 3 the session timer could\n"
           "not be made; 4 no capture adapter, or the one the options name cannot be opened;\n"
           "5 the voice-quality library did not start; 6 the window could not be made; 7 the\n"
           "Queue Writer thread or 8 the SNMP trap thread did not start; 9 the ASN.1 decoders\n"
           "could not be set up; 10 a usage error; 11 a named file cannot be read; 12 the\n"
           "capture file could not be imported; 13 it was, but report rows or trace files of\n"
           "it could not be written (a full disk).\n";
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
