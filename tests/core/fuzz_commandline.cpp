// Any bytes as the program's command line: as one text, and as arguments parted at NUL bytes (as
// the kernel hands them over). The daemon's port and instance stay within their ranges.
#include "core/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void CheckRanges(const CCommandLine& line) {
    if (line.daemonPort < 0 || line.daemonPort > 65535)
        std::abort();
    if (line.daemonInstance < 0 || line.daemonInstance > 1000000)
        std::abort();
    if (!line.beacon && (!line.daemonHost.empty() || line.daemonPort != 0))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckRanges(CCommandLine::FromText(text));

    std::vector<std::string> arguments(1);
    for (char c : text) {
        if (c == '\0')
            arguments.emplace_back();
        else
            arguments.back() += c;
    }
    const CCommandLine line = CCommandLine::FromArguments(arguments);
    CheckRanges(line);
    (void)line.IsQuiet();
    (void)line.IsEmpty();
    return 0;
}
