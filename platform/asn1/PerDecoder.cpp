#include "platform/asn1/PerDecoder.h"

#include "platform/StrFormat.h"
#include "platform/asn1/Arena.h"
#include "platform/asn1/Errors.h"
#include "platform/asn1/Value.h"

#include <cstring>
#include <memory>

namespace asn1 {

namespace {

constexpr uint64_t kFragmentUnit = 16 * 1024;
constexpr uint32_t kLargestConstrainedLength =
    65536; // SIZE upper bounds from here on are "unbounded"
constexpr size_t kMaxOptionalComponents = 1024;

// Bits needed for the numbers 0..largest.
unsigned BitsFor(uint64_t largest) {
    unsigned bits = 0;
    while (bits < 64 && (largest >> bits) != 0)
        ++bits;
    return bits;
}

unsigned OctetsFor(uint64_t largest) {
    unsigned octets = 1;
    while (octets < 8 && (largest >> (8 * octets)) != 0)
        ++octets;
    return octets;
}

const char* KindName(TypeKind kind) {
    switch (kind) {
    case TypeKind::Null:
        return "NULL";
    case TypeKind::Boolean:
        return "BOOLEAN";
    case TypeKind::Integer:
        return "INTEGER";
    case TypeKind::Enumerated:
        return "ENUMERATED";
    case TypeKind::BitString:
        return "BIT STRING";
    case TypeKind::OctetString:
        return "OCTET STRING";
    case TypeKind::CharString:
    case TypeKind::BmpString:
    case TypeKind::OctetCharString:
        return "character string";
    case TypeKind::ObjectId:
        return "OBJECT IDENTIFIER";
    case TypeKind::Sequence:
        return "SEQUENCE";
    case TypeKind::SequenceOf:
        return "SEQUENCE OF";
    case TypeKind::Choice:
        return "CHOICE";
    case TypeKind::OpenType:
        return "open type";
    }
    return "value";
}

} // namespace

template <typename T>
T* PerDecoder::Allocate(size_t count) {
    T* items = m_arena.AllocateArray<T>(count ? count : 1);
    if (!items) {
        Fail(kTooLarge, "The decoded value needs more memory than its budget");
        return nullptr;
    }
    std::uninitialized_default_construct_n(items, count ? count : 1);
    return items;
}

template <typename T>
T* PerDecoder::Grow(T* old, size_t kept, size_t count) {
    T* grown = Allocate<T>(count);
    if (grown && kept)
        std::copy(old, old + kept, grown);
    return grown;
}

template <typename Piece>
bool PerDecoder::ForEachPiece(BitReader& in, uint64_t length, bool more, uint64_t& total,
                              Piece piece) {
    total = 0;
    for (;;) {
        if (!piece(length, total))
            return false;
        total += length;
        if (total > UINT32_MAX)
            return Fail(kTooLarge, "A list or string is too long");
        if (!more)
            return true;
        if (!ReadUnconstrainedLength(in, length, more))
            return false;
    }
}

void PerDecoder::ClearError() {
    m_code = 0;
    m_error.clear();
    m_located = false;
}

bool PerDecoder::DecodeWrapped(const uint8_t* data, size_t size, TypeRef type, Value& out,
                               int depth) {
    BitReader inner(data, size);
    if (DecodeValue(inner, type, out, depth + 1))
        return true;
    if (m_code == kTruncated) {
        ClearError();
        Fail(kBadExtension, "An extension does not fit its length");
    }
    return false;
}

bool PerDecoder::Fail(int code, const char* what) {
    if (m_code == 0) {
        m_code = code;
        if (!m_quiet)
            m_error = StrFormat("ASN%03d: %s", code, what);
    }
    return false;
}

int PerDecoder::Decode(TypeRef type, const uint8_t* data, size_t size, const Value*& root,
                       size_t& bitsUsed) {
    ClearError();
    root = nullptr;
    bitsUsed = 0;
    BitReader in(data, size);
    Value* value = Allocate<Value>(1);
    if (!value)
        return m_code;
    if (!DecodeValue(in, type, *value, 0)) {
        if (m_code == 0)
            Fail(kTruncated, "The encoding ends before the value");
        return m_code;
    }
    root = value;
    bitsUsed = in.BitPosition();
    return kOk;
}

bool PerDecoder::DecodeValue(BitReader& in, TypeRef type, Value& out, int depth) {
    if (depth > kMaxDepth)
        return Fail(kTooDeep, "The value is nested too deeply");
    const TypeDesc* desc = FindType(type);
    if (!desc)
        return Fail(kBadArgument, "Unknown type in the decoder's tables");
    out.m_type = type;
    out.m_kind = desc->kind;
    out.m_flags = Value::kPresent;
    bool ok = false;
    switch (desc->kind) {
    case TypeKind::Null:
        ok = true;
        break;
    case TypeKind::Boolean:
        out.m_int = in.ReadBit() ? 1 : 0;
        ok = !in.Failed() || Fail(kTruncated, "The encoding ends inside a BOOLEAN");
        break;
    case TypeKind::Integer:
        ok = DecodeInteger(in, *desc, out);
        break;
    case TypeKind::Enumerated:
        ok = DecodeEnumerated(in, *desc, out);
        break;
    case TypeKind::BitString:
        ok = DecodeBitString(in, *desc, out);
        break;
    case TypeKind::OctetString:
        ok = DecodeOctetString(in, *desc, out);
        break;
    case TypeKind::CharString:
    case TypeKind::BmpString:
        ok = DecodeCharString(in, *desc, out);
        break;
    case TypeKind::OctetCharString:
    case TypeKind::ObjectId:
        ok = DecodeOctetChars(in, out);
        break;
    case TypeKind::Sequence:
        ok = DecodeSequence(in, type, *desc, out, depth);
        break;
    case TypeKind::SequenceOf:
        ok = DecodeSequenceOf(in, *desc, out, depth);
        break;
    case TypeKind::Choice:
        ok = DecodeChoice(in, type, *desc, out, depth);
        break;
    case TypeKind::OpenType:
        ok = DecodeOpenType(in, *desc, out, depth);
        break;
    }
    if (!ok) {
        if (m_code == 0)
            Fail(kTruncated, "The encoding ends before the value");
        if (!m_located && !m_quiet) {
            m_located = true;
            m_error += " in ";
            m_error += desc->name ? desc->name : KindName(desc->kind);
        }
    }
    return ok;
}

// X.691 10.5.7: a constrained whole number of the ALIGNED variant, 0..range-1.
bool PerDecoder::ReadConstrainedWhole(BitReader& in, uint64_t range, uint64_t& value) {
    value = 0;
    if (range == 1)
        return true;
    if (range != 0 && range <= 255) {
        value = in.ReadBits(BitsFor(range - 1));
    } else if (range == 256) {
        in.Align();
        value = in.ReadBits(8);
    } else if (range != 0 && range <= 65536) {
        in.Align();
        value = in.ReadBits(16);
    } else {
        unsigned octets = OctetsFor(range - 1);
        unsigned length = 1 + static_cast<unsigned>(in.ReadBits(BitsFor(octets - 1)));
        in.Align();
        value = in.ReadBits(8 * length);
    }
    return !in.Failed() || Fail(kTruncated, "The encoding ends inside a constrained number");
}

// X.691 10.6: a normally small non-negative whole number.
bool PerDecoder::ReadNormallySmall(BitReader& in, uint64_t& value) {
    if (!in.ReadBit()) {
        value = in.ReadBits(6);
        return !in.Failed() || Fail(kTruncated, "The encoding ends inside a small number");
    }
    uint64_t length = 0;
    bool more = false;
    if (!ReadUnconstrainedLength(in, length, more))
        return false;
    if (more || length == 0 || length > 8)
        return Fail(kBadLength, "A small number has an impossible length");
    value = in.ReadBits(static_cast<unsigned>(8 * length));
    return !in.Failed() || Fail(kTruncated, "The encoding ends inside a small number");
}

// X.691 10.9.3.5 to 10.9.3.8: an octet-aligned length, 16K fragments announced by 11xxxxxx.
bool PerDecoder::ReadUnconstrainedLength(BitReader& in, uint64_t& length, bool& more) {
    more = false;
    in.Align();
    uint64_t first = in.ReadBits(8);
    if (in.Failed())
        return Fail(kTruncated, "The encoding ends inside a length");
    if ((first & 0x80) == 0) {
        length = first;
        return true;
    }
    if ((first & 0xC0) == 0x80) {
        length = ((first & 0x3F) << 8) | in.ReadBits(8);
        return !in.Failed() || Fail(kTruncated, "The encoding ends inside a length");
    }
    uint64_t fragments = first & 0x3F;
    if (fragments < 1 || fragments > 4)
        return Fail(kBadLength, "A fragmented length has an impossible fragment count");
    length = fragments * kFragmentUnit;
    more = true;
    return true;
}

bool PerDecoder::ReadSizedLength(BitReader& in, uint32_t lower, uint32_t upper, bool extensible,
                                 uint64_t& length, bool& more, bool& fixed) {
    more = false;
    fixed = false;
    if (extensible && in.ReadBit())
        return ReadUnconstrainedLength(in, length, more);
    if (in.Failed())
        return Fail(kTruncated, "The encoding ends inside a length");
    if (upper != kUnboundedSize && upper < kLargestConstrainedLength && lower <= upper) {
        if (lower == upper) {
            length = lower;
            fixed = true;
            return true;
        }
        uint64_t offset = 0;
        if (!ReadConstrainedWhole(in, uint64_t(upper) - lower + 1, offset))
            return false;
        length = lower + offset;
        return true;
    }
    return ReadUnconstrainedLength(in, length, more);
}

bool PerDecoder::ReadUnconstrainedOctets(BitReader& in, const uint8_t*& data, size_t& size) {
    uint64_t length = 0;
    bool more = false;
    if (!ReadUnconstrainedLength(in, length, more))
        return false;
    if (!more) {
        // The common case: one piece, read in place.
        BitReader window;
        if (!in.TakeWindow(length, window))
            return Fail(kTruncated, "A length runs past the end of the encoding");
        data = window.Here();
        size = length;
        return true;
    }
    uint8_t* buffer = nullptr;
    uint64_t total = 0;
    if (!ForEachPiece(in, length, more, total, [&](uint64_t n, uint64_t done) {
            if (n > in.BitsLeft() / 8)
                return Fail(kTruncated, "A length runs past the end of the encoding");
            buffer = Grow(buffer, done, done + n);
            return buffer && in.ReadOctets(buffer + done, n);
        }))
        return false;
    data = buffer;
    size = total;
    return true;
}

bool PerDecoder::DecodeInteger(BitReader& in, const TypeDesc& desc, Value& out) {
    bool extended = (desc.flags & kExtensible) && in.ReadBit();
    bool lower = (desc.flags & kHasLowerBound) && !extended;
    bool upper = (desc.flags & kHasUpperBound) && !extended;
    if (lower && upper) {
        uint64_t offset = 0;
        uint64_t range = uint64_t(desc.upperBound) - uint64_t(desc.lowerBound) + 1;
        if (desc.upperBound < desc.lowerBound)
            range = 1;
        if (!ReadConstrainedWhole(in, range, offset))
            return false;
        out.m_int = static_cast<int64_t>(uint64_t(desc.lowerBound) + offset);
        return true;
    }
    uint64_t length = 0;
    bool more = false;
    if (!ReadUnconstrainedLength(in, length, more))
        return false;
    if (more || length == 0)
        return Fail(kBadLength, "An INTEGER has an impossible length");
    if (length > 8)
        return Fail(kIntegerTooLarge, "An INTEGER is longer than 64 bits");
    uint64_t bits = in.ReadBits(static_cast<unsigned>(8 * length));
    if (in.Failed())
        return Fail(kTruncated, "The encoding ends inside an INTEGER");
    if (lower) {
        if (length == 8 && (bits >> 63) != 0 && desc.lowerBound >= 0)
            return Fail(kIntegerTooLarge, "An INTEGER is larger than 64 bits can hold");
        out.m_int = static_cast<int64_t>(uint64_t(desc.lowerBound) + bits);
        return true;
    }
    // Two's complement of `length` octets.
    if (length < 8 && (bits >> (8 * length - 1)) != 0)
        bits |= ~uint64_t(0) << (8 * length);
    out.m_int = static_cast<int64_t>(bits);
    return true;
}

bool PerDecoder::DecodeEnumerated(BitReader& in, const TypeDesc& desc, Value& out) {
    if ((desc.flags & kExtensible) && in.ReadBit()) {
        uint64_t index = 0;
        if (!ReadNormallySmall(in, index))
            return false;
        if (index < desc.extCount) {
            out.m_int = FindItem(out.m_type, desc.rootCount + static_cast<uint32_t>(index))->value;
        } else {
            out.m_flags |= Value::kRaw; // a later version's item
            out.m_count = static_cast<uint32_t>(index);
        }
        return true;
    }
    uint64_t index = 0;
    if (!ReadConstrainedWhole(in, desc.rootCount, index))
        return false;
    if (index >= desc.rootCount)
        return Fail(kBadEnumIndex, "An ENUMERATED item number is out of range");
    out.m_int = FindItem(out.m_type, static_cast<uint32_t>(index))->value;
    return true;
}

bool PerDecoder::DecodeBitString(BitReader& in, const TypeDesc& desc, Value& out) {
    uint64_t length = 0;
    bool more = false, fixed = false;
    if (!ReadSizedLength(in, desc.sizeLower, desc.sizeUpper, desc.flags & kSizeExtensible, length,
                         more, fixed))
        return false;
    uint8_t* buffer = nullptr;
    uint64_t total = 0;
    if (!ForEachPiece(in, length, more, total, [&](uint64_t n, uint64_t done) {
            if (n > in.BitsLeft())
                return Fail(kTruncated, "A BIT STRING runs past the end of the encoding");
            if (n > 0 && (!fixed || n > 16))
                in.Align();
            // Fragments are whole octets, so a piece starts on an octet of the copy.
            buffer = Grow(buffer, (done + 7) / 8, (done + n + 7) / 8);
            if (!buffer)
                return false;
            uint8_t* at = buffer + done / 8;
            for (uint64_t i = 0; i < n / 8; ++i)
                at[i] = static_cast<uint8_t>(in.ReadBits(8));
            if (unsigned tail = static_cast<unsigned>(n % 8))
                at[n / 8] = static_cast<uint8_t>(in.ReadBits(tail) << (8 - tail));
            return !in.Failed() || Fail(kTruncated, "The encoding ends inside a BIT STRING");
        }))
        return false;
    out.m_bytes = buffer ? buffer : Allocate<uint8_t>(0);
    out.m_count = static_cast<uint32_t>(total);
    return out.m_bytes != nullptr;
}

bool PerDecoder::DecodeOctetString(BitReader& in, const TypeDesc& desc, Value& out) {
    uint64_t length = 0;
    bool more = false, fixed = false;
    if (!ReadSizedLength(in, desc.sizeLower, desc.sizeUpper, desc.flags & kSizeExtensible, length,
                         more, fixed))
        return false;
    uint8_t* buffer = nullptr;
    uint64_t total = 0;
    if (!ForEachPiece(in, length, more, total, [&](uint64_t n, uint64_t done) {
            // Up to two octets of a fixed size travel as a bit-field.
            if (n > 0 && (!fixed || n > 2))
                in.Align();
            if (n > in.BitsLeft() / 8)
                return Fail(kTruncated, "An OCTET STRING runs past the end of the encoding");
            buffer = Grow(buffer, done, done + n);
            return buffer && in.ReadOctets(buffer + done, n);
        }))
        return false;
    out.m_bytes = buffer ? buffer : Allocate<uint8_t>(0);
    out.m_count = static_cast<uint32_t>(total);
    return out.m_bytes != nullptr;
}

bool PerDecoder::DecodeCharString(BitReader& in, const TypeDesc& desc, Value& out) {
    const unsigned bits = desc.charBits ? desc.charBits : 8;
    const bool wide = desc.kind == TypeKind::BmpString;
    uint64_t length = 0;
    bool more = false, fixed = false;
    if (!ReadSizedLength(in, desc.sizeLower, desc.sizeUpper, desc.flags & kSizeExtensible, length,
                         more, fixed))
        return false;
    // Short strings travel as a bit-field; longer ones start on an octet.
    const uint64_t largest = fixed ? length : uint64_t(desc.sizeUpper);
    const bool aligned = desc.sizeUpper == kUnboundedSize || largest * bits > 16;
    uint8_t* narrow = nullptr;
    char16_t* chars = nullptr;
    uint64_t total = 0;
    if (!ForEachPiece(in, length, more, total, [&](uint64_t n, uint64_t done) {
            if (n > in.BitsLeft() / bits)
                return Fail(kTruncated, "A character string runs past the end of the encoding");
            if (n > 0 && (aligned || more))
                in.Align();
            if (wide) {
                chars = Grow(chars, done, done + n);
                if (!chars)
                    return false;
                for (uint64_t i = 0; i < n; ++i)
                    chars[done + i] = static_cast<char16_t>(in.ReadBits(bits));
            } else {
                narrow = Grow(narrow, done, done + n);
                if (!narrow)
                    return false;
                for (uint64_t i = 0; i < n; ++i) {
                    uint64_t code = in.ReadBits(bits);
                    if (desc.alphabet)
                        code = code < desc.alphabetLength ? uint8_t(desc.alphabet[code]) : '?';
                    narrow[done + i] = static_cast<uint8_t>(code);
                }
            }
            return !in.Failed() || Fail(kTruncated, "The encoding ends inside a character string");
        }))
        return false;
    out.m_count = static_cast<uint32_t>(total);
    if (wide)
        out.m_chars = chars ? chars : Allocate<char16_t>(0);
    else
        out.m_bytes = narrow ? narrow : Allocate<uint8_t>(0);
    return out.m_bytes != nullptr;
}

bool PerDecoder::DecodeOctetChars(BitReader& in, Value& out) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!ReadUnconstrainedOctets(in, data, size))
        return false;
    if (size > UINT32_MAX)
        return Fail(kTooLarge, "A string is too long");
    uint8_t* copy = Allocate<uint8_t>(size);
    if (!copy)
        return false;
    if (size)
        std::memcpy(copy, data, size);
    out.m_bytes = copy;
    out.m_count = static_cast<uint32_t>(size);
    return true;
}

