#pragma once

#include "trapgen/SnmpValue.h"

#include <memory>
#include <string_view>

// IpAddress: four bytes, made from dotted IPv4 text.
class CSnmpIpAddress : public CSnmpValue {
public:
    // Null, with the reason in *error, for a malformed text (see ParseIpAddressText).
    static std::unique_ptr<CSnmpIpAddress> FromText(std::string_view text, std::string* error);

private:
    CSnmpIpAddress() : CSnmpValue(kBerIpAddress, "IpAddress") {}
    std::string MakeText() const override;
};
