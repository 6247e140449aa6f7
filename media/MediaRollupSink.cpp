#include "media/MediaRollupSink.h"

#include "calls/MediaKeys.h"
#include "calls/VoIPCall.h"
#include "core/Statistics.h"
#include "media/CallMediaChannels.h"
#include "media/FinishedStream.h"
#include "media/RTP_Media_Channel.h"
#include "media/RTP_Media_Channel_List.h"

namespace {

// The call's channel for `stream`, null when the call has none or has not used it.
CRTP_Media_Channel* StreamOf(const CCallMediaChannels& media, CCallRollupSink::Stream stream) {
    switch (stream) {
    case CCallRollupSink::SOURCE_AUDIO:
        return media.sourceAudio.Find();
    case CCallRollupSink::DEST_AUDIO:
        return media.destAudio.Find();
    case CCallRollupSink::SOURCE_VIDEO:
        return media.sourceVideo.Find();
    case CCallRollupSink::DEST_VIDEO:
        return media.destVideo.Find();
    case CCallRollupSink::kStreamCount:
        break;
    }
    return nullptr;
}

// What a stream the call never used reads as: a channel of its class that carried nothing. It is
// only read (a channel without packets has no voice-quality stream to bring up to date), and
// never destroyed, so that no roll-up at the end of the process finds it gone.
CRTP_Media_Channel& UnusedStream(CCallRollupSink::Stream stream) {
    static CRTP_Audio_Media_Channel& unusedAudio = *new CRTP_Audio_Media_Channel();
    static CRTP_Video_Media_Channel& unusedVideo = *new CRTP_Video_Media_Channel();
    if (stream == CCallRollupSink::SOURCE_AUDIO || stream == CCallRollupSink::DEST_AUDIO)
        return unusedAudio;
    return unusedVideo;
}

// The channel's place among the call's media types.
int MediaTypeOf(CCallRollupSink::Stream stream) {
    switch (stream) {
    case CCallRollupSink::SOURCE_AUDIO:
        return MEDIA_SOURCE_AUDIO;
    case CCallRollupSink::DEST_AUDIO:
        return MEDIA_DEST_AUDIO;
    case CCallRollupSink::SOURCE_VIDEO:
        return MEDIA_SOURCE_VIDEO;
    case CCallRollupSink::DEST_VIDEO:
        return MEDIA_DEST_VIDEO;
    case CCallRollupSink::kStreamCount:
        break;
    }
    return MEDIA_NONE;
}

// A direction whose live piece carries no rated voice (the telephone events after the talk,
// with an SSRC of their own) is rated by its longest finished piece that was rated, so the talk
// the call carried is not lost from its score.
void TakeFinishedVoiceInputs(const CVoIPCall& call, CCallRollupSink::Stream stream,
                             StreamQualityInputs& in) {
    if (in.hasVoiceQuality)
        return;
    const CCallMediaChannels* media = CCallMediaChannels::Of(call);
    if (media == nullptr)
        return;
    const CFinishedStream* best = nullptr;
    const std::vector<CFinishedStream> finished = media->FinishedStreams();
    for (const CFinishedStream& piece : finished) {
        if (piece.mediaType == MediaTypeOf(stream) && piece.quality.hasVoiceQuality &&
            (best == nullptr || piece.packets > best->packets))
            best = &piece;
    }
    if (best != nullptr)
        in = best->quality;
}

// A look (`peek`) brings the voice-quality figures up to date without sampling their series.
bool ReadStreamInputs(CVoIPCall& call, CCallRollupSink::Stream stream, bool peek,
                      StreamQualityInputs& in) {
    const CCallMediaChannels* media = CCallMediaChannels::Of(call);
    if (media == nullptr)
        return false;
    CRTP_Media_Channel* channel = StreamOf(*media, stream);
    const bool audio =
        stream == CCallRollupSink::SOURCE_AUDIO || stream == CCallRollupSink::DEST_AUDIO;
    in = ReadQualityInputs(channel != nullptr ? *channel : UnusedStream(stream), audio, peek);
    if (audio)
        TakeFinishedVoiceInputs(call, stream, in);
    return true;
}

// One sink for the process: installing again adds nothing.
const std::shared_ptr<CCallRollupSink>& MediaSink() {
    static const std::shared_ptr<CCallRollupSink> sink = std::make_shared<CMediaRollupSink>();
    return sink;
}

int64_t RogueChannelCount() {
    return static_cast<int64_t>(RogueChannelList().GetCount());
}

} // namespace

bool CMediaRollupSink::GetStreamInputs(CVoIPCall& call, Stream stream, StreamQualityInputs& in) {
    return ReadStreamInputs(call, stream, false, in);
}

bool CMediaRollupSink::PeekStreamInputs(CVoIPCall& call, Stream stream, StreamQualityInputs& in) {
    return ReadStreamInputs(call, stream, true, in);
}

void CMediaRollupSink::SetStreamScore(CVoIPCall& call, Stream stream, double score) {
    // A stream the call never used keeps no score: it reads as 0, which is what it would get.
    const CCallMediaChannels* media = CCallMediaChannels::Of(call);
    if (CRTP_Media_Channel* channel = media != nullptr ? StreamOf(*media, stream) : nullptr)
        channel->score = score;
}

void CMediaRollupSink::ReleaseMedia(CVoIPCall& call) {
    CCallMediaChannels* media = CCallMediaChannels::Of(call);
    if (media == nullptr || !media->StopStreams())
        return;
    // A channel never made was never set up, so it was never counted.
    for (auto* audio : {media->sourceAudio.Find(), media->destAudio.Find()}) {
        if (audio != nullptr && !audio->IsPending())
            LowerStreamCount(g_AudioChannelsRtp);
    }
    for (auto* video : {media->sourceVideo.Find(), media->destVideo.Find()}) {
        if (video != nullptr && !video->IsPending())
            LowerStreamCount(g_VideoChannelsRtp);
    }
}

void InstallMediaSupport() {
    SetCallMediaFactory(MakeCallMedia);
    AddCallRollupSink(MediaSink());
    SetStatisticsFigureSource(StatisticsFigure::RogueChannels, RogueChannelCount);
}

void UninstallMediaSupport() {
    SetCallMediaFactory(nullptr);
    RemoveCallRollupSink(MediaSink());
    SetStatisticsFigureSource(StatisticsFigure::RogueChannels, nullptr);
}