bool PerDecoder::DecodeSequence(BitReader& in, TypeRef type, const TypeDesc& desc, Value& out,
                                int depth) {
    const bool extended = (desc.flags & kExtensible) && in.ReadBit();
    const uint32_t slots = uint32_t(desc.rootCount) + desc.extCount;
    Value* items = Allocate<Value>(slots);
    if (!items)
        return false;
    out.m_items = items;
    out.m_count = slots;

    // The presence bit-map of the root's OPTIONAL components comes first.
    uint64_t present[kMaxOptionalComponents / 64] = {};
    size_t optional = 0;
    for (uint32_t i = 0; i < desc.rootCount; ++i) {
        const ItemDesc* item = FindItem(type, i);
        if (!item)
            return Fail(kBadArgument, "Broken type tables");
        if (item->flags & kOptional) {
            if (optional >= kMaxOptionalComponents)
                return Fail(kBadArgument, "Too many OPTIONAL components");
            if (in.ReadBit())
                present[optional / 64] |= uint64_t(1) << (optional % 64);
            ++optional;
        }
    }
    if (in.Failed())
        return Fail(kTruncated, "The encoding ends inside a SEQUENCE preamble");
    optional = 0;
    for (uint32_t i = 0; i < desc.rootCount; ++i) {
        const ItemDesc* item = FindItem(type, i);
        if (item->flags & kOptional) {
            bool here = (present[optional / 64] >> (optional % 64)) & 1;
            ++optional;
            if (!here)
                continue;
        }
        if (!DecodeValue(in, item->type, items[i], depth + 1))
            return false;
    }
    if (!extended)
        return true;

    // Extension additions: a bit-map ("normally small length" bits), then each present one in
    // an open-type wrapper. Those of later versions are skipped by their length.
    uint64_t count = 0;
    if (!in.ReadBit()) {
        count = in.ReadBits(6) + 1;
    } else {
        bool more = false;
        if (!ReadUnconstrainedLength(in, count, more))
            return false;
        if (more)
            return Fail(kBadLength, "An extension bit-map is too long");
    }
    if (in.Failed())
        return Fail(kTruncated, "The encoding ends inside an extension bit-map");
    if (count > in.BitsLeft())
        return Fail(kTruncated, "An extension bit-map runs past the end of the encoding");
    uint8_t* bitmap = Allocate<uint8_t>(count);
    if (!bitmap)
        return false;
    for (uint64_t j = 0; j < count; ++j)
        bitmap[j] = in.ReadBit() ? 1 : 0;
    for (uint64_t j = 0; j < count; ++j) {
        if (!bitmap[j])
            continue;
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (!ReadUnconstrainedOctets(in, data, size))
            return false;
        if (j >= desc.extCount)
            continue;
        const ItemDesc* item = FindItem(type, desc.rootCount + static_cast<uint32_t>(j));
        if (!DecodeWrapped(data, size, item->type, items[desc.rootCount + j], depth))
            return false;
    }
    return true;
}

