#pragma once

#include "calls/QualityRollup.h"
#include "core/Clock_Time.h"

#include <cstdint>
#include <string>

class CRTP_Media_Channel;

// The figures of one piece of a call's stream that ended while its channel went on: a new SSRC
// on the same addresses (telephone events with an SSRC of their own, a relay that switches
// SSRC, media restarted by a re-INVITE) or a new source. The channel restarts for the new piece;
// this record keeps what it had measured, so the piece is listed, reported and rated as a
// stream of its own. A plain value: copied out of the channel at the moment of the change.
struct CFinishedStream {
    // Which of the call's six channels the piece ran on (a media type, MEDIA_SOURCE_AUDIO on).
    int mediaType = 0;
    int32_t kind = 0;
    std::string sourceAddress;
    int32_t sourcePort = 0;
    std::string destAddress;
    uint16_t destPort = 0;
    uint32_t ssrc = 0;
    uint8_t payloadType = 255;
    uint8_t codec = 255;
    std::string codecDescription;
    uint64_t packets = 0;
    int64_t lostPackets = 0;
    uint64_t totalBytes = 0;
    uint64_t mediaBytes = 0;
    CClock_Time startTime;
    CClock_Time lastPacketTime;
    double minInterval = 0;
    double maxInterval = 0;
    double minJitter = 0;
    double meanJitter = 0;
    double maxJitter = 0;
    // What the piece is scored by, its voice quality included, and the score it got.
    StreamQualityInputs quality;
    double score = 0;

    bool IsAudio() const;
    bool IsVideo() const;
};

// How long an SSRC of a channel may stay silent while another SSRC of the channel speaks before
// its piece counts as ended (µs of capture time): a relay that switched SSRC for good, a sender
// restarted under a new one. Within it, an SSRC that speaks again goes on as the same piece, so
// that SSRCs taking turns (telephone events beside the voice, a mixer's sources) each keep one.
inline constexpr int64_t kSsrcSilenceUs = 10'000'000;

// What a stream is scored by: its counts, intervals, jitter and best values and, for audio, its
// voice-quality figures, brought up to date (`peek`: without a sample in the quality series).
StreamQualityInputs ReadQualityInputs(CRTP_Media_Channel& stream, bool audio, bool peek);

// The record of what `stream` measured so far, taken just before it restarts. `mediaType` is
// the channel's place in the call.
CFinishedStream FinishStream(CRTP_Media_Channel& stream, int mediaType);
