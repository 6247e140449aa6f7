#pragma once

#include "capture/APO.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The sender and receiver of one direction of an H.323 signalling connection, which the RAS,
// H.225.0 and H.245 records of a call are kept by.
class CDirectionRecord {
public:
    CDirectionRecord() = default;
    explicit CDirectionRecord(const CAPO& flow)
        : sourceAddress(flow.GetSourceAddress()), destAddress(flow.GetDestAddress()),
          sourcePort(static_cast<uint32_t>(flow.GetSourcePort())),
          destPort(static_cast<uint32_t>(flow.GetDestPort())) {}

    // The flow's own direction.
    bool Matches(const CAPO& flow) const {
        return sourcePort == static_cast<uint32_t>(flow.GetSourcePort()) &&
               destPort == static_cast<uint32_t>(flow.GetDestPort()) &&
               sourceAddress == flow.GetSourceAddress() && destAddress == flow.GetDestAddress();
    }
    // The direction that answers the flow.
    bool IsOppositeOf(const CAPO& flow) const {
        return sourcePort == static_cast<uint32_t>(flow.GetDestPort()) &&
               destPort == static_cast<uint32_t>(flow.GetSourcePort()) &&
               sourceAddress == flow.GetDestAddress() && destAddress == flow.GetSourceAddress();
    }

    std::string sourceAddress;
    std::string destAddress;
    uint32_t sourcePort = 0;
    uint32_t destPort = 0;
};

// A call's records of one protocol, first seen first. The records stay where they are while the
// list grows, so an analyzer may hold one across further look-ups.
template <class Record>
using DirectionRecordList = std::vector<std::unique_ptr<Record>>;

// The record of the flow's direction, appended from the flow when there is none.
template <class Record>
Record& DirectionRecordOf(DirectionRecordList<Record>& list, const CAPO& flow) {
    for (const auto& record : list) {
        if (record->Matches(flow))
            return *record;
    }
    list.push_back(std::make_unique<Record>(flow));
    return *list.back();
}

// The record of the answering direction; null when that side has sent nothing yet.
template <class Record>
Record* OppositeRecordOf(const DirectionRecordList<Record>& list, const CAPO& flow) {
    for (const auto& record : list) {
        if (record->IsOppositeOf(flow))
            return record.get();
    }
    return nullptr;
}
