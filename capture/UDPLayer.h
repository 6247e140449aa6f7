#pragma once

#include <cstdint>
#include <string>

class CAPO;
class CPacket;
struct PacketDetailArgs;

// An analyzer or layer entry point under the layer entry contract (capture/Packet.h).
using LayerEntry = short (*)(CPacket* packet, CAPO* flow);

// The UDP layer hands the payload of a typed flow to the analyzer of its type: RAS (1), RTP (3),
// RTCP (5) and SIP (9). The analysis folders install their entries at start-up, one call each;
// an entry left unset takes the payload and does nothing (result 0). Only these four types have
// entries: false for any other type.
bool SetUDPAnalyzer(uint8_t flowType, LayerEntry entry);
// The entry installed for a type (the TCP layer hands SIP over TCP to the same analyzer); null
// for a type without an entry.
LayerEntry GetUDPAnalyzer(uint8_t flowType);
// Puts every entry back to the do-nothing default.
void ResetUDPAnalyzers();

// The UDP text for a datagram that claims more bytes than it carries.
inline constexpr const char* kUdpLengthBeyondDataText =
    "The UDP Datagram Length Value Is Greater Than The Data Received.\nThis Datagram May Be "
    "Corrupt.\nNo Information Will Be Extracted From This Datagram.";

// Takes one UDP datagram (the packet's data starts at the UDP header): counts it, stores it as a
// row of the flow, detects the protocol of an untyped flow and hands the payload on. Returns
// the analyzer's result, else 0.
short UDPLayer(CPacket* packet, CAPO* flow);

// Appends the text form of a UDP header (after the packet detail block when `detail` is given).
void FormatUDPDatagram(const uint8_t* bytes, int length, std::string& out,
                       const PacketDetailArgs* detail = nullptr);
