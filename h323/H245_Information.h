#pragma once

#include "core/InstanceCounters.h"
#include "h323/DirectionRecord.h"
#include "h323/OLC.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAPO;

// One direction of an H.245 connection (its own or tunnelled): the round-trip delay messages it
// sent and the logical channels it opened, which it owns.
class CH245_Information : public CDirectionRecord,
                          InstanceCounted<InstanceCounter::H245InformationsCreated,
                                          InstanceCounter::H245InformationsDeleted> {
public:
    CH245_Information() = default;
    explicit CH245_Information(const CAPO& flow) : CDirectionRecord(flow) {}

    int32_t roundTripDelayRequests = 0;
    int32_t roundTripDelayResponses = 0;
    std::vector<std::unique_ptr<COLC>> logicalChannels;
};
