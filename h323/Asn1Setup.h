#pragma once

#include <string>

namespace asn1 {
class Value;
class World;
} // namespace asn1

// The ASN.1 runtime worlds of the H.323 analyzers, process-wide, set up once by
// InitASN1Decoders and never released. The decode worlds belong to the IP thread; the print
// worlds serve the detail texts under the report-access mutex. The H.225.0 and RAS worlds
// share the H.225.0 module.
extern asn1::World H225DecodeWorld;
extern asn1::World H245DecodeWorld;
extern asn1::World RasDecodeWorld;
extern asn1::World H4609DecodeWorld;
extern asn1::World H225PrintWorld;
extern asn1::World RasPrintWorld;
extern asn1::World H245PrintWorld;
extern asn1::World H4609PrintWorld;

// Sets up the eight worlds: aligned PER, no constraint checks, the IPv4 print hook. 0 on
// success, else the first non-zero runtime result (start-up then logs "Unable to initialize
// ASN.1 Decoder" and ends).
int InitASN1Decoders();

// 1 when the encoded OBJECT IDENTIFIER (a decoded protocolIdentifier) reads, in value notation
// through `world`, as an H.225.0 identifier ("{ 0 0 8 2250 0 " and a version) or an H.245 one
// ("{ 0 0 8 245 0 "); 0 otherwise, also when it cannot be read.
int IsH225ProtocolIdentifier(const asn1::Value& protocolIdentifier, asn1::World& world);
int IsH245ProtocolIdentifier(const asn1::Value& protocolIdentifier, asn1::World& world);

// The H.225.0 version of a protocolIdentifier (4 for "{ 0 0 8 2250 0 4 }"), read through
// RasDecodeWorld; 0 when it cannot be read or is not an H.225.0 identifier.
int GetH225Version(const asn1::Value& protocolIdentifier);

// The value printer's hook for IPv4 addresses: prints the octets of `hexNotation`
// ("'C0A80101'H") in dotted form (192.168.1.1) through the world's formatted print.
void PrintIPv4Address(asn1::World& world, const char* hexNotation);
