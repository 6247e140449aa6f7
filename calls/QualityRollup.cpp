// How a finished call is rated and released, once.

#include "calls/QualityRollup.h"

#include "calls/NetworkMetrics.h"
#include "calls/VoIPCall.h"
#include "core/Configuration.h"
#include "core/Log.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace quality_detail {
std::atomic<bool> g_voiceQualityAvailable{true};
}

namespace {

using quality_detail::g_voiceQualityAvailable;
std::mutex g_sinkLock;
CallRollupSinks g_sinks; // guarded by g_sinkLock

double Cap(double value) {
    return std::min(value, 100.0);
}

// A weighted mean of the components that were computed.
struct Weighted {
    double sum = 0;
    double weights = 0;
    void Add(double value, double weight) {
        sum += Cap(value) * weight;
        weights += weight;
    }
    double Mean() const { return weights > 0 ? sum / weights : 0; }
};

// Reading a stream's inputs for the call's final scores also stores each stream's score and
// samples its voice-quality series; a look changes nothing.
enum class Reading { Final, Look };

CallQualityScores RateCall(CVoIPCall& call, CCallRollupSink& out, Reading reading);

void IntervalAndJitter(const StreamQualityInputs& in, Weighted& score, double weight) {
    if (in.meanInterval > 0)
        score.Add(in.perfectInterval / in.meanInterval * 100, weight);
    if (in.lastJitter > 0 && in.perfectInterval > 0)
        score.Add((in.perfectInterval - in.meanJitter) / in.perfectInterval * 100, weight);
}

} // namespace

double QualityScores::AudioStream(const StreamQualityInputs& in, const char* side) {
    if (in.packets == 0)
        return 0;
    Weighted score;
    IntervalAndJitter(in, score, 0.1);
    if (in.hasVoiceQuality && g_voiceQualityAvailable.load(std::memory_order_relaxed)) {
        if (in.listeningR != 0 && in.perfectListeningR != 0) {
            score.Add(in.listeningR / in.perfectListeningR * 100, 0.3);
        } else {
            LogDebug("%s Audio: The Telchemy structure contain invalid listening listening R "
                     "Factor  data.",
                     side);
            LogContinuation("t.streamRlistening = '%d', RTP_%s_Audio_Channel.Perfect_Listening_R_"
                            "Factor = '%0.3f'",
                            in.listeningR, side, in.perfectListeningR);
        }
        if (in.listeningMos != 0 && in.perfectListeningMos != 0)
            score.Add(in.listeningMos / 256.0 / in.perfectListeningMos * 100, 0.3);
        else
            LogDebug("%s Audio: The Telchemy structure contain invalid listening MOS score data.",
                     side);
        if (in.conversationalR != 0 && in.perfectConversationalR != 0) {
            score.Add(in.conversationalR / in.perfectConversationalR * 100, 0.1);
        } else {
            LogDebug("%s Audio: The Telchemy structure contain invalid conversational R Factor "
                     "data.",
                     side);
            LogContinuation("t.streamRconversational = '%d', RTP_%s_Audio_Channel.Perfect_"
                            "Conversational_R_Factor = '%0.3f'",
                            in.conversationalR, side, in.perfectConversationalR);
        }
        if (in.conversationalMos != 0 && in.perfectConversationalMos != 0)
            score.Add(in.conversationalMos / 256.0 / in.perfectConversationalMos * 100, 0.1);
        else
            LogDebug("%s Audio: The Telchemy structure contain invalid conversational MOS score "
                     "data.",
                     side);
    }
    return score.Mean();
}

double QualityScores::VideoStream(const StreamQualityInputs& in) {
    if (in.packets == 0)
        return 0;
    Weighted score;
    IntervalAndJitter(in, score, 0.5);
    return score.Mean();
}

double QualityScores::Media(double sourceAudio, double destAudio, double sourceVideo,
                            double destVideo) {
    double sum = 0;
    double weights = 0;
    const std::pair<double, double> streams[] = {
        {sourceAudio, 0.3}, {destAudio, 0.3}, {sourceVideo, 0.2}, {destVideo, 0.2}};
    for (const auto& [score, weight] : streams) {
        if (score == 0)
            continue;
        sum += score * weight;
        weights += weight;
    }
    return weights > 0 ? Cap(sum / weights) : 0;
}

double QualityScores::Signalling(int64_t initialResponse, int64_t ringingDelay, int64_t teardown) {
    double sum = 0;
    int count = 0;
    const std::pair<int64_t, double> delays[] = {
        {initialResponse, 30000}, {ringingDelay, 30000}, {teardown, 15000}};
    for (const auto& [micros, limit] : delays) {
        const double ms = static_cast<double>(micros / 1000);
        if (ms <= 0)
            continue;
        sum += std::min(1.0, std::max(0.0, limit - ms) / limit) * 100;
        ++count;
    }
    return count > 0 ? Cap(sum / count) : 0;
}

double QualityScores::Overall(double media, double signalling, double previous) {
    if (media != 0 && signalling != 0)
        return Cap((signalling * 0.2 + media * 0.8) / (0.8 + 0.2));
    if (media != 0)
        return Cap(media);
    if (signalling != 0)
        return Cap(signalling);
    return previous;
}

void SetVoiceQualityAvailable(bool available) {
    g_voiceQualityAvailable.store(available, std::memory_order_relaxed);
}

void AddCallRollupSink(std::shared_ptr<CCallRollupSink> sink) {
    if (!sink)
        return;
    std::lock_guard lock(g_sinkLock);
    if (std::find(g_sinks.begin(), g_sinks.end(), sink) == g_sinks.end())
        g_sinks.push_back(std::move(sink));
}

