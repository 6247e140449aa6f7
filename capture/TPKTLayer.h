#pragma once

#include <cstdint>
#include <string>

class CAPO;
class CPacket;
class CTPKT_Datagram;
struct PacketDetailArgs;

// TPKT messages (RFC 1006) are 4 to 2048 bytes long, their 4-byte header included.
inline constexpr int kTpktHeaderLength = 4;
inline constexpr int kTpktMaxMessage = 2048;

inline constexpr const char* kTpktCorruptHeaderText =
    "A TPKT Packet Has Been Received Whose Header Is Corrupt.";

// Takes in-order TCP payload bytes of an H.225.0, H.245 or untyped connection, cuts them into
// TPKT messages, types an untyped connection by its first message and hands each message to the
// analyzer of the type. Returns 0 (stop the TCP delivery of the current segment) or 1.
short TPKTLayer(CPacket* packet, CAPO* flow);

// The H.225.0 (flow type 11) and H.245 (13) analyzers' entries, installed by the H.323 analysis
// at start-up; each receives the message advanced past its TPKT header. Until then messages are
// cut and counted and go no further (result 0). False for any other type; null puts the default
// back.
using TpktAnalyzerEntry = short (*)(CPacket* packet, CAPO* flow);
bool SetTPKTAnalyzer(uint8_t flowType, TpktAnalyzerEntry entry);

// Takes the next complete message out of the flow's TPKT buffer into `message` (at least
// kTpktMaxMessage bytes) and returns its length; 0 when no complete message is there yet, or
// when a corrupt header emptied the buffer. `packet` and `flow` name the connection of a
// report.
int NextTPKTMessage(CTPKT_Datagram& buffer, uint8_t* message, const CPacket& packet,
                    const CAPO& flow);

// Appends the text form of a TPKT row of type 5001, 5002 or 5003 (nothing for another type).
void FormatTPKT(const uint8_t* bytes, int length, int rowType, std::string& out,
                const PacketDetailArgs* detail = nullptr);
