#pragma once

#include "trapgen/SnmpObject.h"

#include <string>
#include <vector>

// BER identifiers of the value kinds.
inline constexpr uint8_t kBerInteger = 0x02;
inline constexpr uint8_t kBerOctetString = 0x04;
inline constexpr uint8_t kBerNull = 0x05;
inline constexpr uint8_t kBerOid = 0x06;
inline constexpr uint8_t kBerSequence = 0x30;
inline constexpr uint8_t kBerIpAddress = 0x40;
inline constexpr uint8_t kBerCounter = 0x41;
inline constexpr uint8_t kBerGauge = 0x42;
inline constexpr uint8_t kBerTimeTicks = 0x43;

// One primitive value: an identifier byte and its content bytes, with a text form made on the
// first request. The content never exceeds kMaxValueContent: the readers that make values from
// texts refuse longer ones.
class CSnmpValue : public CSnmpObject {
public:
    uint8_t Tag() const { return m_tag; }
    // "String", "OctetString", "OID", "IpAddress", "Counter", "Gauge", "Integer", "TimeTick".
    const char* TypeName() const { return m_typeName; }
    const std::vector<uint8_t>& Content() const { return m_content; }

    size_t EncodedSize() const override;
    void Encode(uint8_t*& cursor) const override;
    // The whole encoding in a buffer of its own.
    std::vector<uint8_t> GetBytes() const;
    // The text form, kept after the first request.
    const std::string& GetText() const;

protected:
    CSnmpValue(uint8_t tag, const char* typeName) : m_tag(tag), m_typeName(typeName) {}
    virtual std::string MakeText() const = 0;
    void ForgetText() { m_textMade = false; }

    std::vector<uint8_t> m_content;

private:
    uint8_t m_tag;
    const char* m_typeName;
    mutable std::string m_text;
    mutable bool m_textMade = false;
};
