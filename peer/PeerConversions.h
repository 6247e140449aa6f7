#pragma once

#include <cstdint>

// Between the probe's capture modes (1 analyze, 2 analyze and record, 3 record only, 5 the
// aggregator's) and the peer modes of the status document; 999 (Undefined) and 0 for anything
// else.
int CaptureModeToPeerMode(int captureMode);
int PeerModeToCaptureMode(int peerMode);

// The decimal number right after the first '.' of a text (blanks and a sign allowed, up to the
// first other character, within 32 bits); 0 for a null or empty text or one without a point.
// "12.345678" gives 345678, and its thousandths 345 and millionths 0. Divisions truncate.
int64_t FractionAfterPoint(const char* text);
int64_t FractionAfterPointDiv1000(const char* text);
int32_t FractionAfterPointDiv1000000(const char* text);
