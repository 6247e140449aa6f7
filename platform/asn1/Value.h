#pragma once

#include "platform/asn1/TypeTable.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace asn1 {

// One node of a decoded value. The decoder builds the tree in an arena; nodes are read-only
// views whose lifetime is that of the Decoded that holds them.
//
// - SEQUENCE: one slot per known component (root, then known extension additions); an absent
//   OPTIONAL component, or an extension addition that was not sent, is a node that is not
//   Present().
// - CHOICE: Alternative() numbers the chosen alternative from 1 in ASN.1 order, extension
//   alternatives after the root ones; Chosen() is its value. An alternative that this decoder
//   does not know keeps its number, and Chosen() is a raw node holding its encoding.
// - SEQUENCE OF: Count() and Element(i).
// - OCTET STRING, BIT STRING, OBJECT IDENTIFIER (contents octets as in BER): Bytes().
// - Character strings: Text() (8-bit) or Chars16() (BMPString).
//
// Every accessor is total: asking a node for something it is not gives an absent node, 0 or
// an empty view, never undefined behaviour.
class Value {
public:
    enum Flags : uint8_t {
        kPresent = 1 << 0,
        kRaw = 1 << 1, // an encoding this decoder does not know (unknown extension, open type)
    };

    static const Value& Absent();

    bool Present() const { return (m_flags & kPresent) != 0; }
    // A node whose type this decoder does not know: its encoding is in Bytes().
    bool IsRaw() const { return (m_flags & kRaw) != 0; }
    TypeRef Type() const { return m_type; }
    TypeKind Kind() const { return m_kind; }

    // SEQUENCE
    const Value& Get(Field field) const {
        if (m_kind != TypeKind::Sequence || m_type != field.type || field.index >= m_count ||
            !Present())
            return Absent();
        return m_items[field.index];
    }
    const Value& Component(uint32_t index) const {
        return (m_kind == TypeKind::Sequence && index < m_count) ? m_items[index] : Absent();
    }
    uint32_t ComponentCount() const { return m_kind == TypeKind::Sequence ? m_count : 0; }

    // CHOICE
    uint32_t Alternative() const { return m_kind == TypeKind::Choice ? m_count : 0; }
    bool Is(Alt alt) const {
        return m_kind == TypeKind::Choice && m_type == alt.type && m_count == alt.number;
    }
    const Value& Get(Alt alt) const { return Is(alt) ? *m_items : Absent(); }
    const Value& Chosen() const { return m_kind == TypeKind::Choice ? *m_items : Absent(); }

    // SEQUENCE OF
    uint32_t Count() const { return m_kind == TypeKind::SequenceOf ? m_count : 0; }
    const Value& Element(uint32_t index) const {
        return (m_kind == TypeKind::SequenceOf && index < m_count) ? m_items[index] : Absent();
    }
    std::span<const Value> Elements() const {
        return m_kind == TypeKind::SequenceOf ? std::span<const Value>(m_items, m_count)
                                              : std::span<const Value>();
    }

    // INTEGER, ENUMERATED (the item's value), BOOLEAN
    int64_t Int() const { return IsNumber() ? m_int : 0; }
    bool Bool() const { return m_kind == TypeKind::Boolean && m_int != 0; }

    // OCTET STRING, BIT STRING (whole octets, last one padded with zeros), OBJECT IDENTIFIER,
    // 8-bit character strings, raw encodings.
    std::span<const uint8_t> Bytes() const {
        return HasBytes() ? std::span<const uint8_t>(m_bytes, ByteCount())
                          : std::span<const uint8_t>();
    }
    uint32_t BitLength() const { return m_kind == TypeKind::BitString ? m_count : 0; }
    std::string_view Text() const {
        return (m_kind == TypeKind::CharString || m_kind == TypeKind::OctetCharString) && !IsRaw()
                   ? std::string_view(reinterpret_cast<const char*>(m_bytes), m_count)
                   : std::string_view();
    }
    std::span<const char16_t> Chars16() const {
        return m_kind == TypeKind::BmpString ? std::span<const char16_t>(m_chars, m_count)
                                             : std::span<const char16_t>();
    }
    // A character string with every character cut to its low byte (BMPString) or as it stands.
    std::string NarrowText() const;

private:
    friend class PerDecoder;

    TypeRef m_type = 0;
    uint8_t m_flags = 0;
    TypeKind m_kind = TypeKind::Null;
    uint32_t m_count = 0;
    union {
        int64_t m_int = 0;
        const uint8_t* m_bytes;
        const Value* m_items;
        const char16_t* m_chars;
    };

    bool IsNumber() const {
        return !IsRaw() && (m_kind == TypeKind::Integer || m_kind == TypeKind::Enumerated ||
                            m_kind == TypeKind::Boolean);
    }
    bool HasBytes() const {
        switch (m_kind) {
        case TypeKind::OctetString:
        case TypeKind::BitString:
        case TypeKind::ObjectId:
        case TypeKind::CharString:
        case TypeKind::OctetCharString:
            return true;
        default:
            return IsRaw();
        }
    }
    size_t ByteCount() const {
        return m_kind == TypeKind::BitString && !IsRaw() ? (m_count + 7) / 8 : m_count;
    }
};

} // namespace asn1
