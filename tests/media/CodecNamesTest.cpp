#include "media/CodecNames.h"

#include <gtest/gtest.h>

namespace {

struct CodecCase {
    int codec;
    const char* name;
    const char* extension;
};

const CodecCase kCodecs[] = {
    {0, "G.711 Ulaw", "g711u"},
    {5, "DVI4a", "div4a"},
    {8, "G.711 Alaw", "g711a"},
    {13, "Comfort Noise", "cn"},
    {17, "DVI5d", "div5d"},
    {18, "G.729", "g729"},
    {19, "Reserved (19)", "dyn"},
    {20, "Unassigned", "dyn"},
    {24, "Unassigned", "dyn"},
    {25, "CELB", "celb"},
    {27, "Unknown", "dyn"},
    {29, "Unknown", "dyn"},
    {31, "H.261", "h261"},
    {34, "H.263", "h263"},
    {35, "Unknown", "dyn"},
    {50, "Unknown", "dyn"},
    {72, "Reserved (72)", "dyn"},
    {76, "Reserved (76)", "dyn"},
    {77, "Unassigned", "dyn"},
    {95, "Unassigned", "dyn"},
    {96, "Dynamic", "dyn"},
    {127, "Dynamic", "dyn"},
    {128, "Unknown", "dyn"},
    {130, "G.711 Ulaw 64k", "g711u"},
    {133, "G.711 Alaw 56k", "g711a"},
    {136, "G.722 Mode 3", "g722"},
    {138, "G.723 6.3k", "g723"},
    {139, "G.726", "g726"},
    {143, "G.726 40k", "g726"},
    {144, "AMR (NetMeeting)", "amr"},
    {146, "AMR 4.75k", "amr"},
    {153, "AMR 12.2k", "amr"},
    {154, "AMR SID", "amr"},
    {157, "G.729 Annex AB", "g729"},
    {159, "AAC-LD 64k", "aacld"},
    {162, "iLBC 15.2k", "ilbc"},
    {163, "Generic Audio", "ns"},
    {165, "DTMF", "dtmf"},
    {166, "Unknown Audio", "unk"},
    {167, "Unknown", "dyn"},
    {199, "Unknown", "dyn"},
    {200, "H.263 SQCIF", "h263sq"},
    {204, "H.263 16CIF", "h263c16"},
    {205, "H.263+", "h263p"},
    {206, "H.264", "h264"},
    {207, "Generic Video", "gen"},
    {209, "Unknown Video", "unk"},
    {210, "Unknown", "dyn"},
    {250, "DATA", "dyn"},
    {251, "NULL", "dyn"},
    {252, "Unknown", "dyn"},
    {255, "None", "dyn"},
    {256, "Unknown", "dyn"},
    {-1, "Unknown", "dyn"},
    {100000, "Unknown", "dyn"},
};

TEST(CodecNames, EveryNumberHasItsNameAndExtension) {
    for (const auto& c : kCodecs) {
        std::string name = "previous";
        EXPECT_EQ(&GetCodecName(c.codec, name), &name);
        EXPECT_EQ(name, c.name) << c.codec;
        EXPECT_STREQ(GetCodecExtension(c.codec), c.extension) << c.codec;
    }
}

TEST(CodecNames, NoNumberIsLeftWithoutAName) {
    for (int codec = -2; codec < 300; ++codec) {
        std::string name;
        EXPECT_FALSE(GetCodecName(codec, name).empty()) << codec;
        EXPECT_NE(GetCodecExtension(codec), nullptr);
    }
}

} // namespace
