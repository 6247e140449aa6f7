#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Fresh state for a test that feeds the RTP analyzer by hand: default options and thresholds,
// the media support and the voice-quality library up, the RTP counters and the traffic-line
// budget at zero, and no media announced.
void ResetRtpAnalysis();

// An RTP datagram for the analyzer's tests: a 12-byte header (version 2 unless `first` says
// otherwise) and `payload` bytes of G.711 silence.
inline std::vector<uint8_t> Rtp(uint8_t payloadType, uint16_t sequence, uint32_t timestamp,
                                size_t payload, uint32_t ssrc = 0x343DA99B, uint8_t first = 0x80,
                                bool marker = false) {
    std::vector<uint8_t> bytes(12 + payload, 0xD5);
    bytes[0] = first;
    bytes[1] = static_cast<uint8_t>(payloadType | (marker ? 0x80 : 0));
    bytes[2] = static_cast<uint8_t>(sequence >> 8);
    bytes[3] = static_cast<uint8_t>(sequence);
    for (int i = 0; i < 4; ++i) {
        bytes[4 + i] = static_cast<uint8_t>(timestamp >> (24 - 8 * i));
        bytes[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
    }
    return bytes;
}
