#pragma once

#include <string>

// The codec numbers of the media streams: the RTP static payload types 0-34, 96-127 for dynamic
// types not yet resolved, 130-166 audio codec variants, 200-209 video variants, 250 data,
// 251 null and 255 none.
enum CodecNumber : int {
    CODEC_G711U = 0,
    CODEC_G723 = 4,
    CODEC_G711A = 8,
    CODEC_G722 = 9,
    CODEC_COMFORT_NOISE = 13,
    CODEC_G728 = 15,
    CODEC_G729 = 18,
    CODEC_H261 = 31,
    CODEC_H263 = 34,
    CODEC_FIRST_DYNAMIC = 96,
    CODEC_LAST_DYNAMIC = 127,
    CODEC_DTMF = 165,
    CODEC_UNKNOWN_AUDIO = 166,
    CODEC_DATA = 250,
    CODEC_NULL = 251,
    CODEC_NONE = 255,
};

// Sets `name` to the display name of the codec ("Reserved (72)", "Unknown" for a number without
// one) and returns it.
std::string& GetCodecName(int codec, std::string& name);
// The short name of the codec, used as the extension of its media capture files ("dyn" for a
// number without one).
const char* GetCodecExtension(int codec);
