#pragma once

#include <cstddef>
#include <cstdint>

class CAPO;
class CH225_Information;
class CH323Call;
class CPacket;

// One fastStart element of an H.225.0 message: an encoded H.245 OpenLogicalChannel that
// proposes (Setup) or accepts (the replies) a media channel. Records its forward and reverse
// channels in the H.225.0 record of the message's direction and registers the RTCP, then RTP,
// address of the channel the receiving side will get media on as media keys of the call: the
// reverse channel of a Setup, the forward channel of a reply. Faults are reported only while
// the flow's fastStart report switch is 1.
//
// 0 when the element was handled, -1 when it decoded to something else than an
// OpenLogicalChannel, the decoder's non-zero error when it did not decode.
int FastStartAnalyzer(CH225_Information& record, const uint8_t* octets, size_t length,
                      const CAPO& flow, const CPacket& packet, CH323Call& call, bool fromSetup);
