#include "tests/core/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace testkit {

namespace {
// The time stamp, level and arrow before a line's text.
constexpr size_t kTextColumn = 39;
} // namespace

ScopedLogCapture::ScopedLogCapture(int level) {
    CloseLogFile();
    EXPECT_TRUE(OpenLogFile((m_dir / "capture.log").string(), true, level));
}

ScopedLogCapture::~ScopedLogCapture() {
    CloseLogFile();
}

std::vector<std::string> ScopedLogCapture::Texts() const {
    std::vector<std::string> texts;
    std::istringstream in(ReadFile(m_dir / "capture.log"));
    for (std::string line; std::getline(in, line);)
        texts.push_back(line.size() > kTextColumn ? line.substr(kTextColumn) : "");
    return texts;
}

int ScopedLogCapture::Count(const std::string& part) const {
    int count = 0;
    for (const std::string& text : Texts())
        count += text.find(part) != std::string::npos ? 1 : 0;
    return count;
}

} // namespace testkit
