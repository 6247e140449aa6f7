#pragma once

#include "core/Log.h"
#include "tests/kit/TestPaths.h"

#include <string>
#include <vector>

namespace testkit {

// Opens the global log on a fresh file for the life of the object, so that a test can read
// what the code under test logged.
class ScopedLogCapture {
public:
    explicit ScopedLogCapture(int level = LOG_TRACE);
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    // The text of every line so far (what follows the time stamp and level), in order; an empty
    // line stays empty.
    std::vector<std::string> Texts() const;
    // How many lines hold `part`.
    int Count(const std::string& part) const;
    // The whole file as written (reports span several lines).
    std::string Text() const;
    // How often `part` occurs in the whole text, across line ends.
    int Occurrences(const std::string& part) const;

private:
    TempDir m_dir;
};

} // namespace testkit
