#pragma once

#include <cstdint>
#include <string>

class CAPO;
class CPacket;
struct PacketDetailArgs;

// Limits of one direction's reassembly store: a store past either is discarded and the stream
// starts over with the next segment.
inline constexpr int kTcpStoreMaxBytes = 24000;
inline constexpr int kTcpStoreMaxSegments = 16;

// Takes one TCP segment (the packet's data starts at the TCP header): counts and checks it,
// types an untyped flow by its ports, stores it as a row of the flow and in the flow's
// reassembly store, and hands the bytes that are now in order to SIP, TPKT or Skinny by the
// flow's type. Returns 0 or 1 under the layer entry contract. Runs on the IP thread only.
short TCPLayer(CPacket* packet, CAPO* flow);

// The Skinny layer's entry, installed by the Skinny analysis at start-up; until then Skinny
// bytes are taken and go no further. Null puts the default back.
using TcpDeliveryEntry = short (*)(CPacket* packet, CAPO* flow);
void SetSkinnyLayer(TcpDeliveryEntry entry);

// The SIP stream layer's entry, installed by the SIP analysis at start-up: it takes the in-order
// bytes of a SIP flow and keeps the unfinished text in the flow's stream slot. Until then the
// bytes are taken and go no further. Null puts the default back.
void SetSipStreamLayer(TcpDeliveryEntry entry);

// Appends the text form of a TCP header (after the packet detail block when `detail` is given).
// `rowType` is the row's code: 3002 for a data segment, anything else for a control segment.
void FormatTCPDatagram(const uint8_t* bytes, int length, int rowType, std::string& out,
                       const PacketDetailArgs* detail = nullptr);
