#include "media/MediaRollupSink.h"

#include "calls/MediaKeys.h"
#include "calls/VoIPCall.h"
#include "core/Statistics.h"
#include "media/CallMediaChannels.h"
#include "media/FinishedStream.h"
#include "media/RTP_Media_Channel.h"
#include "media/RTP_Media_Channel_List.h"

namespace {

CRTP_Media_Channel* StreamOf(const CVoIPCall& call, CCallRollupSink::Stream stream) {
    CCallMediaChannels* media = CCallMediaChannels::Of(call);
    if (media == nullptr)
        return nullptr;
    switch (stream) {
    case CCallRollupSink::SOURCE_AUDIO:
        return media->sourceAudio.get();
    case CCallRollupSink::DEST_AUDIO:
        return media->destAudio.get();
    case CCallRollupSink::SOURCE_VIDEO:
        return media->sourceVideo.get();
    case CCallRollupSink::DEST_VIDEO:
        return media->destVideo.get();
    case CCallRollupSink::kStreamCount:
        break;
    }
    return nullptr;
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
    CRTP_Media_Channel* channel = StreamOf(call, stream);
    if (channel == nullptr)
        return false;
    const bool audio =
        stream == CCallRollupSink::SOURCE_AUDIO || stream == CCallRollupSink::DEST_AUDIO;
    in = ReadQualityInputs(*channel, audio, peek);
    if (audio)
        TakeFinishedVoiceInputs(call, stream, in);
    return true;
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
    if (CRTP_Media_Channel* channel = StreamOf(call, stream))
        channel->score = score;
}

void CMediaRollupSink::ReleaseMedia(CVoIPCall& call) {
    CCallMediaChannels* media = CCallMediaChannels::Of(call);
    if (media == nullptr || !media->StopStreams())
        return;
    for (auto* audio : {media->sourceAudio.get(), media->destAudio.get()}) {
        if (!audio->IsPending())
            LowerStreamCount(g_AudioChannelsRtp);
    }
    for (auto* video : {media->sourceVideo.get(), media->destVideo.get()}) {
        if (!video->IsPending())
            LowerStreamCount(g_VideoChannelsRtp);
    }
}

void InstallMediaSupport() {
    SetCallMediaFactory(MakeCallMedia);
    SetCallRollupSink(std::make_shared<CMediaRollupSink>());
    SetStatisticsFigureSource(StatisticsFigure::RogueChannels, RogueChannelCount);
}

void UninstallMediaSupport() {
    SetCallMediaFactory(nullptr);
    SetCallRollupSink(nullptr);
    SetStatisticsFigureSource(StatisticsFigure::RogueChannels, nullptr);
}
