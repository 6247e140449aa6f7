#include "media/RTPFraming.h"

namespace {

bool IsAmr(int codec) {
    return codec >= 145 && codec <= 153;
}

// The table of contents after the codec mode request byte: one entry per frame while the F
// bit is set; the entry without it closes the list and is not read.
void FrameAmr(const uint8_t* payload, RtpFraming& out) {
    out.frameMs = 20.0;
    out.frameBytes = 0;
    if (payload == nullptr || out.payloadSize < 1)
        return;
    const int modeRequest = payload[0] >> 4;
    if (modeRequest >= 9 && modeRequest != 15) {
        out.amrUnresolved = true;
        return;
    }
    int64_t counted = 0;
    int lastType = -1;
    for (int64_t index = 1; index < out.payloadSize; ++index) {
        const uint8_t entry = payload[index];
        if ((entry & 0x80) == 0)
            break;
        const int type = (entry >> 3) & 0x0F;
        if (type >= 9 && type <= 13) {
            lastType = -1;
            break;
        }
        ++counted;
        lastType = type;
        if (type == 8)
            out.amrSid = true;
    }
    out.frames = counted + 1;
    out.payloadSize -= out.frames;
    if (lastType >= 0 && lastType <= 8) {
        out.codec = 146 + lastType;
        out.refined = true;
    } else {
        out.amrUnresolved = true;
    }
}

} // namespace

RtpFraming FrameOtherRtpPayload(int codec, const uint8_t* payload, int64_t payloadSize) {
    RtpFraming out;
    out.codec = codec;
    out.payloadSize = payloadSize < 0 ? 0 : payloadSize;
    const int64_t size = out.payloadSize;
    auto per = [&](int64_t bytes, double ms, int frameBytes) {
        out.frames = size / bytes;
        out.frameMs = ms;
        out.frameBytes = frameBytes;
    };
    if (IsByteFramed(codec)) {
        per(8, 1.0, 8);
    } else if (codec == 163 || codec == 164 || codec == 166) {
        per(8, 1.0, 0);
    } else if (codec == 4) {
        if (size % 20 == 0 && size != 0) {
            per(20, 30.0, 20);
            out.codec = 137;
            out.refined = true;
        } else if (size % 24 == 0 && size != 0) {
            per(24, 30.0, 24);
            out.codec = 138;
            out.refined = true;
        } else {
            per(8, 30.0, 8);
        }
    } else if (codec == 137) {
        per(20, 30.0, 20);
    } else if (codec == 138) {
        per(24, 30.0, 24);
    } else if (codec == 13) {
        out.frames = size;
        out.frameMs = 1.0;
        out.frameBytes = 1;
        out.comfortNoise = true;
    } else if (codec == 15) {
        per(5, 2.5, 5);
    } else if (codec == 18 || (codec >= 155 && codec <= 157)) {
        per(10, 10.0, 10);
    } else if (codec == 144) {
        per(31, 20.0, 31);
    } else if (IsAmr(codec)) {
        FrameAmr(payload, out);
    } else if (codec == 158 || codec == 159) {
        per(8, 1.0, 0);
        out.unitsPerMs = 90.0;
    } else if (codec == 160) {
        if (size % 38 == 0 && size != 0)
            per(38, 20.0, 0);
        else if (size % 50 == 0 && size != 0)
            per(50, 30.0, 0);
        else
            per(8, 1.0, 0);
        out.refined = true;
    } else if (codec == 161) {
        per(50, 30.0, 0);
    } else if (codec == 162) {
        per(38, 20.0, 0);
    } else if (IsVideoCodec(codec)) {
        out.frames = 1;
        out.frameMs = 0;
        out.unitsPerMs = 90.0;
    } else {
        // DTMF, data, dynamic types without a map entry and unknown codecs.
        out.frames = 1;
        out.frameMs = 1.0;
        out.unitsPerMs = codec == 250 ? 1.0 : 8.0;
    }
    return out;
}
