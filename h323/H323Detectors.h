#pragma once

#include <cstddef>

// The H.323 analysis's part of protocol detection. The capture layer runs the detectors but
// cannot decode ASN.1; start-up sets up the decoders and hands them over here. The decoders
// below run on the IP thread, which owns the decode worlds.

// Sets up the ASN.1 decoders (InitASN1Decoders), then installs into the capture layer the RAS
// detector (IsRasFlow), the decoders that DetectH225 and DetectH245 ask, the UDP layer's RAS
// analyzer and the TPKT layer's call-signalling and H.245 analyzers. 0 on success; else
// the set-up's non-zero result, and nothing is installed (start-up logs "Unable to initialize
// ASN.1 Decoder" and ends). Called once by start-up, before the IP thread runs: the set-up
// rebuilds the decode worlds that the detectors use.
int InstallH323Detectors();

// Whether `length` bytes decode, through H225DecodeWorld, as an H323-UserInformation: the
// user-user contents of a Q.931 message of H.225.0 call signalling.
bool IsH323UserInformation(const unsigned char* bytes, size_t length);

// Whether the bytes decode, through H245DecodeWorld, as a MultimediaSystemControlMessage;
// `choice` then holds its alternative (1 request, 2 response, 3 command, 4 indication, or a
// later extension's number) and is left alone otherwise.
bool IsMultimediaSystemControlMessage(const unsigned char* bytes, size_t length, int& choice);
