#pragma once

#include "capture/UDPLayer.h"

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

// The TCP layer hands the in-order bytes of a typed flow to the analyzer of its type, as the
// UDP layer hands on its payloads: SIP (9), whose stream layer keeps the unfinished text in the
// flow's stream slot, and Skinny (49). The analysis folders install their entries at start-up,
// one call each; an entry left unset takes the bytes and they go no further (a SIP flow is kept
// for its stream, result 1; a Skinny flow is not, result 0). Only these two types have entries:
// false for any other type. H.225 and H.245 flows, and flows not yet typed, go to the TPKT
// layer of this folder.
bool SetTCPAnalyzer(uint8_t flowType, LayerEntry entry);
// The entry installed for a type; null for a type without an entry.
LayerEntry GetTCPAnalyzer(uint8_t flowType);
// Puts every entry back to its do-nothing default.
void ResetTCPAnalyzers();

// Appends the text form of a TCP header (after the packet detail block when `detail` is given).
// `rowType` is the row's code: 3002 for a data segment, anything else for a control segment.
void FormatTCPDatagram(const uint8_t* bytes, int length, int rowType, std::string& out,
                       const PacketDetailArgs* detail = nullptr);
