#pragma once

#include <string>

// Every analyzer layer owns a block of a thousand codes: the round thousand names the layer, the
// codes above it name its packet row types and events. Error reports, packet rows and the
// protocol filters of the views all speak in these codes.
enum LayerCode : int {
    LAYER_DRIVER = 1000,
    LAYER_IP = 2000,
    LAYER_IP_DATA = 2001,
    LAYER_TCP = 3000,
    LAYER_TCP_CONTROL = 3001,
    LAYER_TCP_DATA = 3002,
    LAYER_UDP = 4000,
    LAYER_UDP_DATA = 4001,
    LAYER_TPKT = 5000,
    LAYER_TPKT_HEADER = 5001,
    LAYER_TPKT_DATA = 5002,
    LAYER_TPKT_COMPLETE = 5003,
    LAYER_RAS = 6000,
    LAYER_H225 = 7000,
    LAYER_H245 = 8000,
    LAYER_RTP = 9000,
    LAYER_RTCP = 10000,
    LAYER_ICMP = 11000,
    LAYER_MGCP = 12000,
    LAYER_SIP = 13000,
    LAYER_POP3 = 14000,
    LAYER_SMTP = 15000,
    LAYER_HTTP = 16000,
    LAYER_HTTPS = 17000,
    LAYER_SKINNY = 20000,
};

// The layer of a code: the code rounded down to its thousand.
constexpr int LayerOf(int code) {
    return code - code % 1000;
}

// The analyzer's name that program error reports print for exactly this code ("Unknown
// Protocol" for any code that is not a round layer code of the table).
const char* GetAnalyzerName(int code);

// The protocol bit of the code's layer, used by the protocol filters of the views; 0 for a layer
// without one.
int GetProtocolBit(int code);

// The display names of a code: the name of its layer (the round thousand) and of the code
// itself; a name without a string is left empty. True when either name was found.
bool LoadLayerStrings(int code, std::string& layerName, std::string& itemName);

// The display name of one code ("" when it has none).
const char* GetLayerString(int code);
