#pragma once

#include "core/InstanceCounters.h"

#include <string>

// One logical channel an H.245 OpenLogicalChannel or a fastStart element opened or proposed: what
// the channel carries and where its media and media control go, as proposed and as
// acknowledged. Owned by the one record list that holds it.
class COLC : InstanceCounted<InstanceCounter::LogicalChannelsCreated,
                             InstanceCounter::LogicalChannelsDeleted> {
public:
    int sessionId = 0;
    int channelNumber = 0;
    // The DataType alternative (1 nonStandard, 2 nullData, 3 videoData, 4 audioData, 5 data...).
    int dataType = 0;
    int payloadType = 0; // -1 when the classifier gives none
    int codec = 0;
    std::string mediaAddress;
    int mediaPort = 0;
    std::string ackMediaAddress;
    int ackMediaPort = 0;
    std::string mediaControlAddress;
    int mediaControlPort = 0;
    std::string ackMediaControlAddress;
    int ackMediaControlPort = 0;
};
