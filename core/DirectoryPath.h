#pragma once

#include <string>

// Creates the folder and the missing folders above it, at most five missing levels deep (deeper
// paths are a typing error far more often than a wish). Returns 1 when the whole path is a
// folder afterwards, else 0.
int CreateDirectoryPath(const std::string& path);
