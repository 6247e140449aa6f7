#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace asn1 {
class Value;
}

// What an H.460.9 QoS report says of one media channel: the address its RTP goes to and what
// its sender and receiver measured. -1 where the report leaves a figure out.
struct CH4609ChannelMeasures {
    std::string rtpAddress; // dotted IPv4; "" for other address kinds
    int rtpPort = 0;
    int sessionId = 0;
    int64_t packetsLost = -1;    // cumulativeNumberOfPacketsLost
    int64_t packetLostRate = -1; // lost packets per second
    int64_t meanJitter = -1;     // ms
    int64_t worstJitter = -1;    // ms
    int64_t meanDelay = -1;      // meanEstimatedEnd2EndDelay, ms
    int64_t worstDelay = -1;     // worstEstimatedEnd2EndDelay, ms
};

// Calls `report` with the octets of each H.460.9 QoS report a RasMessage carries: in the
// genericData of a disengage request or confirm or an information request response, every
// element of id standard 9 and every one of its parameters of id standard 1 whose content is
// raw, in list order. Other messages carry none.
void ForEachH4609Report(const asn1::Value& rasMessage,
                        const std::function<void(std::span<const uint8_t>)>& report);

// Decodes one report with the H.460.9 decoding world (IP thread only). 0 with the report's
// channels appended (for a periodic report, those of every call it covers); otherwise the
// runtime's error code, and nothing appended.
int DecodeH4609Report(std::span<const uint8_t> octets,
                      std::vector<CH4609ChannelMeasures>& channels);
