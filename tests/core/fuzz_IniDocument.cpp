// Any bytes as an initialization file: reading and changing it must neither crash nor lose the
// written value, and writing the text out must be stable.

#include "core/IniDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    CIniDocument document(text);
    for (const std::string& section : document.SectionNames())
        document.Find(section, "LogFile");
    document.Find("Configuration", "LogLevel");

    std::string once = document.Text();
    CIniDocument reparsed(once);
    if (reparsed.Text() != once)
        abort();

    if (document.Set("Configuration", "LogLevel", "3")) {
        CIniDocument changed(document.Text());
        if (changed.Find("Configuration", "LogLevel") != "3")
            abort();
    }
    return 0;
}
