// The capture-file operations of the audio, video and data streams, over their
// CMediaCaptureFile.

#include "calls/VoIPCall.h"
#include "media/RTP_Media_Channel.h"

namespace {

// The time in a capture file's name: the owner call's first packet, else the stream's latest.
CClock_Time NameTime(const CRTP_Media_Channel& stream) {
    if (stream.ownerCall != nullptr)
        return stream.ownerCall->GetFirstPacketTime();
    return stream.lastPacketTime;
}

uint32_t SequenceDelta(const CRTP_Media_Channel& stream) {
    return static_cast<uint16_t>(stream.currentSequence - stream.firstSequence);
}

int64_t TimeDelta(const CRTP_Media_Channel& stream) {
    return stream.currentPacketTime - stream.firstPacketTime;
}

size_t Length(int length) {
    return length > 0 ? static_cast<size_t>(length) : 0;
}

} // namespace

int CRTP_Audio_Media_Channel::OpenCaptureFile(const std::string& namePart,
                                              const std::string& extension) {
    const int opened = capture.Open(namePart, extension, NameTime(*this));
    capturing = capture.IsCapturing() ? 1 : 0;
    return opened;
}

int CRTP_Audio_Media_Channel::WriteCapture(const uint8_t* bytes, int length) {
    return capture.Write(bytes, Length(length));
}

int CRTP_Audio_Media_Channel::WritePacketizedCapture(const uint8_t* bytes, int length) {
    return capture.WritePacketized(bytes, Length(length), SequenceDelta(*this), TimeDelta(*this));
}

void CRTP_Audio_Media_Channel::CloseCaptureFile() {
    capturing = 0;
    if (capture.IsOpen())
        capture.Close(jitter.GetLast(), packetInterval.GetMean());
}

int CRTP_Video_Media_Channel::OpenCaptureFile(const std::string& namePart,
                                              const std::string& extension) {
    const int opened = capture.Open(namePart, extension, NameTime(*this));
    capturing = capture.IsCapturing() ? 1 : 0;
    return opened;
}

int CRTP_Video_Media_Channel::WriteCapture(const uint8_t* bytes, int length, int payloadType) {
    return capture.WriteVideo(bytes, Length(length), payloadType);
}

int CRTP_Video_Media_Channel::WritePacketizedCapture(const uint8_t* bytes, int length) {
    return capture.WritePacketized(bytes, Length(length), SequenceDelta(*this), TimeDelta(*this));
}

void CRTP_Video_Media_Channel::CloseCaptureFile() {
    capturing = 0;
    if (capture.IsOpen())
        capture.Close(jitter.GetLast(), packetInterval.GetMean());
}

int CRTP_Data_Media_Channel::WriteCapture(const uint8_t* bytes, int length) {
    return capture.Write(bytes, Length(length));
}

int CRTP_Data_Media_Channel::WriteCaptureWithLength(const uint8_t* bytes, int length) {
    return capture.WriteWithLength(bytes, Length(length));
}
