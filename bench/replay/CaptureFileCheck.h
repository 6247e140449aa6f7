#pragma once

#include <cstdint>
#include <string>

// The kinds of capture file the analyzer replays.
enum class CaptureFormat { Native, Libpcap, Pcapng };

const char* CaptureFormatName(CaptureFormat format);

// What a capture file holds, learnt by reading it through once before the replay.
struct CaptureFileFacts {
    CaptureFormat format = CaptureFormat::Libpcap;
    int64_t frames = 0;    // every frame of the file, whatever its link layer carries
    int64_t fileBytes = 0; // the file's size
};

// Reads the whole file. False, with a one-line reason in `error`, for a file that is missing,
// unreadable, not a capture file, of a link type the analyzer does not decode, cut off inside a
// frame, or without a single frame: the replay would otherwise analyse part of it and report
// figures as if it were whole.
bool CheckCaptureFile(const std::string& path, CaptureFileFacts& facts, std::string& error);
