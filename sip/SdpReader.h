#pragma once

#include "core/Clock_Time.h"

#include <string_view>

class CAPO;
class CSipCall;
class CSipMessage;

// Results of GetSDP.
enum SdpResult : int {
    SDP_ADDRESS_FOUND = 0, // an audio or video connection address was found
    SDP_NONE = 1,          // the message carries no session description
    SDP_NO_MEDIA = 3,      // neither an audio nor a video media line
    SDP_NO_ADDRESS = 4,    // media lines, but no connection address for them
};

// Reads the session description of `message` into `call`: decides which party announced it,
// fills that side's audio and video payload maps from the rtpmap attributes, and registers the
// announced RTP address and the RTCP address (port + 1) as media keys of the call, so that the
// media analyzers find the call for every datagram sent there. A hold address (0.0.0.0) or an
// unchanged audio address registers nothing new. Problems are log lines; nothing here fails
// the call. `time` is the message's capture time (it paces the log lines). Runs on the IP thread.
int GetSDP(const CAPO* flow, CSipCall* call, CSipMessage* message,
           const CClock_Time& time = CClock_Time());

// The codec number of an audio rtpmap encoding ("PCMU/8000"), compared in lower case; -1 for
// an encoding not in the table.
int RtpmapToPayloadType(std::string_view encoding);
// The codec number of a video rtpmap encoding ("H264/90000"), compared as written; -1 otherwise.
int VideoRtpmapToPayloadType(std::string_view encoding);
