#pragma once

#include "core/Log.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace testkit {

// The global log opened on a fresh file for the life of the object, read back whole: the layer
// reports span several lines, which the log writes as they are.
class CapturedLog {
public:
    explicit CapturedLog(int level = LOG_TRACE) {
        CloseLogFile();
        EXPECT_TRUE(OpenLogFile((m_dir / "layers.log").string(), true, level));
    }
    ~CapturedLog() { CloseLogFile(); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::string Text() const { return ReadFile(m_dir / "layers.log"); }
    // How often `part` occurs in the whole text.
    int Count(const std::string& part) const {
        const std::string text = Text();
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

private:
    TempDir m_dir;
};

} // namespace testkit
