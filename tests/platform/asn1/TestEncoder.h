#pragma once

// A small aligned-PER encoder for tests, driven by the same type tables as the decoder. Values
// are built by name; mandatory components left out are encoded with a default value (the
// lower bound, FALSE, the first alternative, no elements), so a test names only what it
// checks. It can also add extension additions and alternatives that the tables do not know.

#include "platform/asn1/TypeTable.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace asn1test {

struct TV {
    std::map<std::string, TV> fields; // SEQUENCE components; a CHOICE's one chosen alternative
    std::vector<TV> elements;         // SEQUENCE OF
    int64_t number = 0;               // INTEGER, ENUMERATED value, BOOLEAN
    std::vector<uint8_t> bytes;       // OCTET STRING, BIT STRING, OID contents, 8-bit strings
    std::u16string wide;              // BMPString
    uint32_t bitLength = 0;           // BIT STRING
    // SEQUENCE: extension additions of later versions, encoded after the known ones.
    std::vector<std::vector<uint8_t>> unknownAdditions;
    // CHOICE: an alternative of a later version (its extension index) and its encoding.
    int unknownAlternative = -1;
    std::vector<uint8_t> unknownEncoding;

    TV() = default;
    TV(int64_t n) : number(n) {}
    static TV Text(const std::string& s) {
        TV v;
        v.bytes.assign(s.begin(), s.end());
        return v;
    }
    static TV Octets(std::vector<uint8_t> b) {
        TV v;
        v.bytes = std::move(b);
        return v;
    }
    static TV Wide(const std::u16string& s) {
        TV v;
        v.wide = s;
        return v;
    }
    TV& Set(const std::string& name, TV value) {
        fields[name] = std::move(value);
        return *this;
    }
};

inline TV Choose(const std::string& name, TV value = TV()) {
    TV v;
    v.fields[name] = std::move(value);
    return v;
}

class BitWriter {
public:
    void Bits(uint64_t value, unsigned count) {
        for (unsigned i = count; i-- > 0;)
            Bit((value >> i) & 1);
    }
    void Bit(bool b) {
        if (m_bits % 8 == 0)
            m_out.push_back(0);
        if (b)
            m_out.back() |= static_cast<uint8_t>(0x80 >> (m_bits % 8));
        ++m_bits;
    }
    void Align() {
        while (m_bits % 8)
            Bit(false);
    }
    void Octets(const std::vector<uint8_t>& data) {
        for (uint8_t b : data)
            Bits(b, 8);
    }
    size_t BitCount() const { return m_bits; }
    // The complete encoding: at least one octet (X.691 10.1.3).
    std::vector<uint8_t> Bytes() const { return m_out.empty() ? std::vector<uint8_t>{0} : m_out; }

private:
    std::vector<uint8_t> m_out;
    size_t m_bits = 0;
};

class TestEncoder {
public:
    static std::vector<uint8_t> Encode(asn1::TypeRef type, const TV& value) {
        BitWriter out;
        TestEncoder().Value(out, type, value);
        return out.Bytes();
    }

    static unsigned BitsFor(uint64_t largest) {
        unsigned bits = 0;
        while (bits < 64 && (largest >> bits) != 0)
            ++bits;
        return bits;
    }

    static void ConstrainedWhole(BitWriter& out, uint64_t value, uint64_t range) {
        if (range == 1)
            return;
        if (range <= 255) {
            out.Bits(value, BitsFor(range - 1));
        } else if (range == 256) {
            out.Align();
            out.Bits(value, 8);
        } else if (range <= 65536) {
            out.Align();
            out.Bits(value, 16);
        } else {
            unsigned octets = 1;
            while (octets < 8 && ((range - 1) >> (8 * octets)) != 0)
                ++octets;
            unsigned length = 1;
            while (length < 8 && (value >> (8 * length)) != 0)
                ++length;
            out.Bits(length - 1, BitsFor(octets - 1));
            out.Align();
            out.Bits(value, 8 * length);
        }
    }

