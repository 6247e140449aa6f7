#include "peer/NetLatTest.h"

namespace {

struct Default {
    const char* key;
    const char* value;
    const char* label;
};

constexpr Default kDefaults[] = {
    {"description", "Network Latency Test", "Description"},
    {"packetstosend", "2500", "Packets"},
    {"packetinterval", "20", "Packet Interval"},
    {"testinterval", "60", "Test Interval"},
    {"testiterations", "continuous", "Test Iterations"},
    {"tos", "0", "Type of Service"},
    {"payloadtype", "0", "Payload Type"},
    {"payloadsize", "0", "Payload Size"},
    {"startsequence", "0", "Starting Sequence"},
    {"ssrc", "0", "SSRC"},
    {"starttime", "0", "Starting Timestamp"},
};

} // namespace

CNetLatTest::CNetLatTest(const char* id) : CPeerTestItem("netlat", id) {
    CNetLatTest::SetDefaults();
}

void CNetLatTest::SetDefaults() {
    for (const Default& d : kDefaults)
        SetAt(d.key, d.value, d.label);
}
