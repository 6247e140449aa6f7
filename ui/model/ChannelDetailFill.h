#pragma once

#include "media/StreamSnapshot.h"
#include "ui/model/DetailList.h"

// The Other Audio and Other Video sets' tables of the selected rogue stream: its metrics
// (5701, 5801), its parameters (5702, 5802), its voice quality (5703) and its DTMF events
// (5704). Each reads the stream's snapshot.

enum class ChannelKind { Audio, Video };

// Empty below 26 packet-interval samples; jitter, interval and bandwidth with 2 decimals for
// audio, 3 for video.
void FillChannelMetrics(CDetailList& list, ChannelKind kind, const RtpStreamSnapshot& stream);
// Only for a stream with packets.
void FillChannelParameters(CDetailList& list, ChannelKind kind, const RtpStreamSnapshot& stream,
                           double currentBandwidth);
// "%s  (%d)": the media type name and the payload type number.
std::string FormatMediaType(const RtpStreamSnapshot& stream);
