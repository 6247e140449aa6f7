#include "peer/PeerConversions.h"

#include "peer/PeerTexts.h"

#include <cctype>
#include <climits>
#include <cstring>

int CaptureModeToPeerMode(int captureMode) {
    switch (captureMode) {
    case 1:
        return PEER_MODE_ANALYZE_NETWORK;
    case 2:
        return PEER_MODE_ANALYZE_AND_RECORD;
    case 3:
        return PEER_MODE_RECORD_ONLY;
    case 5:
        return PEER_MODE_AGGREGATOR;
    default:
        return PEER_MODE_UNDEFINED;
    }
}

int PeerModeToCaptureMode(int peerMode) {
    switch (peerMode) {
    case PEER_MODE_ANALYZE_NETWORK:
        return 1;
    case PEER_MODE_ANALYZE_AND_RECORD:
        return 2;
    case PEER_MODE_RECORD_ONLY:
        return 3;
    case PEER_MODE_AGGREGATOR:
        return 5;
    default:
        return 0;
    }
}

int64_t FractionAfterPoint(const char* text) {
    if (text == nullptr || *text == '\0')
        return 0;
    const char* point = std::strchr(text, '.');
    if (point == nullptr)
        return 0;
    const char* at = point + 1;
    while (*at != '\0' && std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    bool negative = false;
    if (*at == '+' || *at == '-')
        negative = *at++ == '-';
    // Past the 32-bit range the number stays at its limit, as a C conversion of it would.
    int64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*at)); ++at) {
        value = value * 10 + (*at - '0');
        if (value > static_cast<int64_t>(INT_MAX) + 1)
            value = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (negative)
        return -value;
    return value > INT_MAX ? INT_MAX : value;
}

int64_t FractionAfterPointDiv1000(const char* text) {
    if (text == nullptr || *text == '\0')
        return 0;
    return FractionAfterPoint(text) / 1000;
}

int32_t FractionAfterPointDiv1000000(const char* text) {
    if (text == nullptr || *text == '\0')
        return 0;
    return static_cast<int32_t>(FractionAfterPointDiv1000(text) / 1000);
}
