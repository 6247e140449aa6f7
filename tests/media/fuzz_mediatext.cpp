// Feeds arbitrary bytes to the RTP and RTCP detail texts: nothing may crash or read past the
// end of the packet. The first byte chooses the text; the rest is the packet, copied into a
// buffer of exactly its size so that a read past its end is caught.

#include "core/Clock_Time.h"
#include "media/RTCPPacketText.h"
#include "media/RTPPacketText.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::vector<uint8_t> packet(data + 1, data + size);
    const uint8_t* bytes = packet.empty() ? nullptr : packet.data();
    const int length = static_cast<int>(packet.size());
    std::string out;
    if ((data[0] & 1) == 0)
        PrintRTPPacket(nullptr, "10.0.0.1", "10.0.0.2", 4000, 5000, bytes, out, length,
                       CClock_Time(), 0);
    else
        PrintRTCPPacket(nullptr, 0, bytes, length, CClock_Time(), "10.0.0.1", "10.0.0.2", 5001,
                        6001, out);
    return 0;
}