void RemoveCallRollupSink(const std::shared_ptr<CCallRollupSink>& sink) {
    std::lock_guard lock(g_sinkLock);
    std::erase(g_sinks, sink);
}

void ClearCallRollupSinks() {
    std::lock_guard lock(g_sinkLock);
    g_sinks.clear();
}

CallRollupSinks GetCallRollupSinks() {
    std::lock_guard lock(g_sinkLock);
    return g_sinks;
}

namespace {

// The first sink that holds the call's stream gives its inputs.
bool ReadStreamInputs(const CallRollupSinks& sinks, CVoIPCall& call, CCallRollupSink::Stream stream,
                      Reading reading, StreamQualityInputs& in) {
    for (const auto& sink : sinks) {
        if (reading == Reading::Final ? sink->GetStreamInputs(call, stream, in)
                                      : sink->PeekStreamInputs(call, stream, in))
            return true;
    }
    return false;
}

CallQualityScores RateCall(CVoIPCall& call, const CallRollupSinks& sinks, Reading reading) {
    double streams[CCallRollupSink::kStreamCount] = {};
    const char* sides[] = {"Source", "Destination"};
    for (int i = 0; i < CCallRollupSink::kStreamCount; ++i) {
        StreamQualityInputs in;
        const auto stream = static_cast<CCallRollupSink::Stream>(i);
        if (!ReadStreamInputs(sinks, call, stream, reading, in))
            continue;
        streams[i] = i < CCallRollupSink::SOURCE_VIDEO ? QualityScores::AudioStream(in, sides[i])
                                                       : QualityScores::VideoStream(in);
        if (reading == Reading::Final) {
            if (i < CCallRollupSink::SOURCE_VIDEO)
                AddAudioStreamMetrics(in);
            for (const auto& sink : sinks)
                sink->SetStreamScore(call, stream, streams[i]);
        }
    }
    CallQualityScores scores;
    scores.media = QualityScores::Media(streams[0], streams[1], streams[2], streams[3]);
    scores.signalling = QualityScores::Signalling(call.GetInitialResponseTime(),
                                                  call.GetRingingDelay(), call.GetTeardownTime());
    scores.overall =
        QualityScores::Overall(scores.media, scores.signalling, call.GetOverallScore());
    return scores;
}

// Every sink's trace of `kind` that its settings select, or every sink's when `requested`.
void WriteTraces(const CallRollupSinks& sinks, CVoIPCall& call, CCallRollupSink::TraceKind kind,
                 bool requested) {
    for (const auto& sink : sinks) {
        if (requested || sink->TraceEnabled(kind))
            sink->WriteTrace(call, kind);
    }
}

} // namespace

CallQualityScores CurrentQualityScores(CVoIPCall& call) {
    if (call.IsRolledUp()) {
        CallQualityScores kept;
        kept.overall = call.GetOverallScore();
        kept.signalling = call.GetSignallingScore();
        kept.media = call.GetMediaScore();
        return kept;
    }
    return RateCall(call, GetCallRollupSinks(), Reading::Look);
}

void CVoIPCall::UpdateQualityMetrics(int isRegistration) {
    if (IsComplete())
        return;
    // Once per call, whichever thread (analyzer or timer) ends it first. A call that a stop
    // found still up has its rows already: its end rates and releases it without new rows.
    int was = ROLLUP_NONE;
    const bool reported = !m_rolledUp.compare_exchange_strong(was, ROLLUP_AT_END);
    if (reported &&
        (was != ROLLUP_AT_STOP || !m_rolledUp.compare_exchange_strong(was, ROLLUP_AT_END)))
        return;
    const CallRollupSinks sinks = GetCallRollupSinks();

    const CallQualityScores scores = RateCall(*this, sinks, Reading::Final);
    SetScores(scores.overall, scores.signalling, scores.media);

    RemoveRTPMediaKeys();
    RemoveRTCPMediaKeys();
    for (const auto& sink : sinks)
        sink->ReleaseMedia(*this);
    if (!reported)
        WriteRows(sinks, isRegistration);
    WriteTraces(sinks, *this, CCallRollupSink::TRACE_CALL, IsTraceRequested());
    if (IsWatched())
        WriteTraces(sinks, *this, CCallRollupSink::TRACE_WATCH, false);
    CDataConnection::Complete();
    if (HasError())
        WriteTraces(sinks, *this, CCallRollupSink::TRACE_ERROR, false);
}

void CVoIPCall::WriteRows(const CallRollupSinks& sinks, int isRegistration) {
    if (Configuration.GetDatabaseEnabled()) {
        for (const auto& sink : sinks)
            sink->WriteToDatabase(*this);
    }
    if (isRegistration != 0)
        return;
    for (const auto& sink : sinks)
        sink->WriteReportRows(*this);
    using S = CCallRollupSink;
    const std::pair<S::Side, S::Medium> xr[] = {{S::SIDE_SOURCE, S::MEDIUM_AUDIO},
                                                {S::SIDE_SOURCE, S::MEDIUM_VIDEO},
                                                {S::SIDE_DEST, S::MEDIUM_AUDIO},
                                                {S::SIDE_DEST, S::MEDIUM_VIDEO}};
    for (const auto& [side, medium] : xr) {
        for (const auto& sink : sinks) {
            if (sink->HasRtcpXr(*this, side, medium))
                sink->WriteRtcpXrRow(*this, side, medium);
        }
    }
}

bool CVoIPCall::ReportAtStop() {
    if (IsComplete() || IsRegistration())
        return false;
    int was = ROLLUP_NONE;
    if (!m_rolledUp.compare_exchange_strong(was, ROLLUP_AT_STOP))
        return false;
    // The rows take the scores as they stand (CurrentQualityScores); the call keeps none yet.
    WriteRows(GetCallRollupSinks(), 0);
    return true;
}
