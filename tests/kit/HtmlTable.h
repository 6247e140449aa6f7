#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testkit {

// The table of an HTML report as Python's HTML parser reads it (tests/kit/html_table.py): one
// entry per row, the cells' texts with their whitespace runs made one blank. False when python3
// is missing, or the page is not a well-formed table; *problem then says why.
bool ReadHtmlTable(const std::filesystem::path& file, std::vector<std::vector<std::string>>& rows,
                   std::string* problem);

} // namespace testkit
