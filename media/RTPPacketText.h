#pragma once

#include <cstdint>
#include <string>

class CClock_Time;
struct PacketDetailCall;

// The decoded text of one stored RTP packet (`bytes` from the RTP header on, `length` bytes),
// as the protocol ladder, the decoded-message list and the call trace files show it. Replaces
// `out`; with `header` 1 the text begins with the packet detail block of the call (or of no
// call when `call` is null). Counts that the header fields claim beyond the packet's end are
// shown only as far as the packet goes: nothing past `length` is ever read.
void PrintRTPPacket(const PacketDetailCall* call, const std::string& sourceAddress,
                    const std::string& destAddress, int sourcePort, int destPort,
                    const uint8_t* bytes, std::string& out, int length,
                    const CClock_Time& captureTime, int header);
