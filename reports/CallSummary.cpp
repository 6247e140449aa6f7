#include "reports/CallSummary.h"

#include "calls/MediaKeys.h"
#include "calls/QualityRollup.h"
#include "calls/SipCall.h"
#include "calls/SkinnyCall.h"
#include "calls/VoIPCall.h"
#include "capture/PacketText.h"
#include "core/Log.h"
#include "core/TextHelpers.h"
#include "h323/H323Call.h"
#include "media/CallMediaChannels.h"
#include "media/FinishedStream.h"
#include "media/RTCP_Media_Channel.h"
#include "media/RTP_Media_Channel.h"
#include "platform/StrFormat.h"

#include <ctime>
#include <vector>

namespace {

using Field = CCallSummary::Field;

Field At(int base, int offset) {
    return static_cast<Field>(base + offset);
}

std::string Thousands(int64_t value) {
    std::string out;
    FormatThousands64String(value, out);
    return out;
}

std::string Decimals(double value, int decimals) {
    std::string out;
    FormatDecimalThousandsString(value, decimals, out);
    return out;
}

// Where the fields of one of the call's four streams lie.
struct StreamPlaces {
    int basic;         // format, packets, jitter, intervals, (R factor, MOS,) lost
    int reported;      // the RTCP channel's jitter and loss
    int extended;      // addresses, bandwidth, TOS, score, times, counters
    bool audio;        // audio blocks carry R factor and MOS
    bool plainPackets; // the packet count without separators
};

constexpr StreamPlaces kSourceAudio{CCallSummary::srcAudioFormat,
                                    CCallSummary::srcAudioReportedJitter,
                                    CCallSummary::srcAudioDestAddress, true, true};
constexpr StreamPlaces kDestAudio{CCallSummary::dstAudioFormat,
                                  CCallSummary::dstAudioReportedJitter,
                                  CCallSummary::dstAudioDestAddress, true, false};
constexpr StreamPlaces kSourceVideo{CCallSummary::srcVideoFormat,
                                    CCallSummary::srcVideoReportedJitter,
                                    CCallSummary::srcVideoDestAddress, false, false};
constexpr StreamPlaces kDestVideo{CCallSummary::dstVideoFormat,
                                  CCallSummary::dstVideoReportedJitter,
                                  CCallSummary::dstVideoDestAddress, false, false};

// What the voice-quality stream of an audio channel knows; all zero when it took no packet.
struct VoiceQuality {
    bool valid = false;
    VQmonStreamMetrics stream{};
    bool hasPackets = false;
    VQmonPacketMetrics packets{};
    VQmonG107Params g107{};
    bool hasG107 = false;
};

// A call still setting up has no quality block to show.
VoiceQuality ReadVoiceQuality(CRTP_Media_Channel& channel, bool callPastSetup) {
    VoiceQuality quality;
    if (callPastSetup)
        quality.valid = channel.voiceQuality.PeekQOSInfo(quality.stream);
    if (!quality.valid)
        quality.stream = VQmonStreamMetrics{};
    quality.hasPackets = channel.voiceQuality.GetVoiceQualityBlock(quality.packets);
    quality.hasG107 = channel.voiceQuality.GetG107Params(quality.g107);
    return quality;
}

int64_t StreamDurationMicroseconds(const CRTP_Media_Channel& channel) {
    if (channel.packets == 0)
        return 0;
    return channel.lastPacketTime.GetTime() - channel.startTime.GetTime();
}

void FillBasicStream(CCallSummary& s, const StreamPlaces& at, CRTP_Media_Channel& channel,
                     const VoiceQuality& quality) {
    s[At(at.basic, 0)] = channel.codecDescription;
    s[At(at.basic, 1)] = at.plainPackets
                             ? StrFormat("%llu", static_cast<unsigned long long>(channel.packets))
                             : Thousands(static_cast<int64_t>(channel.packets));
    s[At(at.basic, 2)] = Decimals(channel.jitter.GetLast(), 2);
    s[At(at.basic, 3)] = Decimals(channel.jitter.GetMin(), 2);
    s[At(at.basic, 4)] = Decimals(channel.jitter.GetMax(), 2);
    s[At(at.basic, 5)] = Decimals(channel.packetInterval.GetMean(), 2);
    s[At(at.basic, 6)] = Decimals(channel.packetInterval.GetMin(), 2);
    s[At(at.basic, 7)] = Decimals(channel.packetInterval.GetMax(), 2);
    // The loss the RTP analyzer counted from the sequence numbers: the figure the stream lists
    // and the capture tools agree on.
    const int lost = at.audio ? 10 : 8;
    s[At(at.basic, lost)] = Thousands(channel.lostPackets);
    if (at.audio) {
        s[At(at.basic, 8)] = Thousands(quality.stream.listeningR);
        s[At(at.basic, 9)] = StrFormat("%.3f", quality.stream.listeningMos / 256.0);
    }
}

void FillReportedFigures(CCallSummary& s, const StreamPlaces& at,
                         const CRTCP_Media_Channel* report) {
    const double jitter = report != nullptr ? report->jitter.GetLast() : 0.0;
    const int64_t lost = report != nullptr ? report->cumulativeLost : 0;
    s[At(at.reported, 0)] = Decimals(jitter, 3);
    s[At(at.reported, 1)] = Thousands(lost);
}

// The fields the audio and video extended blocks share: destination, bandwidth, TOS, score,
// duration, early and late packets.
void FillExtendedCommon(CCallSummary& s, const StreamPlaces& at, CRTP_Media_Channel& channel,
                        const VoiceQuality& quality) {
    s[At(at.extended, 0)] = channel.destAddress;
    s[At(at.extended, 1)] = StrFormat("%d", static_cast<int>(channel.destPort));
    s[At(at.extended, 2)] = StrFormat("%6.2f", channel.bandwidth.GetLast());
    s[At(at.extended, 3)] = GetDSCPName(channel.tos & 0xFC);
    s[At(at.extended, 4)] = StrFormat("%0.3f", channel.score);
    s[At(at.extended, 5)] =
        StrFormat("%lld", static_cast<long long>(StreamDurationMicroseconds(channel)));
    if (at.audio) {
        const int64_t early = quality.hasPackets ? quality.packets.earlyPackets : 0;
        const int64_t late = quality.hasPackets ? quality.packets.latePackets : 0;
        s[At(at.extended, 6)] = Thousands(early);
        s[At(at.extended, 7)] = Thousands(late);
    } else {
        s[At(at.extended, 6)] = StrFormat("%d", static_cast<int>(channel.earlyPackets));
        s[At(at.extended, 7)] = StrFormat("%d", static_cast<int>(channel.latePackets));
    }
}

void FillExtendedAudio(CCallSummary& s, const StreamPlaces& at, CRTP_Media_Channel& channel,
                       const VoiceQuality& quality) {
    FillExtendedCommon(s, at, channel, quality);
    const auto* audio = dynamic_cast<const CRTP_Audio_Media_Channel*>(&channel);
    const int64_t payloadSize = audio != nullptr ? audio->payloadSize : 0;
    s[At(at.extended, 8)] = StrFormat("%lld", static_cast<long long>(payloadSize));
    s[At(at.extended, 9)] = Thousands(quality.stream.conversationalR);
    s[At(at.extended, 10)] = StrFormat("%.3f", quality.stream.conversationalMos / 256.0);
    s[At(at.extended, 11)] =
        StrFormat("%d", quality.hasG107 ? static_cast<int>(quality.g107.roundTripDelay) : 0);
    s[At(at.extended, 12)] = StrFormat("%u", channel.ssrc);
    s[At(at.extended, 13)] = StrFormat("%.1f", static_cast<double>(quality.stream.oneWayDelay));
    const double durationMs = static_cast<double>(StreamDurationMicroseconds(channel)) / 1000.0;
    const double gapFill =
        quality.hasPackets
            ? static_cast<double>(quality.packets.lostPackets + quality.packets.discardedPackets) *
                  channel.perfectInterval
            : 0.0;
    s[At(at.extended, 14)] = StrFormat("%.3f", gapFill);
    s[At(at.extended, 15)] = StrFormat("%.3f", durationMs - gapFill);
}

void FillExtendedVideo(CCallSummary& s, const StreamPlaces& at, CRTP_Media_Channel& channel) {
    FillExtendedCommon(s, at, channel, VoiceQuality{});
    s[At(at.extended, 8)] = "0";
    s[At(at.extended, 9)] = StrFormat("%u", channel.ssrc);
}

// The piece of a finished call's audio that carried its talk: when the live piece of the
// channel holds no rated voice (the telephone events after the talk, under an SSRC of their
// own), the longest rated piece that ended before it, as the call's score takes it.
const CFinishedStream* TalkPiece(int mediaType, const std::vector<CFinishedStream>& finished) {
    const CFinishedStream* best = nullptr;
    for (const CFinishedStream& piece : finished) {
        if (piece.mediaType == mediaType && piece.quality.hasVoiceQuality &&
            (best == nullptr || piece.packets > best->packets))
            best = &piece;
    }
    return best;
}

void FillBasicFromPiece(CCallSummary& s, const StreamPlaces& at, const CFinishedStream& piece) {
    s[At(at.basic, 0)] = piece.codecDescription;
    s[At(at.basic, 1)] = at.plainPackets
                             ? StrFormat("%llu", static_cast<unsigned long long>(piece.packets))
                             : Thousands(static_cast<int64_t>(piece.packets));
    s[At(at.basic, 2)] = Decimals(piece.quality.lastJitter, 2);
    s[At(at.basic, 3)] = Decimals(piece.minJitter, 2);
    s[At(at.basic, 4)] = Decimals(piece.maxJitter, 2);
    s[At(at.basic, 5)] = Decimals(piece.quality.meanInterval, 2);
    s[At(at.basic, 6)] = Decimals(piece.minInterval, 2);
    s[At(at.basic, 7)] = Decimals(piece.maxInterval, 2);
    s[At(at.basic, 8)] = Thousands(piece.quality.listeningR);
    s[At(at.basic, 9)] = StrFormat("%.3f", piece.quality.listeningMos / 256.0);
    s[At(at.basic, 10)] = Thousands(piece.lostPackets);
}

// A stream the call never used carried nothing: its figures read as those of an empty stream.
void FillUnusedStream(CCallSummary& s, const StreamPlaces& at) {
    const int basic = at.audio ? 11 : 9;
    for (int i = 1; i < basic; ++i)
        s[At(at.basic, i)] = "0.00";
    s[At(at.basic, 1)] = "0";
    s[At(at.basic, basic - 1)] = "0";
    if (at.audio) {
        s[At(at.basic, 8)] = "0";
        s[At(at.basic, 9)] = "0.000";
    }
    s[At(at.extended, 1)] = "0";
    s[At(at.extended, 2)] = StrFormat("%6.2f", 0.0);
    s[At(at.extended, 3)] = GetDSCPName(0);
    s[At(at.extended, 4)] = "0.000";
    for (int i = 5; i < (at.audio ? 13 : 10); ++i)
        s[At(at.extended, i)] = "0";
    if (at.audio) {
        s[At(at.extended, 10)] = "0.000";
        s[At(at.extended, 13)] = "0.0";
        s[At(at.extended, 14)] = "0.000";
        s[At(at.extended, 15)] = "0.000";
    }
}

void FillStream(CCallSummary& s, const StreamPlaces& at, CRTP_Media_Channel* channel,
                const CRTCP_Media_Channel* report, bool callPastSetup,
                const CFinishedStream* talk = nullptr) {
    FillReportedFigures(s, at, report);
    if (channel == nullptr) {
        FillUnusedStream(s, at);
        return;
    }
    const VoiceQuality quality =
        at.audio ? ReadVoiceQuality(*channel, callPastSetup) : VoiceQuality{};
    if (at.audio && !quality.valid && talk != nullptr)
        FillBasicFromPiece(s, at, *talk);
    else
        FillBasicStream(s, at, *channel, quality);
    if (at.audio)
        FillExtendedAudio(s, at, *channel, quality);
    else
        FillExtendedVideo(s, at, *channel);
}

// A start time for a call that has none of its own: the first of its streams that started.
void TakeStreamStart(CCallSummary& s, const CRTP_Media_Channel* channel) {
    if (!s[CCallSummary::startTime].empty() || channel == nullptr)
        return;
    const int64_t seconds = channel->startTime.GetSeconds();
    if (seconds != 0)
        s[CCallSummary::startTime] = FormatCallTime(seconds);
}

void FillParties(CCallSummary& s, CVoIPCall& call) {
    if (const auto* h323 = dynamic_cast<const CH323Call*>(&call)) {
        s[CCallSummary::protocol] = "H.323";
        s[CCallSummary::sourceId] = h323->GetSourceE164();
        s[CCallSummary::sourceName] = h323->GetSourceH323ID();
        s[CCallSummary::destId] = h323->GetDestE164();
        s[CCallSummary::destName] = h323->GetDestH323ID();
        s[CCallSummary::callId] = h323->GetConferenceID();
        s[CCallSummary::confId] = h323->GetCallIdentifier();
        s[CCallSummary::sourcePort] = StrFormat("%d", h323->GetSourceSignalingPort());
        s[CCallSummary::destPort] = StrFormat("%d", h323->GetDestSignalingPort());
        s[CCallSummary::caller] = h323->callingPartyNumber;
        s[CCallSummary::called] = h323->calledPartyNumber;
        if (h323->callingCause.present != 0)
            s[CCallSummary::sourceCause] = StrFormat("%d", h323->callingCause.value);
        if (h323->answeringCause.present != 0)
            s[CCallSummary::destCause] = StrFormat("%d", h323->answeringCause.value);
    } else if (const auto* sip = dynamic_cast<const CSipCall*>(&call)) {
        s[CCallSummary::protocol] = "SIP";
        s[CCallSummary::sourceId] = sip->GetFullSourceURI();
        s[CCallSummary::sourceName] = sip->GetSourceDisplayName();
        s[CCallSummary::destId] = sip->GetDestURI();
        s[CCallSummary::destName] = sip->GetDestDisplayName();
        s[CCallSummary::callId] = sip->GetCallID();
        s[CCallSummary::sourcePort] = StrFormat("%d", sip->GetSignalingPort());
        s[CCallSummary::destPort] = StrFormat("%d", sip->GetDestSignalingPort());
    } else if (const auto* skinny = dynamic_cast<const CSkinnyCall*>(&call)) {
        // A Skinny call is named as such, with its stations' numbers and names and its call
        // reference, rather than left without protocol and parties.
        s[CCallSummary::protocol] = "Skinny";
        s[CCallSummary::sourceId] = skinny->sourceId;
        s[CCallSummary::sourceName] = skinny->sourceName;
        s[CCallSummary::destId] = skinny->destId;
        s[CCallSummary::destName] = skinny->destName;
        s[CCallSummary::callId] = StrFormat("%d", skinny->GetCallReference());
        s[CCallSummary::sourcePort] = StrFormat("%d", skinny->GetSourcePort());
        s[CCallSummary::destPort] = StrFormat("%d", skinny->GetDestPort());
    } else {
        s[CCallSummary::protocol] = "UNK";
    }
}

void FillOutcome(CCallSummary& s, CVoIPCall& call) {
    s[CCallSummary::duration] = FormatCallDuration(call.GetDuration());
    s[CCallSummary::startTime] = FormatCallTime(call.GetStartTime());
    s[CCallSummary::endTime] = FormatCallTime(call.GetEndTime());
    if (call.GetEndTime() == 0) {
        s[CCallSummary::result] = "Connected";
    } else {
        s[CCallSummary::result] = call.HasError() ? "Failed" : "Passed";
        s[CCallSummary::terminator] = call.GetCallTerminatorText();
        s[CCallSummary::errorCode] = StrFormat("%d", call.GetErrorCode());
    }
    s[CCallSummary::errorText] = call.GetLastError();
    s[CCallSummary::sourceAddress] = call.GetSourceAddress();
    s[CCallSummary::destAddress] = call.GetDestAddress();
    s[CCallSummary::sourceMac] = call.sourceMAC;
    s[CCallSummary::sourceDesc] = call.sourceDescription;
    s[CCallSummary::destMac] = call.destMAC;
    s[CCallSummary::destDesc] = call.destDescription;
    // A call still up when the run stopped is rated as it stands; an ended one keeps its scores.
    const CallQualityScores scores = CurrentQualityScores(call);
    s[CCallSummary::score] = StrFormat("%0.3f", scores.overall);
    s[CCallSummary::signalScore] = StrFormat("%0.3f", scores.signalling);
    s[CCallSummary::mediaScore] = StrFormat("%0.3f", scores.media);
}

} // namespace