bool PerDecoder::DecodeSequenceOf(BitReader& in, const TypeDesc& desc, Value& out, int depth) {
    uint64_t length = 0;
    bool more = false, fixed = false;
    if (!ReadSizedLength(in, desc.sizeLower, desc.sizeUpper, desc.flags & kSizeExtensible, length,
                         more, fixed))
        return false;
    const TypeDesc* element = FindType(desc.element);
    if (!element)
        return Fail(kBadArgument, "Broken type tables");
    Value* items = nullptr;
    uint64_t total = 0;
    if (!ForEachPiece(in, length, more, total, [&](uint64_t n, uint64_t done) {
            // Every element of most types takes at least one bit: a count beyond the bits left
            // is a lie that must not turn into a large allocation.
            if (!(element->flags & kCanBeEmpty) && n > in.BitsLeft())
                return Fail(kTruncated, "A SEQUENCE OF count runs past the end of the encoding");
            items = Grow(items, done, done + n);
            if (!items)
                return false;
            for (uint64_t i = 0; i < n; ++i)
                if (!DecodeValue(in, desc.element, items[done + i], depth + 1))
                    return false;
            return true;
        }))
        return false;
    out.m_items = items ? items : Allocate<Value>(0);
    out.m_count = static_cast<uint32_t>(total);
    return out.m_items != nullptr;
}

