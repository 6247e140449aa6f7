#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class CAPO;

// The protocol detectors: small tests on a flow's ports or on the first bytes of a payload. Each
// takes (flow, payload, payload length) and answers 1 (recognised; most set the flow's type) or
// 0; each answers 0 for a missing flow or payload or a length of 0, and reads nothing outside
// the payload. They run on the IP thread only.
int DetectRTP(CAPO* flow, const unsigned char* payload, int length);
int DetectRTCP(CAPO* flow, const unsigned char* payload, int length);
int DetectSIP(CAPO* flow, const unsigned char* payload, int length);
int DetectRAS(CAPO* flow, const unsigned char* payload, int length);
int DetectSkinny(CAPO* flow, const unsigned char* payload, int length);
int DetectH225(CAPO* flow, const unsigned char* payload, int length);
int DetectH245(CAPO* flow, const unsigned char* payload, int length);
int DetectMGCP(CAPO* flow, const unsigned char* payload, int length);
int DetectMEGACO(CAPO* flow, const unsigned char* payload, int length);
int DetectRTSP(CAPO* flow, const unsigned char* payload, int length);
int DetectPOP3(CAPO* flow, const unsigned char* payload, int length);
int DetectHTTP(CAPO* flow, const unsigned char* payload, int length);
int DetectHTTPS(CAPO* flow, const unsigned char* payload, int length);
int DetectSMTP(CAPO* flow, const unsigned char* payload, int length);
int DetectFTP(CAPO* flow, const unsigned char* payload, int length);
int DetectSNMP(CAPO* flow, const unsigned char* payload, int length);
int DetectNTP(CAPO* flow, const unsigned char* payload, int length);
int DetectTelnet(CAPO* flow, const unsigned char* payload, int length);

// The detectors that need the decoders of the analysis folders above this one. Each folder
// installs its own at start-up; until then the defaults answer "no".
//  - RAS: the whole detector (it decodes and types the flow itself).
//  - H.225.0: whether `length` bytes decode as an H323-UserInformation.
//  - H.245: whether the bytes decode as a MultimediaSystemControlMessage, and its choice (1
//    request, 2 response, 3 command, 4 indication).
//  - SIP: the first SIP message of a text (a view into it).
using RasDetectorFunction = int (*)(CAPO* flow, const unsigned char* payload, int length);
using H225DecodeFunction = bool (*)(const unsigned char* bytes, size_t length);
using H245DecodeFunction = bool (*)(const unsigned char* bytes, size_t length, int& choice);
using SipSplitFunction = std::string_view (*)(std::string_view text);
void SetRASDetector(RasDetectorFunction detector);
void SetH225Decoder(H225DecodeFunction decoder);
void SetH245Decoder(H245DecodeFunction decoder);
void SetSipMessageSplitter(SipSplitFunction splitter);

// The first SIP message of a text as the SIP analysis cuts it: leading white space skipped, the
// header block up to its empty line and the body its Content-Length gives; the whole text when
// no complete header block is followed by more. The default of SetSipMessageSplitter.
std::string_view FirstSipMessage(std::string_view text);