    // An unconstrained length below 16K.
    static void Length(BitWriter& out, uint64_t n) {
        out.Align();
        if (n < 128) {
            out.Bits(n, 8);
        } else if (n < 16384) {
            out.Bits(0x8000 | n, 16);
        } else {
            throw std::invalid_argument("use fragments for 16K and more");
        }
    }

    static void NormallySmall(BitWriter& out, uint64_t n) {
        if (n < 64) {
            out.Bit(false);
            out.Bits(n, 6);
        } else {
            out.Bit(true);
            Length(out, 1);
            out.Bits(n, 8);
        }
    }

    static void OpenType(BitWriter& out, const std::vector<uint8_t>& encoding) {
        size_t done = 0;
        while (encoding.size() - done >= 16384) {
            size_t m = std::min<size_t>((encoding.size() - done) / 16384, 4);
            out.Align();
            out.Bits(0xC0 | m, 8);
            for (size_t i = done; i < done + m * 16384; ++i)
                out.Bits(encoding[i], 8);
            done += m * 16384;
        }
        Length(out, encoding.size() - done);
        for (size_t i = done; i < encoding.size(); ++i)
            out.Bits(encoding[i], 8);
    }

private:
    static const asn1::TypeDesc& Desc(asn1::TypeRef type) {
        const asn1::TypeDesc* desc = asn1::FindType(type);
        if (!desc)
            throw std::invalid_argument("unknown type");
        return *desc;
    }

    // Lengths of strings and SEQUENCE OF; units of 16K go out as fragments.
    template <typename Emit>
    void SizedList(BitWriter& out, const asn1::TypeDesc& desc, uint64_t count, bool alignBody,
                   Emit emit) {
        bool bounded = desc.sizeUpper != asn1::kUnboundedSize && desc.sizeUpper < 65536;
        if (desc.flags & asn1::kSizeExtensible)
            out.Bit(bounded && (count < desc.sizeLower || count > desc.sizeUpper));
        if (bounded && count >= desc.sizeLower && count <= desc.sizeUpper) {
            if (desc.sizeLower != desc.sizeUpper)
                ConstrainedWhole(out, count - desc.sizeLower, desc.sizeUpper - desc.sizeLower + 1);
            if (count && alignBody)
                out.Align();
            emit(0, count);
            return;
        }
        uint64_t done = 0;
        while (count - done >= 16384) {
            uint64_t m = std::min<uint64_t>((count - done) / 16384, 4);
            out.Align();
            out.Bits(0xC0 | m, 8);
            emit(done, m * 16384);
            done += m * 16384;
        }
        Length(out, count - done);
        emit(done, count - done);
    }

    // A value left out gets the smallest its size constraint allows.
    static TV Defaulted(const asn1::TypeDesc& desc, const TV& v) {
        using asn1::TypeKind;
        uint32_t n = desc.sizeLower;
        if (n == 0 || n > 4096)
            return v;
        TV d = v;
        switch (desc.kind) {
        case TypeKind::OctetString:
            if (d.bytes.empty())
                d.bytes.assign(n, 0);
            break;
        case TypeKind::BitString:
            if (d.bitLength == 0) {
                d.bitLength = n;
                d.bytes.assign((n + 7) / 8, 0);
            }
            break;
        case TypeKind::CharString:
            if (d.bytes.empty())
                d.bytes.assign(n, desc.alphabet ? uint8_t(desc.alphabet[0]) : uint8_t('0'));
            break;
        case TypeKind::BmpString:
            if (d.wide.empty())
                d.wide.assign(n, u'A');
            break;
        case TypeKind::SequenceOf:
            if (d.elements.empty())
                d.elements.resize(n);
            break;
        default:
            break;
        }
        return d;
    }

