#pragma once

#include <cstdint>
#include <string>

class CClock_Time;
struct PacketDetailCall;

// The decoded text of one RTCP payload (a compound packet of `length` bytes), every RTCP packet
// in value notation, as the protocol views, the decoded-message export and the call trace
// files show it. Clears `out`; with `header` 1 it begins with the packet detail block of the
// call (or of no call when `call` is null).
//
// The walk ends at a packet of an unknown type, and at a packet whose fixed fields do not fit
// in what is left of the payload; report blocks, chunks, items and XR blocks are shown only as
// far as both their own lengths and the payload reach.
void PrintRTCPPacket(const PacketDetailCall* call, int header, const uint8_t* bytes, int length,
                     const CClock_Time& captureTime, const std::string& sourceAddress,
                     const std::string& destAddress, int sourcePort, int destPort,
                     std::string& out);
