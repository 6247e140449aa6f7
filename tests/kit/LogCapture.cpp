#include "tests/kit/LogCapture.h"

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
    std::istringstream in(Text());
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

std::string ScopedLogCapture::Text() const {
    return ReadFile(m_dir / "capture.log");
}

int ScopedLogCapture::Occurrences(const std::string& part) const {
    const std::string text = Text();
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace testkit
