#pragma once

#include <cstddef>
#include <cstdint>

// The fields of a UDP flow that the RAS detector reads and writes. The capture layer's flow
// object (`CAPO`) carries them; until it exists the detector works on this record.
struct RasFlowFields {
    static constexpr int kTypeUnknown = 255;
    static constexpr int kTypeRas = 1;

    int flowType = kTypeUnknown;
    uint16_t sourcePort = 0;
    uint16_t destPort = 0;
    uint64_t consecutiveRas = 0; // RAS datagrams in a row
};

// The options the detector obeys ("Analyze H.323", "Low Port Limit").
struct RasDetectorOptions {
    bool analyzeH323 = true;
    int lowPortLimit = 0;
};

// Whether a datagram of a flow of unknown type is H.225.0 RAS: it must decode through
// RasDecodeWorld as a complete RasMessage of exactly its length, of a kind that only RAS sends
// (the gatekeeper and registration kinds with an H.225.0 protocolIdentifier). A RAS datagram
// types the flow (1) and counts; any other resets the count. 1 when the flow is (now) RAS,
// else 0. Runs on the IP thread.
int IsRasFlow(RasFlowFields* flow, const uint8_t* data, size_t length,
              const RasDetectorOptions& options);
