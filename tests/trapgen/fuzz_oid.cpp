// Texts that clients hand to the trap generator: object identifiers, IPv4 addresses and
// hexadecimal octet strings. Whatever the text, it is refused with a reason or encoded into a
// message whose every length is exact, and an accepted identifier reads back to the same bytes.

#include "trapgen/Ber.h"
#include "trapgen/SnmpIpAddress.h"
#include "trapgen/SnmpMessage.h"
#include "trapgen/SnmpOid.h"
#include "trapgen/SnmpString.h"

#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;

    auto oid = CSnmpOid::FromText(text, &error);
    Check(oid || !error.empty());
    if (oid) {
        Check(oid->Content().size() <= kMaxOidArcs * 5);
        auto again = CSnmpOid::FromText(oid->GetText(), nullptr);
        Check(again && again->Content() == oid->Content());
    }

    error.clear();
    auto address = CSnmpIpAddress::FromText(text, &error);
    Check(address || !error.empty());
    Check(!address || address->Content().size() == 4);

    auto hex = CSnmpString::FromHexText(text, nullptr);
    auto plain = CSnmpString::FromText(text, nullptr);

    CSnmpMessage message(kPduTrapV1, 0);
    message.SetEnterprise(text, nullptr);
    message.SetAgentAddress(text, nullptr);
    message.SetCommunity(text, nullptr);
    if (oid)
        message.AddVarbind(
            std::make_unique<CSnmpVarbind>(CSnmpOid::FromText(text, nullptr), std::move(hex)));
    message.AddVarbind(
        std::make_unique<CSnmpVarbind>(CSnmpOid::FromText("1.3.6.1", nullptr), std::move(plain)));
    auto bytes = message.EncodeToBytes();
    Check(bytes.size() == message.EncodedSize());

    CSnmpMessage notification(kPduTrapV2, 1);
    notification.AddV2TrapVarbinds(0, text, 6, 1, nullptr);
    Check(notification.EncodeToBytes().size() == notification.EncodedSize());
    return 0;
}
