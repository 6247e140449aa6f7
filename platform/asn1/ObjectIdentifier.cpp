#include "platform/asn1/ObjectIdentifier.h"

#include "platform/StrFormat.h"

namespace asn1 {

bool ObjectIdToText(const uint8_t* data, size_t size, std::string& text) {
    text.clear();
    if (!data || size == 0)
        return false;
    std::string out = "{ ";
    bool first = true;
    uint64_t arc = 0;
    bool inArc = false;
    for (size_t i = 0; i < size; ++i) {
        if (arc > (UINT64_MAX >> 7))
            return false;
        arc = (arc << 7) | (data[i] & 0x7F);
        inArc = true;
        if (data[i] & 0x80)
            continue;
        if (first) {
            // The first subidentifier packs the first two arcs as X * 40 + Y.
            uint64_t top = arc < 40 ? 0 : arc < 80 ? 1 : 2;
            StrAppendFormat(out, "%llu %llu ", static_cast<unsigned long long>(top),
                            static_cast<unsigned long long>(arc - top * 40));
            first = false;
        } else {
            StrAppendFormat(out, "%llu ", static_cast<unsigned long long>(arc));
        }
        arc = 0;
        inArc = false;
    }
    if (inArc)
        return false;
    out += "}";
    text = std::move(out);
    return true;
}

} // namespace asn1
