#pragma once

#include <string>

// The kinds of file the loaders read, told by their first bytes.
enum class CaptureFileKind {
    None,    // not a capture file (an options file, a text, too short, unreadable)
    Native,  // the program's own recording (".Vora"), of any version
    Libpcap, // either byte order, microsecond or nanosecond time stamps
    Pcapng,
};

// Reads the first bytes of the file at `path`.
CaptureFileKind CaptureFileKindOf(const std::string& path);
