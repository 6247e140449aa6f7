#include "h323/Asn1Setup.h"

#include "platform/asn1/Errors.h"
#include "platform/asn1/Value.h"
#include "platform/asn1/World.h"

#include <cstring>

asn1::World H225DecodeWorld;
asn1::World H245DecodeWorld;
asn1::World RasDecodeWorld;
asn1::World H4609DecodeWorld;
asn1::World H225PrintWorld;
asn1::World RasPrintWorld;
asn1::World H245PrintWorld;
asn1::World H4609PrintWorld;

namespace {

constexpr const char kH225Prefix[] = "{ 0 0 8 2250 0 ";
constexpr const char kH245Prefix[] = "{ 0 0 8 245 0 ";
constexpr uint32_t kDecodingFlags = asn1::kNoConstraintChecks | asn1::kNoSignalTrapping;

int SetUpDecodeWorld(asn1::World& world, asn1::ModuleId module) {
    if (int result = world.Init(module))
        return result;
    if (int result = world.SetEncodingRules(asn1::EncodingRules::AlignedPer))
        return result;
    if (int result = world.SetDecodingFlags(kDecodingFlags))
        return result;
    world.SetIPv4PrintHook(PrintIPv4Address);
    return 0;
}

bool OidText(const asn1::Value& oid, asn1::World& world, std::string& text) {
    auto bytes = oid.Bytes();
    if (oid.Kind() != asn1::TypeKind::ObjectId || !oid.Present())
        return false;
    return world.EncodedOidToText(bytes.data(), bytes.size(), text) == 0 && !text.empty();
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

} // namespace

int InitASN1Decoders() {
    using asn1::ModuleId;
    if (int result = SetUpDecodeWorld(H225DecodeWorld, ModuleId::H225))
        return result;
    if (int result = SetUpDecodeWorld(H245DecodeWorld, ModuleId::H245))
        return result;
    if (int result = SetUpDecodeWorld(RasDecodeWorld, ModuleId::H225))
        return result;
    if (int result = SetUpDecodeWorld(H4609DecodeWorld, ModuleId::H4609))
        return result;
    if (int result = H225DecodeWorld.Duplicate(H225PrintWorld))
        return result;
    if (int result = RasDecodeWorld.Duplicate(RasPrintWorld))
        return result;
    if (int result = H245DecodeWorld.Duplicate(H245PrintWorld))
        return result;
    return H4609DecodeWorld.Duplicate(H4609PrintWorld);
}

int IsH225ProtocolIdentifier(const asn1::Value& protocolIdentifier, asn1::World& world) {
    std::string text;
    if (!OidText(protocolIdentifier, world, text))
        return 0;
    return StartsWith(text, kH225Prefix) || StartsWith(text, kH245Prefix) ? 1 : 0;
}

int IsH245ProtocolIdentifier(const asn1::Value& protocolIdentifier, asn1::World& world) {
    return IsH225ProtocolIdentifier(protocolIdentifier, world);
}

int GetH225Version(const asn1::Value& protocolIdentifier) {
    std::string text;
    if (!OidText(protocolIdentifier, RasDecodeWorld, text))
        return 0;
    // The version is the arc after the prefix; only an H.225.0 identifier has one to read, and
    // nothing beyond the text is looked at.
    if (!StartsWith(text, kH225Prefix))
        return 0;
    int version = 0;
    for (size_t i = sizeof(kH225Prefix) - 1; i < text.size() && text[i] >= '0' && text[i] <= '9';
         ++i) {
        if (version > 100000)
            return 0;
        version = version * 10 + (text[i] - '0');
    }
    return version;
}

void PrintIPv4Address(asn1::World& world, const char* hexNotation) {
    if (!hexNotation || !hexNotation[0])
        return;
    // Skip the opening quote; the rest is the digits, a quote and "H".
    const char* digits = hexNotation + 1;
    size_t rest = std::strlen(digits);
    size_t octets = rest >= 2 ? (rest - 2) / 2 : 0;
    for (size_t i = 0; i < octets; ++i) {
        int octet = HexDigit(digits[2 * i]) * 16 + HexDigit(digits[2 * i + 1]);
        world.Print("%s%d", i == 0 ? "" : ".", octet);
    }
}
