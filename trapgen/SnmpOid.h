#pragma once

#include "trapgen/SnmpValue.h"

#include <memory>
#include <string_view>

// OBJECT IDENTIFIER, made from dotted decimal text.
class CSnmpOid : public CSnmpValue {
public:
    // Null, with the reason in *error, for a malformed text (see ParseOidText).
    static std::unique_ptr<CSnmpOid> FromText(std::string_view text, std::string* error);

private:
    CSnmpOid() : CSnmpValue(kBerOid, "OID") {}
    std::string MakeText() const override;
};