    void Value(BitWriter& out, asn1::TypeRef type, const TV& given) {
        const asn1::TypeDesc& desc = Desc(type);
        const TV v = Defaulted(desc, given);
        using asn1::TypeKind;
        switch (desc.kind) {
        case TypeKind::Null:
            return;
        case TypeKind::Boolean:
            out.Bit(v.number != 0);
            return;
        case TypeKind::Integer:
            Integer(out, desc, v.number);
            return;
        case TypeKind::Enumerated: {
            for (uint32_t i = 0; i < uint32_t(desc.rootCount) + desc.extCount; ++i) {
                if (asn1::FindItem(type, i)->value != v.number)
                    continue;
                bool ext = i >= desc.rootCount;
                if (desc.flags & asn1::kExtensible)
                    out.Bit(ext);
                if (ext)
                    NormallySmall(out, i - desc.rootCount);
                else
                    ConstrainedWhole(out, i, desc.rootCount);
                return;
            }
            throw std::invalid_argument("no such ENUMERATED value");
        }
        case TypeKind::BitString: {
            uint64_t bits = v.bitLength;
            bool fixed = desc.sizeLower == desc.sizeUpper;
            SizedList(out, desc, bits, !fixed || bits > 16, [&](uint64_t from, uint64_t n) {
                for (uint64_t i = from; i < from + n; ++i)
                    out.Bit((v.bytes[i / 8] >> (7 - i % 8)) & 1);
            });
            return;
        }
        case TypeKind::OctetString: {
            bool fixed = desc.sizeLower == desc.sizeUpper;
            SizedList(out, desc, v.bytes.size(), !fixed || v.bytes.size() > 2,
                      [&](uint64_t from, uint64_t n) {
                          for (uint64_t i = from; i < from + n; ++i)
                              out.Bits(v.bytes[i], 8);
                      });
            return;
        }
        case TypeKind::CharString:
        case TypeKind::BmpString: {
            bool wide = desc.kind == TypeKind::BmpString;
            uint64_t count = wide ? v.wide.size() : v.bytes.size();
            bool fixed = desc.sizeLower == desc.sizeUpper;
            uint64_t largest = fixed ? count : desc.sizeUpper;
            bool aligned = desc.sizeUpper == asn1::kUnboundedSize || largest * desc.charBits > 16;
            SizedList(out, desc, count, aligned, [&](uint64_t from, uint64_t n) {
                for (uint64_t i = from; i < from + n; ++i) {
                    uint64_t code = wide ? v.wide[i] : v.bytes[i];
                    if (desc.alphabet) {
                        std::string alphabet(desc.alphabet, desc.alphabetLength);
                        code = alphabet.find(static_cast<char>(code));
                    }
                    out.Bits(code, desc.charBits);
                }
            });
            return;
        }
        case TypeKind::OctetCharString:
        case TypeKind::ObjectId:
            Length(out, v.bytes.size());
            out.Octets(v.bytes);
            return;
        case TypeKind::Sequence:
            Sequence(out, type, desc, v);
            return;
        case TypeKind::SequenceOf:
            SizedList(out, desc, v.elements.size(), false, [&](uint64_t from, uint64_t n) {
                for (uint64_t i = from; i < from + n; ++i)
                    Value(out, desc.element, v.elements[i]);
            });
            return;
        case TypeKind::Choice:
            Choice(out, type, desc, v);
            return;
        case TypeKind::OpenType:
            if (desc.flags & asn1::kHasElement)
                OpenType(out, Encode(desc.element, v));
            else
                OpenType(out, v.bytes);
            return;
        }
    }

