#include "media/CodecNames.h"

#include "platform/StrFormat.h"

#include <array>

namespace {

struct CodecName {
    const char* display; // null: no name of its own (see GetCodecName)
    const char* extension;
};

// Indexed by codec number. Numbers 19 and 72-76 are reserved and carry their number in the
// name, which the table cannot hold; they and the unassigned ranges are filled in below.
constexpr std::array<CodecName, 256> BuildCodecTable() {
    std::array<CodecName, 256> table{};
    for (auto& entry : table)
        entry = {"Unknown", "dyn"};
    const std::pair<int, CodecName> named[] = {
        {0, {"G.711 Ulaw", "g711u"}},
        {1, {"1016", "1016"}},
        {2, {"G.721", "g721"}},
        {3, {"GSM", "gsm"}},
        {4, {"G.723", "g723"}},
        {5, {"DVI4a", "div4a"}},
        {6, {"DVI4b", "div4b"}},
        {7, {"LPC", "lpc"}},
        {8, {"G.711 Alaw", "g711a"}},
        {9, {"G.722", "g722"}},
        {10, {"L16a", "l16a"}},
        {11, {"L16b", "l16b"}},
        {12, {"QCELP", "qcelp"}},
        {13, {"Comfort Noise", "cn"}},
        {14, {"MPEG Audio", "mpeg_aud"}},
        {15, {"G.728", "g728"}},
        {16, {"DVI4c", "div4c"}},
        {17, {"DVI5d", "div5d"}},
        {18, {"G.729", "g729"}},
        {25, {"CELB", "celb"}},
        {26, {"JPEG", "jpeg"}},
        {28, {"NV", "nv"}},
        {31, {"H.261", "h261"}},
        {32, {"MPEG Video", "mpeg_vid"}},
        {34, {"H.263", "h263"}},
        {130, {"G.711 Ulaw 64k", "g711u"}},
        {131, {"G.711 Ulaw 56k", "g711u"}},
        {132, {"G.711 Alaw 64k", "g711a"}},
        {133, {"G.711 Alaw 56k", "g711a"}},
        {134, {"G.722 Mode 1", "g722"}},
        {135, {"G.722 Mode 2", "g722"}},
        {136, {"G.722 Mode 3", "g722"}},
        {137, {"G.723 5.3k", "g723"}},
        {138, {"G.723 6.3k", "g723"}},
        {139, {"G.726", "g726"}},
        {140, {"G.726 16k", "g726"}},
        {141, {"G.726 24k", "g726"}},
        {142, {"G.726 32k", "g726"}},
        {143, {"G.726 40k", "g726"}},
        {144, {"AMR (NetMeeting)", "amr"}},
        {145, {"AMR", "amr"}},
        {146, {"AMR 4.75k", "amr"}},
        {147, {"AMR 5.15k", "amr"}},
        {148, {"AMR 5.90k", "amr"}},
        {149, {"AMR 6.70k", "amr"}},
        {150, {"AMR 7.40k", "amr"}},
        {151, {"AMR 7.95k", "amr"}},
        {152, {"AMR 10.2k", "amr"}},
        {153, {"AMR 12.2k", "amr"}},
        {154, {"AMR SID", "amr"}},
        {155, {"G.729 Annex A", "g729"}},
        {156, {"G.729 Annex B", "g729"}},
        {157, {"G.729 Annex AB", "g729"}},
        {158, {"AAC-LD", "aacld"}},
        {159, {"AAC-LD 64k", "aacld"}},
        {160, {"iLBC", "ilbc"}},
        {161, {"iLBC 13.3k", "ilbc"}},
        {162, {"iLBC 15.2k", "ilbc"}},
        {163, {"Generic Audio", "ns"}},
        {164, {"NS Audio", "ns"}},
        {165, {"DTMF", "dtmf"}},
        {166, {"Unknown Audio", "unk"}},
        {200, {"H.263 SQCIF", "h263sq"}},
        {201, {"H.263 QCIF", "h263q"}},
        {202, {"H.263 CIF", "h263c"}},
        {203, {"H.263 4 CIF", "h263c4"}},
        {204, {"H.263 16CIF", "h263c16"}},
        {205, {"H.263+", "h263p"}},
        {206, {"H.264", "h264"}},
        {207, {"Generic Video", "gen"}},
        {208, {"NS Video", "ns"}},
        {209, {"Unknown Video", "unk"}},
        {250, {"DATA", "dyn"}},
        {251, {"NULL", "dyn"}},
        {255, {"None", "dyn"}},
    };
    for (const auto& [number, name] : named)
        table[number] = name;
    for (int number = 20; number <= 24; ++number)
        table[number] = {"Unassigned", "dyn"};
    for (int number = 77; number <= 95; ++number)
        table[number] = {"Unassigned", "dyn"};
    for (int number = 96; number <= 127; ++number)
        table[number] = {"Dynamic", "dyn"};
    table[19] = {nullptr, "dyn"};
    for (int number = 72; number <= 76; ++number)
        table[number] = {nullptr, "dyn"};
    return table;
}

constexpr std::array<CodecName, 256> kCodecs = BuildCodecTable();

const CodecName* Find(int codec) {
    if (codec < 0 || codec >= static_cast<int>(kCodecs.size()))
        return nullptr;
    return &kCodecs[static_cast<size_t>(codec)];
}

} // namespace

std::string& GetCodecName(int codec, std::string& name) {
    const CodecName* entry = Find(codec);
    if (entry == nullptr)
        name = "Unknown";
    else if (entry->display == nullptr)
        name = StrFormat("Reserved (%d)", codec);
    else
        name = entry->display;
    return name;
}

const char* GetCodecExtension(int codec) {
    const CodecName* entry = Find(codec);
    return entry != nullptr ? entry->extension : "dyn";
}
