#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

// How the program creates the files it writes: the log, reports, traces, captures and the
// media it saves. What they hold (who called whom, and for captures and audio the calls
// themselves) is not for every user of the machine, so they are created for their owner and
// the owner's group only, and those that hold media for their owner alone.

// What a file holds, which decides who may read it.
enum class OutputContent {
    Text,  // the log, reports, traces: 0640
    Media, // packet captures, record files, audio and video, WAV files: 0600
};

// The mode a new file of that content is created with.
mode_t OutputFileMode(OutputContent content);

// The file-creation mask the program runs under, set at its start before any file is written:
// nothing is created writable by the group or readable by others, whatever the mask it was
// started with. The mask it replaced is returned.
mode_t SetOutputUmask();
inline constexpr mode_t kOutputUmask = 027;

// open(2) of `path` with `flags` (O_WRONLY | O_CREAT | ... as the caller needs; O_CLOEXEC is
// added) and the mode of `content`, retried when a signal interrupts it. -1 with errno set
// when it fails.
int OpenOutputFile(const std::string& path, int flags, OutputContent content);

// The same as a stdio stream in binary write mode: `flags` as for OpenOutputFile. Null with
// errno set when the file cannot be opened.
std::FILE* OpenOutputStream(const std::string& path, int flags, OutputContent content);
