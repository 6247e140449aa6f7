#pragma once

#include "core/InstanceCounters.h"
#include "h323/DirectionRecord.h"
#include "h323/OLC.h"

#include <memory>
#include <vector>

class CAPO;

// One direction of an H.225.0 call-signalling connection with the fastStart channels it
// proposed, forward and reverse; it owns them.
class CH225_Information : public CDirectionRecord,
                          InstanceCounted<InstanceCounter::H225InformationsCreated,
                                          InstanceCounter::H225InformationsDeleted> {
public:
    CH225_Information() = default;
    explicit CH225_Information(const CAPO& flow) : CDirectionRecord(flow) {}

    std::vector<std::unique_ptr<COLC>> forwardFastStart;
    std::vector<std::unique_ptr<COLC>> reverseFastStart;
};
