#pragma once

#include <cstdint>
#include <string_view>

// A number typed into a settings page, read as the pages read them: the decimal digits at the
// start of the text (after blanks and a sign), 0 when there are none, and a value too large
// for its type held at the type's bound, so that a long row of digits is refused by a range
// check instead of wrapping into one that passes.
int ReadSettingsNumber(std::string_view text);
int64_t ReadSettingsNumber64(std::string_view text);