    void Integer(BitWriter& out, const asn1::TypeDesc& desc, int64_t n) {
        bool lower = desc.flags & asn1::kHasLowerBound;
        bool upper = desc.flags & asn1::kHasUpperBound;
        bool inRoot = (!lower || n >= desc.lowerBound) && (!upper || n <= desc.upperBound);
        if (!inRoot && !(desc.flags & asn1::kExtensible) && lower) {
            n = desc.lowerBound; // a default below the range
            inRoot = true;
        }
        if (desc.flags & asn1::kExtensible)
            out.Bit(!inRoot);
        if (inRoot && lower && upper) {
            ConstrainedWhole(out, uint64_t(n - desc.lowerBound),
                             uint64_t(desc.upperBound - desc.lowerBound) + 1);
            return;
        }
        if (inRoot && lower) {
            uint64_t offset = uint64_t(n - desc.lowerBound);
            unsigned length = 1;
            while (length < 8 && (offset >> (8 * length)) != 0)
                ++length;
            Length(out, length);
            out.Bits(offset, 8 * length);
            return;
        }
        unsigned length = 1;
        while (length < 8 &&
               !(n >= -(int64_t(1) << (8 * length - 1)) && n < (int64_t(1) << (8 * length - 1))))
            ++length;
        Length(out, length);
        out.Bits(uint64_t(n), 8 * length);
    }

    void Sequence(BitWriter& out, asn1::TypeRef type, const asn1::TypeDesc& desc, const TV& v) {
        std::vector<bool> present(desc.rootCount + desc.extCount);
        for (uint32_t i = 0; i < present.size(); ++i)
            present[i] = v.fields.count(asn1::FindItem(type, i)->name) != 0;
        bool extended = !v.unknownAdditions.empty();
        for (uint32_t i = desc.rootCount; i < present.size(); ++i)
            extended = extended || present[i];
        if (desc.flags & asn1::kExtensible)
            out.Bit(extended);
        for (uint32_t i = 0; i < desc.rootCount; ++i)
            if (asn1::FindItem(type, i)->flags & asn1::kOptional)
                out.Bit(present[i]);
        for (uint32_t i = 0; i < desc.rootCount; ++i) {
            const asn1::ItemDesc* item = asn1::FindItem(type, i);
            if (present[i])
                Value(out, item->type, v.fields.at(item->name));
            else if (!(item->flags & asn1::kOptional))
                Value(out, item->type, TV());
        }
        if (!extended)
            return;
        uint64_t count = desc.extCount + v.unknownAdditions.size();
        if (v.unknownAdditions.empty())
            while (count > 0 && !present[desc.rootCount + count - 1])
                --count;
        out.Bit(false);
        out.Bits(count - 1, 6);
        for (uint64_t j = 0; j < count; ++j)
            out.Bit(j >= desc.extCount || present[desc.rootCount + j]);
        for (uint64_t j = 0; j < count; ++j) {
            if (j >= desc.extCount) {
                OpenType(out, v.unknownAdditions[j - desc.extCount]);
            } else if (present[desc.rootCount + j]) {
                const asn1::ItemDesc* item = asn1::FindItem(type, desc.rootCount + j);
                OpenType(out, Encode(item->type, v.fields.at(item->name)));
            }
        }
    }

    void Choice(BitWriter& out, asn1::TypeRef type, const asn1::TypeDesc& desc, const TV& v) {
        if (v.unknownAlternative >= 0) {
            out.Bit(true);
            NormallySmall(out, desc.extCount + v.unknownAlternative);
            OpenType(out, v.unknownEncoding);
            return;
        }
        uint32_t index = 0;
        const TV* chosen = nullptr;
        static const TV empty;
        if (v.fields.empty()) {
            chosen = &empty;
        } else {
            for (; index < uint32_t(desc.rootCount) + desc.extCount; ++index)
                if (asn1::FindItem(type, index)->name == v.fields.begin()->first)
                    break;
            if (index == uint32_t(desc.rootCount) + desc.extCount)
                throw std::invalid_argument("no such alternative: " + v.fields.begin()->first);
            chosen = &v.fields.begin()->second;
        }
        const asn1::ItemDesc* item = asn1::FindItem(type, index);
        bool ext = index >= desc.rootCount;
        if (desc.flags & asn1::kExtensible)
            out.Bit(ext);
        if (!ext) {
            ConstrainedWhole(out, index, desc.rootCount);
            Value(out, item->type, *chosen);
            return;
        }
        NormallySmall(out, index - desc.rootCount);
        OpenType(out, Encode(item->type, *chosen));
    }
};

} // namespace asn1test
