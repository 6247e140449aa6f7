#pragma once

#include <cstdlib>

namespace testkit {

// The program the end-to-end tests run: the one VANTORA_PROGRAM_UNDER_TEST names (the release
// check runs the tests against the release build's), else this build's (VANTORA_PROGRAM, which
// the suite defines).
inline const char* ProgramUnderTest() {
    const char* other = std::getenv("VANTORA_PROGRAM_UNDER_TEST");
    return other != nullptr && *other != '\0' ? other : VANTORA_PROGRAM;
}

} // namespace testkit
