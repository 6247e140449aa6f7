#pragma once

#include <cstddef>
#include <cstdint>

// An element of an SNMP message that encodes itself. Sizes are known before anything is
// written, so a whole message goes into one buffer of exactly its size in one pass; Encode
// writes the element's complete encoding at the cursor and advances it.
class CSnmpObject {
public:
    virtual ~CSnmpObject() = default;

    virtual size_t EncodedSize() const = 0;
    virtual void Encode(uint8_t*& cursor) const = 0;
};
