#pragma once

#include <cstdint>

namespace vqmon {

// What the E-model needs to know of one codec.
struct CodecInfo {
    int32_t number; // the library codec number callers pass to the create call
    const char* name;
    uint32_t clockRate; // RTP timestamp units per second
    double frameMs;     // codec frame
    double lookaheadMs; // algorithmic delay beyond the frame
    bool wideband;
    double ie;  // equipment impairment factor
    double bpl; // packet-loss robustness factor
};

// The codec of a library codec number, or null when the number is unknown.
const CodecInfo* FindCodec(int32_t number);

// Every codec the library knows, in number order.
const CodecInfo* CodecsBegin();
const CodecInfo* CodecsEnd();

} // namespace vqmon
