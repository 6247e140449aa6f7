#include "platform/asn1/World.h"

#include "platform/StrFormat.h"
#include "platform/asn1/Arena.h"
#include "platform/asn1/Errors.h"
#include "platform/asn1/ObjectIdentifier.h"
#include "platform/asn1/PerDecoder.h"
#include "platform/asn1/Value.h"
#include "platform/asn1/ValuePrinter.h"

#include <algorithm>
#include <cstdarg>

namespace asn1 {

namespace {

constexpr size_t kSpareArenas = 4;
constexpr size_t kBudgetBase = 1024 * 1024;
constexpr size_t kBudgetPerOctet = 512;
constexpr size_t kBudgetLimit = 64 * 1024 * 1024;

} // namespace

Decoded::Decoded(Decoded&& other) noexcept
    : m_world(other.m_world), m_arena(std::move(other.m_arena)), m_root(other.m_root),
      m_pdu(other.m_pdu) {
    other.m_root = nullptr;
    other.m_world = nullptr;
}

Decoded& Decoded::operator=(Decoded&& other) noexcept {
    if (this != &other) {
        Free();
        m_world = other.m_world;
        m_arena = std::move(other.m_arena);
        m_root = other.m_root;
        m_pdu = other.m_pdu;
        other.m_root = nullptr;
        other.m_world = nullptr;
    }
    return *this;
}

Decoded::Decoded() = default;
Decoded::~Decoded() {
    Free();
}

const Value& Decoded::Root() const {
    return m_root ? *m_root : Value::Absent();
}

void Decoded::Free() {
    m_root = nullptr;
    if (m_arena && m_world)
        m_world->ReturnArena(std::move(m_arena));
    m_arena.reset();
    m_world = nullptr;
}

World::World() = default;
World::~World() = default;

int World::SetError(int code, const std::string& message) {
    m_lastError = code;
    m_error = message;
    return code;
}

int World::Init(ModuleId module) {
    bool known = false;
    for (int pdu = 1; pdu <= 16 && !known; ++pdu)
        known = FindPdu(module, pdu) != nullptr;
    if (!known)
        return SetError(kBadArgument, "ASN011: Unknown module");
    m_module = module;
    m_lastError = 0;
    m_error.clear();
    return kOk;
}

int World::SetEncodingRules(EncodingRules rules) {
    if (!Initialized())
        return SetError(kNotInitialized, "ASN010: The world is not initialized");
    if (rules != EncodingRules::AlignedPer)
        return SetError(kBadArgument, "ASN011: Only aligned PER is supported");
    m_rules = rules;
    return kOk;
}

int World::SetDecodingFlags(uint32_t flags) {
    if (!Initialized())
        return SetError(kNotInitialized, "ASN010: The world is not initialized");
    m_flags = flags;
    return kOk;
}

int World::Duplicate(World& copy) const {
    if (!Initialized())
        return kNotInitialized;
    copy.m_module = m_module;
    copy.m_rules = m_rules;
    copy.m_flags = m_flags;
    copy.m_hook = m_hook;
    copy.m_lastError = 0;
    copy.m_error.clear();
    return kOk;
}

std::unique_ptr<Arena> World::TakeArena() {
    if (m_spareArenas.empty())
        return std::make_unique<Arena>();
    std::unique_ptr<Arena> arena = std::move(m_spareArenas.back());
    m_spareArenas.pop_back();
    return arena;
}

void World::ReturnArena(std::unique_ptr<Arena> arena) {
    if (m_spareArenas.size() >= kSpareArenas)
        return;
    arena->Reset();
    m_spareArenas.push_back(std::move(arena));
}

int World::Decode(int pdu, const uint8_t* data, size_t size, Decoded& out) {
    return DecodeWith(pdu, data, size, out, false);
}

int World::DecodeQuietly(int pdu, const uint8_t* data, size_t size, Decoded& out) {
    return DecodeWith(pdu, data, size, out, true);
}

int World::DecodeWith(int pdu, const uint8_t* data, size_t size, Decoded& out, bool quiet) {
    out.Free();
    m_bytesRead = 0;
    if (!Initialized())
        return SetError(kNotInitialized, "ASN010: The world is not initialized");
    if (!data && size)
        return SetError(kBadArgument, "ASN011: No input");
    const PduDesc* desc = FindPdu(m_module, pdu);
    if (!desc)
        return SetError(kUnknownPdu, StrFormat("ASN009: PDU number %d is not in this module", pdu));
    std::unique_ptr<Arena> arena = TakeArena();
    arena->SetBudget(std::min(kBudgetLimit, kBudgetBase + kBudgetPerOctet * size));
    PerDecoder decoder(*arena, quiet);
    const Value* root = nullptr;
    size_t bits = 0;
    int code = decoder.Decode(desc->type, data, size, root, bits);
    if (code != kOk) {
        ReturnArena(std::move(arena));
        return SetError(code, decoder.ErrorText());
    }
    m_bytesRead = (bits + 7) / 8;
    m_lastError = 0;
    m_error.clear();
    out.m_world = this;
    out.m_arena = std::move(arena);
    out.m_root = root;
    out.m_pdu = pdu;
    return kOk;
}

int World::PrintPdu(int pdu, const Value& value) {
    if (!m_trace)
        return SetError(kNoTrace, "ASN013: No trace output is open");
    if (!FindPdu(m_module, pdu))
        return SetError(kUnknownPdu, StrFormat("ASN009: PDU number %d is not in this module", pdu));
    auto hook = [](void* context, const char* hex) {
        World* world = static_cast<World*>(context);
        world->m_hook(*world, hex);
    };
    ValuePrinter printer(*m_trace, m_hook ? +hook : nullptr, this);
    printer.PrintPdu(value);
    return kOk;
}

void World::Print(const char* format, ...) {
    if (!m_trace)
        return;
    va_list args;
    va_start(args, format);
    m_trace->append(StrFormatV(format, args));
    va_end(args);
}

void World::PrintHex(const uint8_t* data, size_t size) {
    if (!m_trace || !data)
        return;
    for (size_t line = 0; line < size; line += 16) {
        StrAppendFormat(*m_trace, "%04zX:", line);
        for (size_t i = line; i < size && i < line + 16; ++i)
            StrAppendFormat(*m_trace, " %02X", data[i]);
        m_trace->push_back('\n');
    }
}

int World::EncodedOidToText(const uint8_t* data, size_t size, std::string& text) {
    if (!ObjectIdToText(data, size, text))
        return SetError(kBadObjectId, "ASN012: The OBJECT IDENTIFIER cannot be read");
    return kOk;
}

} // namespace asn1
