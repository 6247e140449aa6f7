#pragma once

#include "peer/PeerTestItem.h"

// The network latency test: a "netlat" item that starts with the settings of a test stream
// (packets to send, packet and test intervals, iterations, type of service, RTP payload type
// and size, first sequence number, SSRC, start time) and their labels.
class CNetLatTest : public CPeerTestItem {
public:
    explicit CNetLatTest(const char* id = nullptr);
    void SetDefaults() override;
};
