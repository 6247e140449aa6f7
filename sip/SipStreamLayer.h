#pragma once

#include <cstddef>

class CAPO;
class CPacket;

// SIP over TCP: the in-order bytes of a segment join the flow's SIP text, and every message that
// is now complete goes, as a packet of its own, to the SIP analyzer entry of the UDP layer. Text
// the accumulator has to drop is counted as Other. Always keeps the flow (1): it holds the
// unfinished text. Runs on the IP thread.
short SipStreamLayer(CPacket* segment, CAPO* flow);

// Bytes of unfinished SIP text the flow holds between segments (0 when it holds no SIP text).
std::size_t SipStreamBufferedLength(const CAPO& flow);

// Installs `SipStreamLayer` as the TCP layer's entry for SIP flows.
void InstallSipStreamLayer();
