#pragma once

#include <cstdint>
#include <string>

class CClock_Time;
class CVoIPCall;

// The detail texts of stored H.225.0 call-signalling and H.245 packets, as the protocol ladder,
// the decoded-message list and the call trace files show them. Each replaces `out`; with
// `header` 1 the text begins with the packet detail block of `call` (an H.323 call shows its
// aliases and identifiers; null for none). The message code is the row's and changes nothing.
// Texts are written to memory and stay within kH323DetailTextLength - 1 characters, cut
// between two elements when longer. Bad input shows what decoded and a line that says what
// did not; nothing past `length` is read. They take the report-access mutex themselves for the
// print worlds they share.

// A Q.931 message with its H.225.0 user-user contents, `bytes` from the protocol discriminator
// on: the Q.931 fields and elements, then the H323-UserInformation in ASN.1 value notation
// with its fastStart, parallel H.245 and tunnelled H.245 elements.
void H323DetailText(const CVoIPCall* call, const std::string& sourceAddress,
                    const std::string& destAddress, int sourcePort, int destPort,
                    const uint8_t* bytes, std::string& out, int length, int messageCode,
                    const CClock_Time& captureTime, int header);

// One PER-encoded H.245 MultimediaSystemControlMessage in ASN.1 value notation.
void H245DetailText(const CVoIPCall* call, const std::string& sourceAddress,
                    const std::string& destAddress, int sourcePort, int destPort,
                    const uint8_t* bytes, std::string& out, int length, int messageCode,
                    const CClock_Time& captureTime, int header);

// Append one element of a fastStart list (an OpenLogicalChannel), respectively of a
// parallelH245Control or h245Control list (a MultimediaSystemControlMessage), in value
// notation: 1 when printed, 0 when it does not decode (its error lines are appended then).
int PrintFastStartElement(int length, const uint8_t* octets, std::string& out);
int PrintH245ControlElement(int length, const uint8_t* octets, std::string& out);
