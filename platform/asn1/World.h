#pragma once

#include "platform/asn1/TypeTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace asn1 {

class Arena;
class Value;
class World;

enum class EncodingRules : uint8_t { AlignedPer = 1 };

// Decoding flags the system sets (0xA00: no constraint checks, no signal trapping). This
// decoder never checks constraints beyond the encoding's needs and never traps signals, so the
// flags are kept and reported, nothing more.
inline constexpr uint32_t kNoConstraintChecks = 0x200;
inline constexpr uint32_t kNoSignalTrapping = 0x800;

// Called by the value printer for each IPv4 address component, with the world whose trace
// output is open and the address in hex notation ("'C0A80101'H"); it prints through
// World::Print.
using IPv4PrintHook = void (*)(World& world, const char* hexNotation);

// One decoded PDU: the value tree and the memory that holds it. Move-only; the memory goes back
// to its world when the object is freed or destroyed, so it must not outlive that world.
class Decoded {
public:
    Decoded();
    Decoded(Decoded&& other) noexcept;
    Decoded& operator=(Decoded&& other) noexcept;
    ~Decoded();

    explicit operator bool() const { return m_root != nullptr; }
    int Pdu() const { return m_pdu; }
    // The decoded value; an absent value when nothing is held.
    const Value& Root() const;
    void Free();

private:
    friend class World;
    World* m_world = nullptr;
    std::unique_ptr<Arena> m_arena;
    const Value* m_root = nullptr;
    int m_pdu = 0;
};

// The runtime's state for one module: encoding rules, flags, the last error and byte count,
// and the trace output of the value printer. One thread uses a world at a time.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Each returns 0 on success, else an ErrorCode.
    int Init(ModuleId module);
    int SetEncodingRules(EncodingRules rules);
    int SetDecodingFlags(uint32_t flags);
    // Gives `copy` this world's module, rules, flags and print hook.
    int Duplicate(World& copy) const;

    bool Initialized() const { return m_module != ModuleId{}; }
    ModuleId Module() const { return m_module; }
    uint32_t DecodingFlags() const { return m_flags; }

    // Decodes `pdu` (a PDU number of the module) from the input into `out` (whose previous
    // value is freed first). 0 on success; otherwise an ErrorCode, with ErrorMessage() saying
    // why. The decoder copies what it keeps: the input may go away afterwards.
    int Decode(int pdu, const uint8_t* data, size_t size, Decoded& out);
    // The same, but a failure leaves ErrorMessage() empty: for callers that only need to know
    // whether the input decodes, and never show why it did not.
    int DecodeQuietly(int pdu, const uint8_t* data, size_t size, Decoded& out);
    // Octets used by the last successful decode (a partly used last octet counts).
    size_t BytesRead() const { return m_bytesRead; }
    int LastError() const { return m_lastError; }
    // "ASN001: ..." after a failure; empty after a success.
    const std::string& ErrorMessage() const { return m_error; }

    // Printing. Output goes to the string given to OpenTrace until CloseTrace.
    void OpenTrace(std::string* sink) { m_trace = sink; }
    void CloseTrace() { m_trace = nullptr; }
    bool TraceOpen() const { return m_trace != nullptr; }
    int PrintPdu(int pdu, const Value& value);
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Sixteen octets per line: "0000: 01 02 ...".
    void PrintHex(const uint8_t* data, size_t size);
    void SetIPv4PrintHook(IPv4PrintHook hook) { m_hook = hook; }
    IPv4PrintHook GetIPv4PrintHook() const { return m_hook; }

    // The value notation of an encoded OBJECT IDENTIFIER ("{ 0 0 8 2250 0 4 }"); 0 on success.
    int EncodedOidToText(const uint8_t* data, size_t size, std::string& text);

private:
    friend class Decoded;
    std::unique_ptr<Arena> TakeArena();
    void ReturnArena(std::unique_ptr<Arena> arena);
    int SetError(int code, const std::string& message);
    int DecodeWith(int pdu, const uint8_t* data, size_t size, Decoded& out, bool quiet);

    ModuleId m_module{};
    EncodingRules m_rules = EncodingRules::AlignedPer;
    uint32_t m_flags = 0;
    size_t m_bytesRead = 0;
    int m_lastError = 0;
    std::string m_error;
    std::string* m_trace = nullptr;
    IPv4PrintHook m_hook = nullptr;
    std::vector<std::unique_ptr<Arena>> m_spareArenas;
};

} // namespace asn1
