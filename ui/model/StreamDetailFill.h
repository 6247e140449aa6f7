#pragma once

#include "media/StreamSnapshot.h"
#include "ui/model/DetailList.h"
#include "ui/model/DetailPanelSets.h"

#include <cstdint>
#include <string>

// The segments of a call set's fill that show its media streams: the audio and video summary
// of "Call Summary", the statistics and parameters of "Audio Details", "Video Details" and
// "Data Details", the DTMF events, the RTCP and RTCP XR reports and the voice quality of
// "Audio QoS". Each reads a snapshot of its stream (never the stream itself) and writes only
// its own rows or column, by position; a stream without packets leaves its cells as they were.

// Which direction a pass fills: the source pass writes the "Src" rows or column 1, the
// destination pass the "Dest" rows or column 2.
enum class StreamPass { Source, Destination };

enum class StreamKind { Audio, Video, Data };

// What the fill measured of a stream since the set's previous fill.
struct StreamInterval {
    int64_t packets = 0;
    double seconds = 0;
    double currentBandwidth = 0; // kb/s
};

// The stream's interval from its snapshot and the set's baseline of the previous fill.
StreamInterval MeasureInterval(const RtpStreamSnapshot& now, int64_t baselineLastPacket,
                               int64_t baselinePackets, int64_t baselineBytes);

// The stream quality index of an audio stream: half the listening MOS as a percentage of the
// optimal one plus half the listening R as a percentage of the optimal R truncated; false when
// either optimal value is 0 (nothing to compare with).
bool StreamQualityIndex(const RtpStreamSnapshot& stream, double& index);
// "%s (%s)": its grade and the index with two decimals; "N/A" when there is no index.
std::string FormatStreamQualityIndex(const RtpStreamSnapshot& stream);

// "Call Summary": one block of the audio or video summary list (the source or destination
// half). `rtcpRoundTrip` is the block's audio RTCP round trip (ms); for the Recent Calls set's
// one round-trip row the destination block is given the larger of the two.
void FillMediaSummaryBlock(CDetailList& list, CallDetailSet set, StreamKind kind, StreamPass pass,
                           const RtpStreamSnapshot& stream, bool voiceQuality,
                           uint32_t rtcpRoundTrip);

// When a stream's series reached their present extremes (capture time in microseconds, 0 while
// not known). The series keep no times of their own: the panel notes the time of the stream's
// last packet at the fill that saw an extreme change, which is within one refresh of the
// sample.
struct ExtremeTimes {
    int64_t minAt = 0;
    int64_t maxAt = 0;
};
struct StreamExtremeTimes {
    ExtremeTimes jitter;
    ExtremeTimes interval;
    ExtremeTimes bandwidth;
};

// "%H:%M:%S" of the whole seconds from the stream's start to `at`, the hours within the day.
std::string FormatOccurredAt(int64_t startMicroseconds, int64_t atMicroseconds);

// "Audio/Video/Data Details": the statistics rows of one pass; the "occurred at" rows get the
// spans to the extremes whose times are known and keep their text otherwise.
void FillStreamStatistics(CDetailList& list, StreamKind kind, StreamPass pass,
                          const RtpStreamSnapshot& stream, const StreamExtremeTimes& times = {});
// The parameters column of one pass. `vqLostFirst`: the Active Calls set's audio list shows the
// voice-quality library's lost count when it has one.
void FillStreamParameters(CDetailList& list, StreamKind kind, StreamPass pass,
                          const RtpStreamSnapshot& stream, double currentBandwidth,
                          bool vqLostFirst);

// "DTMF Summary": appends the events that arrived since the last fill and sets the keypad
// text; a list that shows more rows than the stream has events is emptied for a refill.
// `stream.dtmfEvents` must hold the events from the list's row count on.
void FillDtmfEvents(CDetailList& list, const RtpStreamSnapshot& stream);
// One row of a DTMF list.
std::vector<std::string> DtmfEventRow(const CDTMFEvent& event);

// "RTCP Summary": one column (1 audio, 2 video) of the source or destination list, in the long
// layout (Active Calls, Recent Calls) or the short one.
void FillRtcpColumn(CDetailList& list, int column, bool longLayout,
                    const RtcpStreamSnapshot& stream);
// "RTCP XR Summary": one column from the stream's last decoded VoIP metrics report.
void FillRtcpXrColumn(CDetailList& list, int column, const RtcpStreamSnapshot& stream);
// An RTCP XR level (dB): a two's complement byte, 127 when unavailable.
std::string FormatXrLevel(int8_t level);

// "Audio QoS": the column of one pass; "N/C" in every value row while the library has no
// figures for the stream.
void FillAudioQosColumn(CDetailList& list, int column, const RtpStreamSnapshot& stream);
