#pragma once

#include <cstdint>
#include <string>

class CClock_Time;
class CVoIPCall;

// The detail text of one stored RAS message (`bytes`: one encoded RasMessage), as the protocol
// ladder, the decoded-message list and the call trace files show it: the message in ASN.1 value
// notation and, for a disengage request or confirm and an information-request response, every
// H.460.9 QoS monitoring report it carries. Replaces `out`; with `header` 1 the text begins
// with the packet detail block of `call`. Written to memory, within kH323DetailTextLength - 1
// characters, cut between two lines when longer; takes the report-access mutex itself.
void RASDetailText(const CVoIPCall* call, const std::string& sourceAddress,
                   const std::string& destAddress, int sourcePort, int destPort,
                   const uint8_t* bytes, std::string& out, int length, int messageCode,
                   const CClock_Time& captureTime, int header);

// Appends one H.460.9 QosMonitoringReportData (the raw octets of its generic parameter): its
// heading, the value notation, "Length = %d" and a hexadecimal dump of the octets; or the
// runtime's error when it does not decode.
void H4609DetailText(const uint8_t* octets, int length, std::string& out);
