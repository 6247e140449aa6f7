#pragma once

#include <cstdint>

// How one RTP payload of a codec is framed: the frames it carries, how long each lasts, the
// smallest payload that may set a stream's payload size and the RTP clock. Some codecs are
// told apart by their framing (G.723 5.3k/6.3k, the AMR modes), which refines the codec.
struct RtpFraming {
    int codec = 0;           // the codec after refinement
    int64_t frames = 1;      // frames in the packet
    double frameMs = 1.0;    // duration of one frame
    int frameBytes = 0;      // the smallest payload that sets a stream's payload size
    double unitsPerMs = 8.0; // RTP timestamp units per millisecond
    int64_t payloadSize = 0; // the payload size, less AMR's table of contents
    bool refined = false;    // the codec of the payload type should be told to the descriptor
    bool comfortNoise = false;
    bool amrSid = false;        // an AMR packet with a silence descriptor frame
    bool amrUnresolved = false; // an AMR packet whose frame type left the codec as it was

    // The nominal interval of a stream of such packets.
    double IntervalMs() const { return static_cast<double>(frames) * frameMs; }
};

// The codecs of 8-byte frames of 1 ms (G.711 and its kin), the most common payloads.
inline bool IsByteFramed(int codec) {
    return (codec >= 0 && codec <= 3) || (codec >= 5 && codec <= 12) || codec == 14 ||
           codec == 16 || codec == 17 || (codec >= 130 && codec <= 136) ||
           (codec >= 139 && codec <= 143);
}

// The framing of every other codec.
RtpFraming FrameOtherRtpPayload(int codec, const uint8_t* payload, int64_t payloadSize);

// Frames one payload. `payload` holds `payloadSize` bytes (only AMR reads them). The common
// codecs are framed inline, into the caller's own copy.
inline RtpFraming FrameRtpPayload(int codec, const uint8_t* payload, int64_t payloadSize) {
    if (!IsByteFramed(codec))
        return FrameOtherRtpPayload(codec, payload, payloadSize);
    RtpFraming out;
    out.codec = codec;
    out.payloadSize = payloadSize < 0 ? 0 : payloadSize;
    out.frames = out.payloadSize / 8;
    out.frameBytes = 8;
    return out;
}

// The codec classes of the analyzer.
inline bool IsAudioCodec(int codec) {
    return (codec >= 0 && codec <= 18) || (codec >= 130 && codec <= 166);
}
inline bool IsVideoCodec(int codec) {
    return codec == 25 || codec == 26 || codec == 28 || codec == 31 || codec == 32 || codec == 34 ||
           (codec >= 200 && codec <= 209);
}
inline bool IsDynamicCodec(int codec) {
    return codec >= 96 && codec <= 127;
}
