#include "sip/SdpReader.h"

#include "calls/SipCall.h"
#include "capture/APO.h"
#include "core/TrafficLog.h"
#include "sip/SdpLines.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageLine.h"
#include "sip/SipText.h"

#include <cstdint>
#include <span>
#include <string>

namespace {

struct RtpmapEntry {
    std::string_view encoding;
    int codec;
};

constexpr RtpmapEntry kAudioRtpmaps[] = {
    {"pcmu/8000", 0},      {"pcma/8000", 8},
    {"g722/8000", 9},      {"g723/8000", 4},
    {"g726-16/8000", 140}, {"g726-24/8000", 141},
    {"g726-32/8000", 142}, {"g726-40/8000", 143},
    {"g728/8000", 15},     {"g729/8000", 18},
    {"amr/8000", 144},     {"ilbc/8000", 160},
    {"cn/8000", 13},       {"telephone-event/8000", 165},
};

constexpr RtpmapEntry kVideoRtpmaps[] = {
    {"H261/90000", 31},
    {"H263/90000", 34},
    {"H264/90000", 206},
};

using Lines = std::span<const std::unique_ptr<CSipMessageLine>>;

// One media description of the message as the reader finds it.
struct MediaDescription {
    std::ptrdiff_t mediaIndex = -1; // the m= line, -1 when the medium is absent
    const CSDPMediaLine* media = nullptr;
    const CSDPConnectionDataLine* connection = nullptr; // its own c= line, when it has one
};

template <class Line>
const Line* As(const std::unique_ptr<CSipMessageLine>& line, int lineType) {
    return line && line->IsType(lineType) ? static_cast<const Line*>(line.get()) : nullptr;
}

// What the reader takes from a session description: the session's c= line, and for audio,
// image (fax) and video the first m= line of that medium (ignoring case) with the media-level
// c= line between it and the next m= line. One walk over the lines finds them all.
struct SessionDescription {
    const CSDPConnectionDataLine* session = nullptr;
    MediaDescription audio;
    MediaDescription fax;
    MediaDescription video;
};

SessionDescription ReadDescription(Lines lines) {
    SessionDescription found;
    MediaDescription* open = nullptr; // the description whose c= line is still looked for
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(lines.size()); ++i) {
        const CSipMessageLine* line = lines[i].get();
        if (line == nullptr)
            continue;
        switch (line->GetType()) {
        case LINE_SDP_SESSION_CONNECTION:
            if (found.session == nullptr)
                found.session = static_cast<const CSDPConnectionDataLine*>(line);
            break;
        case LINE_SDP_MEDIA_CONNECTION:
            if (open != nullptr) {
                open->connection = static_cast<const CSDPConnectionDataLine*>(line);
                open = nullptr;
            }
            break;
        case LINE_SDP_MEDIA: {
            const auto* media = static_cast<const CSDPMediaLine*>(line);
            const std::string_view medium = media->GetMedia();
            MediaDescription* description = nullptr;
            if (siptext::EqualsNoCase(medium, "audio"))
                description = &found.audio;
            else if (siptext::EqualsNoCase(medium, "image"))
                description = &found.fax;
            else if (siptext::EqualsNoCase(medium, "video"))
                description = &found.video;
            open = nullptr;
            if (description != nullptr && description->media == nullptr) {
                description->mediaIndex = i;
                description->media = media;
                open = description;
            }
            break;
        }
        default:
            break;
        }
    }
    return found;
}

// The rtpmap attributes of the media description that starts at `mediaIndex`: the first run of
// media-level a= lines after the m= line. The search stops at the next m= line, so that an
// audio description without attributes never takes the video description's payload types.
void ReadRtpmaps(Lines lines, std::ptrdiff_t mediaIndex, int (*toCodec)(std::string_view),
                 CPayloadMap& payloads) {
    std::ptrdiff_t i = mediaIndex + 1;
    const auto end = static_cast<std::ptrdiff_t>(lines.size());
    while (i < end && !lines[i]->IsType(LINE_SDP_MEDIA_ATTRIBUTE) &&
           !lines[i]->IsType(LINE_SDP_MEDIA))
        ++i;
    for (; i < end; ++i) {
        const auto* attribute = As<CSDPAttributeLine>(lines[i], LINE_SDP_MEDIA_ATTRIBUTE);
        if (attribute == nullptr)
            break;
        if (attribute->GetName() != "rtpmap")
            continue;
        const std::string_view value = attribute->GetValue();
        const int32_t payloadType = siptext::ReadLeadingNumber(siptext::TrimLeft(value));
        const size_t blank = value.find(' ');
        const std::string_view encoding =
            blank == std::string_view::npos ? std::string_view() : value.substr(blank + 1);
        payloads.SetAt(payloadType, toCodec(encoding));
    }
}

