#include "shell/ReplayRecordStore.h"

#include <algorithm>
#include <limits>

namespace {

// Small enough that a replay of a few calls wastes little of it, large enough that a long one
// makes few of them.
constexpr size_t kIdentifierBlock = 64 * 1024;
// An identifier whose size a record cannot say fills its own block to the end.
constexpr uint32_t kToTheBlockEnd = std::numeric_limits<uint32_t>::max();

} // namespace

void CReplayRecordStore::StoreIdentifier(std::string_view identifier, Packed& packed) {
    const bool ownBlock = identifier.size() >= kToTheBlockEnd;
    // A block that holds such an identifier takes no other.
    if (ownBlock || m_identifiers.empty() || m_identifiers.back().size() >= kToTheBlockEnd ||
        m_identifiers.back().capacity() - m_identifiers.back().size() < identifier.size())
        m_identifiers.emplace_back().reserve(std::max(kIdentifierBlock, identifier.size()));
    std::string& block = m_identifiers.back();
    packed.identifierBlock = static_cast<uint32_t>(m_identifiers.size() - 1);
    packed.identifierAt = static_cast<uint32_t>(block.size());
    packed.identifierSize = ownBlock ? kToTheBlockEnd : static_cast<uint32_t>(identifier.size());
    block.append(identifier);
}

void CReplayRecordStore::Add(const CReplaySummaryFile::Record& record) {
    Packed packed;
    packed.start = record.start;
    packed.arrival = record.arrival;
    packed.offset = record.offset;
    packed.size = record.size;
    packed.mediaKeys = record.mediaKeys;
    packed.streams = record.streams;
    packed.registration = record.registration;
    packed.quality = record.quality;
    StoreIdentifier(record.identifier, packed);
    m_records.push_back(packed);
}

std::vector<CReplaySummaryFile::Record> CReplayRecordStore::Records(bool registrations) const {
    std::vector<CReplaySummaryFile::Record> records;
    for (const Packed& packed : m_records) {
        if (packed.registration != registrations)
            continue;
        CReplaySummaryFile::Record& record = records.emplace_back();
        record.start = packed.start;
        record.arrival = packed.arrival;
        record.offset = packed.offset;
        record.size = packed.size;
        record.mediaKeys = packed.mediaKeys;
        record.streams = packed.streams;
        record.registration = packed.registration;
        record.quality = packed.quality;
        const std::string& block = m_identifiers[packed.identifierBlock];
        record.identifier = packed.identifierSize == kToTheBlockEnd
                                ? block.substr(packed.identifierAt)
                                : block.substr(packed.identifierAt, packed.identifierSize);
    }
    return records;
}
