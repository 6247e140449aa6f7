// The capture-file operations of the audio, video and data streams, over their
// CMediaCaptureFile.

#include "calls/VoIPCall.h"
#include "media/RTP_Media_Channel.h"
#include "platform/StrFormat.h"

#include <type_traits>
#include <utility>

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

// Opens the stream's file, made for the purpose.
int Open(CRTP_Media_Channel& stream, CStreamCaptureFile& capture, const std::string& namePart,
         const std::string& extension) {
    CMediaCaptureFile& file = capture.Make();
    const int opened = file.Open(namePart, extension, NameTime(stream));
    stream.capturing = file.IsCapturing() ? 1 : 0;
    return opened;
}

// A stream that never opened a file writes nothing, as an unopened file refuses.
int WritePacketized(const CRTP_Media_Channel& stream, const CStreamCaptureFile& capture,
                    const uint8_t* bytes, int length) {
    CMediaCaptureFile* file = capture.Find();
    if (file == nullptr)
        return 0;
    return file->WritePacketized(bytes, Length(length), SequenceDelta(stream), TimeDelta(stream));
}

void Close(CRTP_Media_Channel& stream, const CStreamCaptureFile& capture) {
    stream.capturing = 0;
    CMediaCaptureFile* file = capture.Find();
    if (file != nullptr && file->IsOpen())
        file->Close(stream.jitter.GetLast(), stream.packetInterval.GetMean());
}

// The capture file of an audio or video stream, null for a stream of another class; `Audio`
// and `Video` are the two classes, const for a const stream.
template <class Audio, class Video, class Stream>
auto CaptureOf(Stream& stream)
    -> std::remove_reference_t<decltype((std::declval<Audio&>().capture))>* {
    switch (stream.GetClass()) {
    case CRTP_Media_Channel::Class::Audio:
        return &static_cast<Audio&>(stream).capture;
    case CRTP_Media_Channel::Class::Video:
        return &static_cast<Video&>(stream).capture;
    case CRTP_Media_Channel::Class::Plain:
    case CRTP_Media_Channel::Class::Data:
        break;
    }
    return nullptr;
}

} // namespace

int CRTP_Media_Channel::StartStreamCapture() {
    CStreamCaptureFile* capture =
        CaptureOf<CRTP_Audio_Media_Channel, CRTP_Video_Media_Channel>(*this);
    if (capture == nullptr || !(IsAudio() || IsVideo()))
        return 0;
    if (const CMediaCaptureFile* file = capture->Find(); file != nullptr && file->IsOpen())
        return 1;
    // Open takes the file limit into account and says in the log why a file could not be made.
    return Open(*this, *capture, StrFormat("%08X", ssrc), "rogue");
}

int CRTP_Media_Channel::StopStreamCapture() {
    if (const CStreamCaptureFile* capture =
            CaptureOf<CRTP_Audio_Media_Channel, CRTP_Video_Media_Channel>(*this))
        Close(*this, *capture);
    return 1;
}

bool CRTP_Media_Channel::IsStreamCaptureOpen() const {
    const CStreamCaptureFile* capture =
        CaptureOf<const CRTP_Audio_Media_Channel, const CRTP_Video_Media_Channel>(*this);
    const CMediaCaptureFile* file = capture != nullptr ? capture->Find() : nullptr;
    return file != nullptr && file->IsOpen();
}

int CRTP_Audio_Media_Channel::OpenCaptureFile(const std::string& namePart,
                                              const std::string& extension) {
    return Open(*this, capture, namePart, extension);
}

int CRTP_Audio_Media_Channel::WriteCapture(const uint8_t* bytes, int length) {
    CMediaCaptureFile* file = capture.Find();
    return file != nullptr ? file->Write(bytes, Length(length)) : 0;
}

int CRTP_Audio_Media_Channel::WritePacketizedCapture(const uint8_t* bytes, int length) {
    return WritePacketized(*this, capture, bytes, length);
}

void CRTP_Audio_Media_Channel::CloseCaptureFile() {
    Close(*this, capture);
}

int CRTP_Video_Media_Channel::OpenCaptureFile(const std::string& namePart,
                                              const std::string& extension) {
    return Open(*this, capture, namePart, extension);
}

int CRTP_Video_Media_Channel::WriteCapture(const uint8_t* bytes, int length, int payloadType) {
    CMediaCaptureFile* file = capture.Find();
    return file != nullptr ? file->WriteVideo(bytes, Length(length), payloadType) : 0;
}

int CRTP_Video_Media_Channel::WritePacketizedCapture(const uint8_t* bytes, int length) {
    return WritePacketized(*this, capture, bytes, length);
}

void CRTP_Video_Media_Channel::CloseCaptureFile() {
    Close(*this, capture);
}

int CRTP_Data_Media_Channel::WriteCapture(const uint8_t* bytes, int length) {
    return capture.Write(bytes, Length(length));
}

int CRTP_Data_Media_Channel::WriteCaptureWithLength(const uint8_t* bytes, int length) {
    return capture.WriteWithLength(bytes, Length(length));
}
