#pragma once

#include "sip/SipMessageLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testkit {

// One line and what its validation must give: the valid flag and, when `code` is not 0, the
// code and text of the first problem.
struct LineCase {
    const char* text;
    bool valid;
    int code = 0;
    const char* problem = nullptr;
};

// Parses `text` with a fresh line of class Line.
template <class Line>
std::unique_ptr<Line> Parse(const std::string& text) {
    auto line = std::make_unique<Line>();
    line->ParseLine(text);
    return line;
}

inline std::string FirstProblem(const CSipMessageLine& line) {
    const CErrorMessage* error = line.GetError(0);
    return error == nullptr ? std::string("<none>") : error->GetText();
}

inline int FirstCode(const CSipMessageLine& line) {
    const CErrorMessage* error = line.GetError(0);
    return error == nullptr ? 0 : error->GetCode();
}

// Checks one case; returns the line for further checks of its fields.
template <class Line>
std::unique_ptr<Line> Check(const LineCase& c) {
    auto line = Parse<Line>(c.text);
    EXPECT_EQ(line->IsValid(), c.valid) << c.text << " -> " << FirstProblem(*line);
    EXPECT_TRUE(line->IsParsed()) << c.text;
    if (c.code != 0) {
        EXPECT_EQ(FirstCode(*line), c.code) << c.text << " -> " << FirstProblem(*line);
        if (c.problem != nullptr) {
            EXPECT_EQ(FirstProblem(*line), c.problem) << c.text;
        }
    } else if (c.valid) {
        EXPECT_EQ(line->GetErrorCount(), 0u) << c.text << " -> " << FirstProblem(*line);
    }
    return line;
}

template <class Line, std::size_t N>
void CheckAll(const LineCase (&cases)[N]) {
    for (const LineCase& c : cases)
        Check<Line>(c);
}

using Strings = std::vector<std::string>;

} // namespace testkit
