#pragma once

#include <cstdint>
#include <string>

class CAPO;
class CPacket;
struct PacketDetailArgs;

// Counts one ICMP message (the packet's data starts at the ICMP header) and reports a type that
// RFC 792 does not define. Hands nothing on and stores no row of its own. Always 0.
short ICMPLayer(CPacket* packet, CAPO* flow);

// Whether RFC 792 defines the message type.
bool IsKnownICMPType(int type);

// Appends the text form of an ICMP message (after the packet detail block when `detail` is
// given). Bytes beyond the end of the message print as 00.
void FormatICMPDatagram(const uint8_t* bytes, int length, std::string& out,
                        const PacketDetailArgs* detail = nullptr);