// The m= line's port: its leading number, kept as 16 bits.
uint16_t MediaPort(const CSDPMediaLine& media) {
    return static_cast<uint16_t>(siptext::ReadLeadingNumber(siptext::TrimLeft(media.GetPort())));
}

// The party that sent the request of the message's transaction, as far as the From URI tells:
// the From line names the requester in the request and in all its responses.
enum class Requester { Caller, Callee, Unknown };

Requester RequesterOf(const CSipCall& call, const CSipMessage& message) {
    const std::string& from =
        message.IsKind(MESSAGE_KIND_REQUEST) ? message.GetSourceURI() : message.GetDestURI();
    const bool caller = !from.empty() && from == call.GetFullSourceURI();
    const bool callee = !from.empty() && from == call.GetDestURI();
    if (caller == callee)
        return Requester::Unknown;
    return caller ? Requester::Caller : Requester::Callee;
}

// A description belongs to the party that sent it within its transaction: an offer in a request
// to the requester, an answer in a response to the responder. Behind a proxy the addresses cannot
// tell (the From host and the port may be the proxy's as well as the caller's); only when the
// From URI does not name one party do the message's addresses decide.
bool DescribesCaller(const CAPO& flow, const CSipCall& call, const CSipMessage& message) {
    const Requester requester = RequesterOf(call, message);
    if (requester != Requester::Unknown)
        return (requester == Requester::Caller) == message.IsKind(MESSAGE_KIND_REQUEST);
    if (message.IsKind(MESSAGE_KIND_REQUEST) && message.IsMethod(METHOD_INVITE) &&
        call.GetState() < STATE_RINGING)
        return true;
    return flow.GetSourceAddress() == call.GetSourceAddress() &&
           flow.GetSourcePort() == call.GetSignalingPort();
}

// A side whose session moved to fax (T.38 over UDPTL, m=image) no longer sends audio to its
// announced address: its audio keys go, and the fax address is announced as a medium that is
// no RTP, so that the fax datagrams, on the audio ports or new ones, are never measured as RTP
// (not even as a rogue stream). A later offer of audio announces its address afresh.
void MoveAudioToFax(CSipCall& call, CAnnouncedMedia& audio, const std::string& faxAddress,
                    uint16_t faxPort, bool caller, const std::string& owner) {
    if (!audio.address.empty()) {
        call.RemoveRTPMediaKey(audio.address, audio.port);
        call.RemoveRTCPMediaKey(audio.address, static_cast<uint16_t>(audio.port + 1));
        audio.address.clear();
        audio.port = 0;
    }
    if (faxAddress.empty() || faxAddress == "0.0.0.0" || faxPort == 0)
        return;
    call.AddRTPMediaKey(faxAddress, faxPort, caller ? MEDIA_DEST_OTHER : MEDIA_SOURCE_OTHER,
                        CPayloadMap(), owner);
}

} // namespace

int RtpmapToPayloadType(std::string_view encoding) {
    // The table is in lower case.
    for (const RtpmapEntry& entry : kAudioRtpmaps) {
        if (siptext::EqualsNoCase(encoding, entry.encoding))
            return entry.codec;
    }
    return -1;
}

int VideoRtpmapToPayloadType(std::string_view encoding) {
    for (const RtpmapEntry& entry : kVideoRtpmaps) {
        if (encoding == entry.encoding)
            return entry.codec;
    }
    return -1;
}

