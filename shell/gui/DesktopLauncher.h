#pragma once

#include <string>
#include <vector>

// Opens a file in the program the desktop chooses for it (its text viewer, browser or media
// player). Does not wait; false when the desktop refused.
bool OpenInDesktop(const std::string& path);

// Starts `program` with `arguments` (an argument list, never a shell line) without waiting.
// Only a regular, executable file is started; false otherwise or when the start failed.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments);
