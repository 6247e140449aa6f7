#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CVoIPCall;

// What one RTP stream of a call offers for its score: its packet count, interval and jitter
// figures in milliseconds, and the voice-quality values (R factors 0-255, MOS in 1/256) when
// the voice-quality engine gave any.
struct StreamQualityInputs {
    uint64_t packets = 0;
    double meanInterval = 0;
    double lastJitter = 0;
    double meanJitter = 0;
    double perfectInterval = 0;
    bool hasVoiceQuality = false;
    int listeningR = 0;
    int conversationalR = 0;
    int listeningMos = 0;
    int conversationalMos = 0;
    double perfectListeningR = 0;
    double perfectListeningMos = 0;
    double perfectConversationalR = 0;
    double perfectConversationalMos = 0;
};

// The scores, each capped at 100 and 0 when nothing could be rated; there is no lower bound.
namespace QualityScores {
// `side` names the stream in the debug lines about unusable voice-quality values ("Source",
// "Destination").
double AudioStream(const StreamQualityInputs& in, const char* side);
double VideoStream(const StreamQualityInputs& in);
double Media(double sourceAudio, double destAudio, double sourceVideo, double destVideo);
// Intervals in microseconds, -1 or 0 when absent.
double Signalling(int64_t initialResponse, int64_t ringingDelay, int64_t teardown);
// Both non-zero: weighted 0.2 signalling, 0.8 media; one non-zero: that one; none: `previous`.
double Overall(double media, double signalling, double previous);
} // namespace QualityScores

// One of the parts a finished call feeds: its media streams, report rows, database rows, trace
// files. Each owner adds its own sink at start-up and implements only its own steps; the roll-up
// runs each step on every sink in the order they were added. Without any the roll-up scores the
// signalling and completes the call.
class CCallRollupSink {
public:
    enum Stream : int { SOURCE_AUDIO, DEST_AUDIO, SOURCE_VIDEO, DEST_VIDEO, kStreamCount };
    enum TraceKind : int { TRACE_CALL = 11, TRACE_ERROR = 12, TRACE_WATCH = 13 };
    enum Side : int { SIDE_SOURCE = 88, SIDE_DEST = 77 };
    enum Medium : int { MEDIUM_AUDIO = 11, MEDIUM_VIDEO = 22 };

    virtual ~CCallRollupSink() = default;
    // False when the call has no such stream, or when the sink holds no streams: the first sink
    // that answers gives the inputs.
    virtual bool GetStreamInputs(CVoIPCall&, Stream, StreamQualityInputs&) { return false; }
    // The same inputs for a look at a call still going: the streams' series take no sample.
    virtual bool PeekStreamInputs(CVoIPCall&, Stream, StreamQualityInputs&) { return false; }
    virtual void SetStreamScore(CVoIPCall&, Stream, double) {}
    // Lowers the active stream counts and closes the streams' capture files and voice-quality
    // streams.
    virtual void ReleaseMedia(CVoIPCall&) {}
    virtual void WriteToDatabase(CVoIPCall&) {}
    // The CDR, Call Summary, Watch Summary and Error Summary rows the report settings select.
    virtual void WriteReportRows(CVoIPCall&) {}
    virtual bool HasRtcpXr(CVoIPCall&, Side, Medium) { return false; }
    virtual void WriteRtcpXrRow(CVoIPCall&, Side, Medium) {}
    // Whether the report settings ask for the trace of that kind.
    virtual bool TraceEnabled(TraceKind) { return false; }
    virtual void WriteTrace(CVoIPCall&, TraceKind) {}
};

// A call's three scores, each 0 when nothing could be rated.
struct CallQualityScores {
    double overall = 0;
    double signalling = 0;
    double media = 0;
};

// The scores of a call as they stand. A rated call (one that has ended) gives the scores it
// keeps; a call still going is rated from its streams and signalling so far, as its end would
// rate it, without changing the call or its streams.
CallQualityScores CurrentQualityScores(CVoIPCall& call);

// Cleared at start-up when the voice-quality engine could not be set up: its values are then
// left out of the scores.
void SetVoiceQualityAvailable(bool available);
// Whether the voice-quality engine was set up: the media analyzers create and feed
// voice-quality streams only then. Inline: every audio datagram asks.
namespace quality_detail {
extern std::atomic<bool> g_voiceQualityAvailable;
}
inline bool IsVoiceQualityAvailable() {
    return quality_detail::g_voiceQualityAvailable.load(std::memory_order_relaxed);
}

// The sinks of the roll-up, in the order they were added. Adding a sink already in the list
// changes nothing, so an install may run more than once.
using CallRollupSinks = std::vector<std::shared_ptr<CCallRollupSink>>;
void AddCallRollupSink(std::shared_ptr<CCallRollupSink> sink);
void RemoveCallRollupSink(const std::shared_ptr<CCallRollupSink>& sink);
void ClearCallRollupSinks();
CallRollupSinks GetCallRollupSinks();
