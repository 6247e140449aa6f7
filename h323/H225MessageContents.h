#pragma once

#include <memory>
#include <string>
#include <vector>

namespace asn1 {
class Value;
}
class CAPO;
class CH225_Information;
class CH323Call;
class CPacket;

// One decoded H.225.0 message whose call is known, as the call-signalling analyzer hands it on.
struct H225MessageContext {
    const asn1::Value& userInformation; // the H323-UserInformation
    const std::shared_ptr<CH323Call>& call;
    int direction; // 0 from the calling side, 1 from the answering side, 2 unknown
    CAPO& flow;
    const CPacket& packet;
    CH225_Information& record; // of the message's direction
    int callReference;         // 0..32767
};

// Stores what the message body says in its call: identifiers and the keys they give, aliases,
// addresses, product identifiers, release reasons and phase times; hands fastStart elements to
// the fastStart analysis and tunnelled H.245 to the H.245 analyzer. False when the body's
// alternative is not one of the thirteen known (the element walk then ends with an error).
bool HandleH225MessageContents(const H225MessageContext& context);

// The 32 upper-case hexadecimal digits of a conferenceID or callIdentifier guid; empty when its
// sixteen octets are all zero (or it has none).
std::string GuidText(const asn1::Value& octets);
// The 32 upper-case hexadecimal digits of the octets, zeros included.
std::string HexText(const asn1::Value& octets);
// "%d::%s" of a call reference and a GUID text: the conference and call-identifier keys.
std::string GuidKey(int callReference, const std::string& guidText);
// The texts of an alias list's dialedDigits and h323-ID elements, in order (an h323-ID cut to
// one byte per character).
void AliasTexts(const asn1::Value& aliases, std::vector<std::string>& texts);
