#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testkit {

// The pieces of `text` between the separators, empty ones included: "a\t\tb" gives three.
std::vector<std::string> Split(std::string_view text, std::string_view separator);

// The lines of a text without their line ends (LF or CR LF); a last line end makes no empty line.
std::vector<std::string> Lines(std::string_view text);

} // namespace testkit
