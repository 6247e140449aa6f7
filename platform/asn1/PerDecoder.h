#pragma once

#include "platform/asn1/BitReader.h"
#include "platform/asn1/TypeTable.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace asn1 {

class Arena;
class Value;

// Decodes one aligned-PER (X.691 basic-aligned) encoding into a Value tree in an arena,
// driven by the generated type tables. Constraints are not checked beyond what the encoding
// needs (a value outside its range decodes as sent); structural faults end the decode with an
// error code and a message.
class PerDecoder {
public:
    static constexpr int kMaxDepth = 96;

    // A quiet decoder keeps only the error code of a failure, not its message: a caller that
    // asks whether bytes decode at all (a detector trying datagrams of every kind) would
    // otherwise pay for formatting the message of each that does not.
    explicit PerDecoder(Arena& arena, bool quiet = false) : m_arena(arena), m_quiet(quiet) {}

    // Decodes `type` from the start of the input. On success `root` points into the arena and
    // `bitsUsed` counts the bits read.
    int Decode(TypeRef type, const uint8_t* data, size_t size, const Value*& root,
               size_t& bitsUsed);
    const std::string& ErrorText() const { return m_error; }

private:
    bool DecodeValue(BitReader& in, TypeRef type, Value& out, int depth);
    bool DecodeInteger(BitReader& in, const TypeDesc& desc, Value& out);
    bool DecodeEnumerated(BitReader& in, const TypeDesc& desc, Value& out);
    bool DecodeBitString(BitReader& in, const TypeDesc& desc, Value& out);
    bool DecodeOctetString(BitReader& in, const TypeDesc& desc, Value& out);
    bool DecodeCharString(BitReader& in, const TypeDesc& desc, Value& out);
    bool DecodeOctetChars(BitReader& in, Value& out);
    bool DecodeSequence(BitReader& in, TypeRef type, const TypeDesc& desc, Value& out, int depth);
    bool DecodeSequenceOf(BitReader& in, const TypeDesc& desc, Value& out, int depth);
    bool DecodeChoice(BitReader& in, TypeRef type, const TypeDesc& desc, Value& out, int depth);
    bool DecodeOpenType(BitReader& in, const TypeDesc& desc, Value& out, int depth);
    // An extension addition or alternative inside its open-type wrapper.
    bool DecodeWrapped(const uint8_t* data, size_t size, TypeRef type, Value& out, int depth);

    // Encoding pieces of X.691 clause 10.
    bool ReadConstrainedWhole(BitReader& in, uint64_t range, uint64_t& value);
    bool ReadNormallySmall(BitReader& in, uint64_t& value);
    bool ReadUnconstrainedLength(BitReader& in, uint64_t& length, bool& more);
    bool ReadSizedLength(BitReader& in, uint32_t lower, uint32_t upper, bool extensible,
                         uint64_t& length, bool& more, bool& fixed);
    // Reads an open-type wrapper (or any octets under an unconstrained length, fragmented or
    // not) into a contiguous block.
    bool ReadUnconstrainedOctets(BitReader& in, const uint8_t*& data, size_t& size);

    // Calls `piece(length, done)` for each piece of a length-determined list: the one piece,
    // or the 16K fragments, each announced by a length of its own, and the rest. `total`
    // counts the units of all pieces.
    template <typename Piece>
    bool ForEachPiece(BitReader& in, uint64_t length, bool more, uint64_t& total, Piece piece);

    bool Fail(int code, const char* what);
    void ClearError();
    template <typename T>
    T* Allocate(size_t count);
    // A block of `count` items with the `kept` first ones of `old` copied in front.
    template <typename T>
    T* Grow(T* old, size_t kept, size_t count);

    Arena& m_arena;
    int m_code = 0;
    std::string m_error;
    bool m_located = false; // the message names the innermost type that failed
    bool m_quiet;
};

} // namespace asn1
