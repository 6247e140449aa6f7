#pragma once

#include "shell/ReplaySummaryFile.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// The records of the summaries written to the summary file, held until the lists are made: one
// per call a replay let go, the replay's own memory that grows with the calls a long capture
// ended. Each takes 56 bytes and its identifier's characters (a record as the lists use it takes 80
// and an allocation of its own for the identifier), in blocks that never move: the store grows by a
// block, never by a copy of all it holds as a vector does.
//
// Threads: none of its own; the collector's lock guards it.
class CReplayRecordStore {
public:
    void Add(const CReplaySummaryFile::Record& record);
    // The records of calls (or registrations), in the order they were added.
    std::vector<CReplaySummaryFile::Record> Records(bool registrations) const;
    size_t size() const { return m_records.size(); }

private:
    struct Packed {
        int64_t start = 0;
        uint64_t arrival = 0;
        uint64_t offset = 0;
        uint64_t size = 0;
        uint32_t mediaKeys = 0;
        uint32_t streams = 0;
        uint32_t identifierBlock = 0;
        uint32_t identifierAt = 0;
        uint32_t identifierSize = 0;
        bool registration = false;
        bool quality = false;
    };

    // Where `identifier` now lies among the blocks.
    void StoreIdentifier(std::string_view identifier, Packed& packed);

    static_assert(sizeof(Packed) == 56);
    std::deque<Packed> m_records;
    std::vector<std::string> m_identifiers; // blocks of identifiers, each filled to its capacity
};