bool PerDecoder::DecodeChoice(BitReader& in, TypeRef type, const TypeDesc& desc, Value& out,
                              int depth) {
    Value* chosen = Allocate<Value>(1);
    if (!chosen)
        return false;
    out.m_items = chosen;
    if (!((desc.flags & kExtensible) && in.ReadBit())) {
        uint64_t index = 0;
        if (desc.rootCount == 0 || !ReadConstrainedWhole(in, desc.rootCount, index))
            return desc.rootCount == 0 ? Fail(kBadChoiceIndex, "A CHOICE without alternatives")
                                       : false;
        if (index >= desc.rootCount)
            return Fail(kBadChoiceIndex, "A CHOICE alternative number is out of range");
        out.m_count = static_cast<uint32_t>(index) + 1;
        return DecodeValue(in, FindItem(type, static_cast<uint32_t>(index))->type, *chosen,
                           depth + 1);
    }
    uint64_t index = 0;
    if (!ReadNormallySmall(in, index))
        return false;
    if (index > 0xFFFF)
        return Fail(kBadChoiceIndex, "A CHOICE extension number is out of range");
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!ReadUnconstrainedOctets(in, data, size))
        return false;
    out.m_count = desc.rootCount + static_cast<uint32_t>(index) + 1;
    if (index >= desc.extCount) {
        // An alternative of a later version: keep its number and encoding.
        uint8_t* copy = Allocate<uint8_t>(size);
        if (!copy)
            return false;
        if (size)
            std::memcpy(copy, data, size);
        chosen->m_kind = TypeKind::OpenType;
        chosen->m_flags = Value::kPresent | Value::kRaw;
        chosen->m_bytes = copy;
        chosen->m_count = static_cast<uint32_t>(size);
        return true;
    }
    return DecodeWrapped(data, size,
                         FindItem(type, desc.rootCount + static_cast<uint32_t>(index))->type,
                         *chosen, depth);
}

bool PerDecoder::DecodeOpenType(BitReader& in, const TypeDesc& desc, Value& out, int depth) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!ReadUnconstrainedOctets(in, data, size))
        return false;
    if (desc.flags & kHasElement) {
        BitReader inner(data, size);
        if (DecodeValue(inner, desc.element, out, depth + 1))
            return true;
        if (m_code == kTooLarge || m_code == kTooDeep)
            return false;
        // Contents that are not the announced type stay as octets.
        ClearError();
    }
    uint8_t* copy = Allocate<uint8_t>(size);
    if (!copy)
        return false;
    if (size)
        std::memcpy(copy, data, size);
    out = Value();
    out.m_type = 0;
    out.m_kind = TypeKind::OpenType;
    out.m_flags = Value::kPresent | Value::kRaw;
    out.m_bytes = copy;
    out.m_count = static_cast<uint32_t>(size);
    return true;
}

} // namespace asn1
