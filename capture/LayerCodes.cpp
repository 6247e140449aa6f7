#include "capture/LayerCodes.h"

#include <array>
#include <cstddef>

namespace {

struct AnalyzerRow {
    int code;
    const char* name;
    int protocolBit;
};

constexpr std::array kAnalyzers{
    AnalyzerRow{1000, "Network Driver / Program Interface\n", 0},
    AnalyzerRow{2000, "Internet Protocol Analyzer\n", 1},
    AnalyzerRow{3000, "Transmission Control Protocol Analyzer\n", 2},
    AnalyzerRow{4000, "User Datagram Protocol Analyzer\n", 32},
    AnalyzerRow{5000, "T-Packet Protocol Analyzer\n", 4},
    AnalyzerRow{6000, "Registration Admission Status Protocol Analyzer\n", 64},
    AnalyzerRow{7000, "Q.931 / H.225 Call Signalling Protocol Analyzer\n", 8},
    AnalyzerRow{8000, "H.245 Call Signalling Protocol Analyzer\n", 16},
    AnalyzerRow{9000, "Real Time Protocol Analyzer\n", 128},
    AnalyzerRow{10000, "Real Time Control Protocol Analyzer\n", 256},
    AnalyzerRow{11000, "Internet Control Message Protocol Analyzer\n", 512},
    AnalyzerRow{12000, "Multipoint Gateway Control Protocol Analyzer\n", 2048},
    AnalyzerRow{13000, "Session Initiation Protocol Analyzer\n", 1024},
    AnalyzerRow{14000, "Post Office Protocol 3 Analyzer\n", 0},
    AnalyzerRow{15000, "Simple Mail Transfer Protocol Analyzer\n", 0},
    AnalyzerRow{16000, "HTTP Protocol Analyzer\n", 0},
    AnalyzerRow{17000, "HTTPS Protocol Analyzer\n", 0},
};

struct StringRow {
    int code;
    const char* text;
};

// The display strings of the codes. The names of the round thousands are the layers'; 17000 is
// shown as RTSP although the program error reports call its analyzer HTTPS.
constexpr std::array kStrings{
    StringRow{2000, "IP"},      StringRow{2001, "Data"},     StringRow{3000, "TCP"},
    StringRow{3001, "Control"}, StringRow{3002, "Data"},     StringRow{4000, "UDP"},
    StringRow{4001, "Data"},    StringRow{5000, "TPKT"},     StringRow{5001, "Header"},
    StringRow{5002, "Data"},    StringRow{5003, "Complete"}, StringRow{6000, "RAS"},
    StringRow{7000, "H.225"},   StringRow{8000, "H.245"},    StringRow{9000, "RTP"},
    StringRow{10000, "RTCP"},   StringRow{11000, "ICMP"},    StringRow{12000, "MGCP"},
    StringRow{13000, "SIP  "},  StringRow{17000, "RTSP"},
};

const AnalyzerRow* FindAnalyzer(int code) {
    for (const AnalyzerRow& row : kAnalyzers) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

} // namespace

const char* GetAnalyzerName(int code) {
    const AnalyzerRow* row = FindAnalyzer(code);
    return row != nullptr ? row->name : "Unknown Protocol";
}

int GetProtocolBit(int code) {
    const AnalyzerRow* row = FindAnalyzer(LayerOf(code));
    return row != nullptr ? row->protocolBit : 0;
}

const char* GetLayerString(int code) {
    for (const StringRow& row : kStrings) {
        if (row.code == code)
            return row.text;
    }
    return "";
}

bool LoadLayerStrings(int code, std::string& layerName, std::string& itemName) {
    layerName = GetLayerString(LayerOf(code));
    itemName = GetLayerString(code);
    return !layerName.empty() || !itemName.empty();
}
