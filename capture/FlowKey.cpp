#include "capture/FlowKey.h"

#include "capture/PacketText.h"

namespace {

uint32_t AddressOf(const std::string& text) {
    const int64_t address = ParseIPAddress(text);
    return address < 0 ? 0 : static_cast<uint32_t>(address);
}

} // namespace

FlowKey FlowKey::FromText(const std::string& sourceAddress, int sourcePort,
                          const std::string& destAddress, int destPort, uint8_t protocol) {
    return {AddressOf(sourceAddress), AddressOf(destAddress), static_cast<uint16_t>(sourcePort),
            static_cast<uint16_t>(destPort), protocol};
}