std::string FormatCallDuration(long long seconds) {
    if (seconds < 0)
        seconds = 0;
    return StrFormat("%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string FormatCallTime(long long seconds) {
    return seconds == 0 ? std::string() : FormatLocalTime(seconds, "%Y-%m-%d %H:%M:%S");
}

CCallSummary::CCallSummary() {
    Clear();
}

void CCallSummary::Clear() {
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (i != static_cast<size_t>(dialPlanText))
            m_fields[i].clear();
    }
    directionIn = false;
    directionOut = false;
}

void CCallSummary::Build(CVoIPCall* call) {
    Clear();
    if (call == nullptr) {
        LogDebug("CCallSummary::Build - Received NULL Call");
        return;
    }
    CCallSummary& s = *this;
    FillOutcome(s, *call);
    FillParties(s, *call);

    CCallMediaChannels* media = CCallMediaChannels::Of(*call);
    if (media == nullptr)
        return;
    const bool pastSetup = call->GetState() > STATE_CONNECTING;
    const std::vector<CFinishedStream> finished = media->FinishedStreams();
    FillStream(s, kSourceAudio, media->sourceAudio.Find(), media->sourceAudioRtcp.Find(), pastSetup,
               TalkPiece(MEDIA_SOURCE_AUDIO, finished));
    FillStream(s, kSourceVideo, media->sourceVideo.Find(), media->sourceVideoRtcp.Find(),
               pastSetup);
    TakeStreamStart(s, media->sourceVideo.Find());
    FillStream(s, kDestAudio, media->destAudio.Find(), media->destAudioRtcp.Find(), pastSetup,
               TalkPiece(MEDIA_DEST_AUDIO, finished));
    TakeStreamStart(s, media->destAudio.Find());
    FillStream(s, kDestVideo, media->destVideo.Find(), media->destVideoRtcp.Find(), pastSetup);
}
