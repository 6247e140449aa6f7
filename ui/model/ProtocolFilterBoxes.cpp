#include "ui/model/ProtocolFilterBoxes.h"

#include "capture/LayerCodes.h"
#include "core/Configuration.h"

namespace {

constexpr ProtocolFilterBox kBoxes[] = {
    {1011, "IP", LAYER_IP, 1},      {1034, "TCP", LAYER_TCP, 2},
    {1036, "UDP", LAYER_UDP, 32},   {1037, "ICMP", LAYER_ICMP, 512},
    {1038, "RAS", LAYER_RAS, 64},   {1035, "TPKT", LAYER_TPKT, 4},
    {1039, "H.225", LAYER_H225, 8}, {1040, "H.245", LAYER_H245, 16},
    {1043, "SIP", LAYER_SIP, 1024}, {1041, "RTP", LAYER_RTP, 128},
    {1042, "RTCP", LAYER_RTCP, 256}};

} // namespace

std::span<const ProtocolFilterBox> ProtocolFilterBoxes() {
    return kBoxes;
}

std::vector<bool> ProtocolFilterChecks(int mask) {
    std::vector<bool> checks;
    for (const ProtocolFilterBox& box : kBoxes)
        checks.push_back((mask & box.bit) == box.bit);
    return checks;
}

int ProtocolFilterMask(const std::vector<bool>& checks) {
    int mask = 0;
    for (size_t i = 0; i < std::size(kBoxes) && i < checks.size(); ++i) {
        if (checks[i])
            mask += kBoxes[i].bit;
    }
    return mask;
}

int StoreProtocolFilters(const std::vector<bool>& checks) {
    const int mask = ProtocolFilterMask(checks);
    Configuration.SetPacketFilters(mask);
    // The operator's OK: the options file is written even after a load that found it damaged.
    Configuration.ClearLoadProblem();
    Configuration.Save();
    return mask;
}
