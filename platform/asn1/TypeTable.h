#pragma once

#include <cstdint>

// The type tables that the generator (platform/asn1/generator/asn1gen.py) writes at build time
// from the ITU-T modules, and the named handles (Field, Alt) of its per-module headers
// ("asn1gen/H225.h", "asn1gen/H245.h", ...). The decoder and the printer walk these tables; no
// code is generated per type.

namespace asn1 {

// A type: the module table's number in the high 16 bits, the type's index in the low 16.
using TypeRef = uint32_t;

// The runtime modules ("worlds" are set up with one): H.225.0 (with H.235 and the H.245 types it
// imports), H.245, H.460.9.
enum class ModuleId : uint8_t { H225 = 1, H245 = 2, H4609 = 3 };

enum class TypeKind : uint8_t {
    Null,
    Boolean,
    Integer,
    Enumerated,
    BitString,
    OctetString,
    CharString,      // known-multiplier 8-bit alphabets: IA5String, NumericString, PrintableString
    BmpString,       // 16-bit characters
    OctetCharString, // GeneralString, UTF8String: a length in octets and the octets
    ObjectId,
    Sequence,
    SequenceOf,
    Choice,
    OpenType, // TYPE-IDENTIFIER.&Type: an octet-string wrapper around one encoding
};

enum TypeFlags : uint16_t {
    kExtensible = 1 << 0,     // "..." in a SEQUENCE, CHOICE or ENUMERATED, or in an INTEGER range
    kHasLowerBound = 1 << 1,  // INTEGER lower bound
    kHasUpperBound = 1 << 2,  // INTEGER upper bound
    kSizeExtensible = 1 << 3, // SIZE (..., ...)
    kCanBeEmpty = 1 << 4,     // some value of the type encodes in zero bits
    kHasElement = 1 << 5,     // `element` names the SEQUENCE OF element or the open type's content
};

enum ItemFlags : uint8_t {
    kOptional = 1 << 0,   // OPTIONAL or DEFAULT component
    kIPv4Address = 1 << 1 // an OCTET STRING that the printer shows through the IPv4 print hook
};

// One component of a SEQUENCE, alternative of a CHOICE or item of an ENUMERATED. Root items
// come first (ENUMERATED roots sorted by value, as PER numbers them), then the known extension
// additions in the module's order.
struct ItemDesc {
    const char* name;
    TypeRef type;  // 0 for ENUMERATED items
    int64_t value; // ENUMERATED value
    uint8_t flags;
};

struct TypeDesc {
    const char* name; // ASN.1 name of a named type, nullptr for an inline one
    TypeKind kind;
    uint16_t flags;
    uint16_t rootCount; // SEQUENCE, CHOICE, ENUMERATED
    uint16_t extCount;  // known extension additions
    uint32_t firstItem; // index in the module's items
    int64_t lowerBound; // INTEGER value range
    int64_t upperBound;
    uint32_t sizeLower; // SIZE of strings and SEQUENCE OF; sizeUpper 0xFFFFFFFF when unbounded
    uint32_t sizeUpper;
    uint8_t charBits;     // bits per character of a CharString or BmpString
    const char* alphabet; // CharString characters sent by their index in this sorted alphabet
    uint16_t alphabetLength;
    uint16_t charLow; // smallest and largest character of the permitted alphabet
    uint16_t charHigh;
    TypeRef element;
};

struct ModuleTable {
    const char* name;
    const TypeDesc* types;
    uint32_t typeCount;
    const ItemDesc* items;
    uint32_t itemCount;
};

struct PduDesc {
    ModuleId module;
    int number;
    TypeRef type;
};

inline constexpr uint32_t kUnboundedSize = 0xFFFFFFFFu;

// A named component of a SEQUENCE type (index in ItemDesc order).
struct Field {
    TypeRef type;
    uint16_t index;
};

// A named alternative of a CHOICE type, numbered from 1 in ASN.1 order.
struct Alt {
    TypeRef type;
    uint16_t number;
};

// A value assignment of the form `name Type ::= alternative:number`.
struct ChoiceNumber {
    Alt alt;
    int64_t value;
};

// Table look-ups; an unknown reference gives nullptr.
const TypeDesc* FindType(TypeRef type);
const ItemDesc* FindItem(TypeRef type, uint32_t index);
const PduDesc* FindPdu(ModuleId module, int number);

} // namespace asn1