int GetSDP(const CAPO* flow, CSipCall* call, CSipMessage* message, const CClock_Time& time) {
    if (message == nullptr || !message->HasSDP()) {
        LogTrafficOverride(TrafficLine::SdpMissing, time,
                           "***** GetSDPValues: No SDP found in message:\n%s",
                           message != nullptr ? message->GetGivenText().c_str() : "");
        return SDP_NONE;
    }
    if (flow == nullptr || call == nullptr)
        return SDP_NONE;
    const Lines lines = message->Lines();
    const bool caller = DescribesCaller(*flow, *call, *message);
    const std::string& owner = flow->GetSourceAddress();

    const SessionDescription description = ReadDescription(lines);
    const CSDPConnectionDataLine* session = description.session;
    static const std::string kNoAddress;
    const std::string& sessionAddress = session != nullptr ? session->GetAddress() : kNoAddress;
    bool addressFound = false;

    // Audio, unless fax replaced it: an image medium with no audio, or with the audio stream
    // refused (port 0).
    const MediaDescription& audio = description.audio;
    const std::string& audioAddress =
        audio.connection != nullptr ? audio.connection->GetAddress() : kNoAddress;
    const MediaDescription& fax = description.fax;
    if (fax.media != nullptr && (audio.media == nullptr || MediaPort(*audio.media) == 0)) {
        const std::string& faxAddress =
            fax.connection != nullptr ? fax.connection->GetAddress() : sessionAddress;
        MoveAudioToFax(*call, call->media[caller ? CSipCall::CALLER_AUDIO : CSipCall::CALLEE_AUDIO],
                       faxAddress, MediaPort(*fax.media), caller, owner);
    } else if (audio.media != nullptr && (audio.connection != nullptr || session != nullptr)) {
        CAnnouncedMedia& side =
            call->media[caller ? CSipCall::CALLER_AUDIO : CSipCall::CALLEE_AUDIO];
        const uint16_t port = MediaPort(*audio.media);
        const std::string& address = audio.connection != nullptr ? audioAddress : sessionAddress;
        ReadRtpmaps(lines, audio.mediaIndex, &RtpmapToPayloadType, side.payloads);
        addressFound = true;
        // A hold (0.0.0.0) keeps the address the side announced before; a repeated offer
        // changes nothing.
        if (address != "0.0.0.0" && !(address == side.address && port == side.port)) {
            side.address = address;
            side.port = port;
            const int type = caller ? MEDIA_DEST_AUDIO : MEDIA_SOURCE_AUDIO;
            call->AddRTPMediaKey(address, port, type, side.payloads, owner);
            call->AddRTCPMediaKey(address, static_cast<uint16_t>(port + 1), type, side.payloads,
                                  owner);
            // TODO(media): copy the address and port into the side's embedded audio channel
            // once the media channel classes exist.
        }
    } else {
        LogTrafficOverride(TrafficLine::SdpAudioError, time,
                           "***** GetSDP Error parsing SDP: Audio = %x, IP = %s, GlobalIP = %s",
                           audio.media != nullptr ? 1u : 0u, audioAddress.c_str(),
                           sessionAddress.c_str());
    }

    // Video: the announced address and both keys are set every time.
    const MediaDescription& video = description.video;
    if (video.media != nullptr && (video.connection != nullptr || session != nullptr)) {
        CAnnouncedMedia& side =
            call->media[caller ? CSipCall::CALLER_VIDEO : CSipCall::CALLEE_VIDEO];
        const uint16_t port = MediaPort(*video.media);
        const std::string& address =
            video.connection != nullptr ? video.connection->GetAddress() : sessionAddress;
        ReadRtpmaps(lines, video.mediaIndex, &VideoRtpmapToPayloadType, side.payloads);
        side.address = address;
        side.port = port;
        const int type = caller ? MEDIA_DEST_VIDEO : MEDIA_SOURCE_VIDEO;
        call->AddRTPMediaKey(address, port, type, side.payloads, owner);
        call->AddRTCPMediaKey(address, static_cast<uint16_t>(port + 1), type, side.payloads, owner);
        addressFound = true;
    }

    if (audio.media == nullptr) {
        LogTrafficOverride(
            TrafficLine::SdpNoAudio, time,
            "GetSDP: No audio found in SDP for call %s. Payload\n%.*s", call->GetCallID().c_str(),
            static_cast<int>(message->GetPayload().size()), message->GetPayload().data());
    }
    if (audio.media == nullptr && video.media == nullptr)
        return SDP_NO_MEDIA;
    if (addressFound)
        return SDP_ADDRESS_FOUND;
    LogTrafficOverride(TrafficLine::SdpNoAddress, time,
                       "***** Addresses not found: Audio = %s, IP = %s, GlobalIP = %s",
                       audio.media != nullptr ? audio.media->GetText().c_str() : "",
                       audioAddress.c_str(), sessionAddress.c_str());
    return SDP_NO_ADDRESS;
}
