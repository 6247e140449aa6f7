#pragma once

#include "trapgen/SnmpValue.h"

#include <memory>
#include <string_view>

// OCTET STRING, made from text ("String") or from hexadecimal digits ("OctetString").
class CSnmpString : public CSnmpValue {
public:
    // The text's bytes; the empty text is the empty string (04 00). Null and an error text
    // when the text is longer than 65535 bytes.
    static std::unique_ptr<CSnmpString> FromText(std::string_view text, std::string* error);
    // The bytes given in hexadecimal after the first "x" (see ParseHexText).
    static std::unique_ptr<CSnmpString> FromHexText(std::string_view text, std::string* error);

    bool IsHex() const { return m_hex; }

private:
    explicit CSnmpString(bool hex)
        : CSnmpValue(kBerOctetString, hex ? "OctetString" : "String"), m_hex(hex) {}
    std::string MakeText() const override;

    bool m_hex;
};
