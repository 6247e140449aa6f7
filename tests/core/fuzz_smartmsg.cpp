// Expands arbitrary templates: whatever the text, no crash, and expanding again gives the same
// text.
#include "core/SmartMsg.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    CDictionary values;
    values.SetAt("A", "x\r\ny");
    values.SetAt("B", "{.A.}");
    values.SetAt("", "empty key");
    CSmartMsg message;
    message.Add(&values);
    message.SetTemplate(text);
    const std::string& expanded = message.GetText();
    message.ClearText();
    if (message.GetText() != expanded)
        __builtin_trap();
    return 0;
}
