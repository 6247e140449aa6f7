#pragma once

#include "core/Clock_Time.h"
#include "media/RTPFraming.h"

#include <cstdint>
#include <string>

class CRTP_Audio_Media_Channel;
class CRTP_Media_Channel;
class CRTP_Video_Media_Channel;
class CVoIPCall;

// What the measurements need of one accepted RTP packet.
struct RtpPacketFacts {
    CClock_Time time;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    uint8_t payloadType = 0;
    bool marker = false;
    bool dtmf = false;
    bool ssrcChanged = false;
    bool payloadTypeChanged = false;
    int adapter = 0;
    RtpFraming framing;
};

// Who a stream's series name: the owner call (null for a rogue stream), its side and the
// source number (1 for the source side's audio and video, 2 otherwise).
struct StreamOwner {
    CVoIPCall* call = nullptr;
    bool sourceSide = true;
    int source = 2;

    // The party text: the side's name in the call, empty for a rogue stream. Made only when a
    // stream, its series or its capture file are set up, not for every datagram.
    std::string Party() const;
};

// Telephone events (RFC 2833) and comfort noise are no speech: an audio stream that starts with
// them waits for its first speech packet before it creates its voice-quality stream, which the
// library could not rate them with.
bool WaitsForSpeech(int codec);

// The series of a new audio stream, its nominal interval and (for speech) its voice-quality
// stream; a stream that starts with DTMF or comfort noise is left waiting for speech.
void SetUpAudioStream(CRTP_Audio_Media_Channel& audio, const StreamOwner& owner,
                      const RtpPacketFacts& packet);
// The part of the set-up that waits for the first speech packet.
void FinishAudioSetUp(CRTP_Audio_Media_Channel& audio, const StreamOwner& owner,
                      const RtpPacketFacts& packet);
void SetUpVideoStream(CRTP_Video_Media_Channel& video, const StreamOwner& owner,
                      const RtpPacketFacts& packet);

// Hands one audio packet to the stream's voice-quality object.
void FeedVoiceQuality(CRTP_Audio_Media_Channel& audio, const RtpPacketFacts& packet);

// Loss, bursts, bandwidth, interval and jitter of one packet, from the stream's second packet
// on. The stream's packet and byte counts already include the packet.
void MeasureRtpPacket(CRTP_Media_Channel& stream, const StreamOwner& owner,
                      const RtpPacketFacts& packet);

// The frame count the voice-quality library is given: G.711 and its kin count half frames.
int64_t VoiceQualityFrames(int codec, int64_t frames);
