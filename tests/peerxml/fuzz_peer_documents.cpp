// Reads arbitrary peer documents and daemon settings: whatever the text, no crash, and every
// tree the reader builds writes a text that reads back to the same text.
#include "peerxml/DaemonSettings.h"
#include "peerxml/FabricElement.h"
#include "peerxml/PeerFabric.h"
#include "peerxml/PeerXmlElements.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CPeerFabric reader;
    if (reader.ParseDocument(text) && reader.GetRoot() != nullptr) {
        const std::string written = reader.GetRoot()->ToXml();
        CPeerFabric again;
        // The root's own text is a whole document of its own.
        if (!again.ParseDocument(written) || again.GetRoot() == nullptr) {
            std::fprintf(stderr, "unreadable text:\n%s\n", written.c_str());
            __builtin_trap();
        }
        if (const std::string rewritten = again.GetRoot()->ToXml(); rewritten != written) {
            std::fprintf(stderr, "first text:\n%s\nsecond text:\n%s\n", written.c_str(),
                         rewritten.c_str());
            __builtin_trap();
        }
    }
    reader.ParseElement(text);
    CSettings settings;
    settings.ParseDocument(text);
    return 0;
}
