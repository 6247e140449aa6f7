#pragma once

class CAPO;
class CPacket;

// The H.245 layer: takes one MultimediaSystemControlMessage, from a TCP connection of its own
// (flow type 13, from the TPKT layer) or tunnelled in an H.225.0 message (the flow then is the
// call-signalling flow, typed 13 and marked tunnelled for the hand-off). Finds the call (or
// starts one while a capture file is replayed), keeps the H.245 record of the direction,
// records the logical channels opened and registers the RTCP and RTP keys of each acknowledged
// one, and ends the call on End Session. 1 to go on with the next message of the segment, 0 to
// stop. IP thread only.
short H245Analyzer(CPacket* packet, CAPO* flow);

// The code (8001..8067, 8099 "Unknown") and short name of a decoded message's alternatives:
// `kind` 1 request, 2 response, 3 command, 4 indication, `alternative` from 1. False (and 8099,
// "Unknown") for alternatives the tables do not hold.
bool H245MessageCode(unsigned kind, unsigned alternative, int& code, const char*& shortName);
