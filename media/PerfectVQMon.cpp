#include "media/PerfectVQMon.h"

namespace {

constexpr PerfectQuality kG711{93, 4.2, 92, 4.18};
constexpr PerfectQuality kWideOpen{94, 4.5, 94, 4.5};
constexpr PerfectQuality kG723Low{74, 3.61, 73, 3.57};
constexpr PerfectQuality kG723High{78, 3.77, 77, 3.73};
constexpr PerfectQuality kG722Mode1{94, 3.88, 93, 3.84};
constexpr PerfectQuality kG729{83, 3.95, 82, 3.91};
constexpr PerfectQuality kG729A{82, 3.91, 81, 3.88};
constexpr PerfectQuality kIlbc20{83, 3.95, 82, 3.91};
constexpr PerfectQuality kIlbc30{81, 3.88, 80, 3.84};
constexpr PerfectQuality kAmr[] = {
    {61, 3.02, 60, 2.96}, {62, 3.06, 61, 3.02}, {66, 3.25, 65, 3.21},
    {70, 3.44, 69, 3.39}, {74, 3.61, 73, 3.57}, {76, 3.69, 75, 3.65},
    {82, 3.91, 81, 3.88}, {88, 4.09, 87, 4.06}, {88, 4.09, 87, 4.06}, // SID
};

} // namespace

const double CPerfectVQMon::kListening[kValueCount] = {
    93,   4.2,  94,   4.5,  94, 94,   90,   84,   3.88, 3.88, 3.73, 3.53, 74,   78,
    3.61, 3.77, 57,   57,   68, 86,   91,   2.82, 2.82, 3.35, 4.04, 4.16, 86,   4.04,
    83,   3.95, 82,   3.91, 83, 3.95, 82,   3.91, 94,   4.5,  88,   61,   62,   66,
    70,   74,   76,   82,   88, 4.09, 3.02, 3.06, 3.25, 3.44, 3.61, 3.69, 3.91, 4.09,
    81,   83,   3.88, 3.95, 94, 4.5,  94,   4.5,  94,   4.5};

const double CPerfectVQMon::kConversational[kValueCount] = {
    92,   4.18, 94,   4.5,  93, 93,   89,   83,   3.84, 3.84, 3.69, 3.48, 73,   77,
    3.57, 3.73, 56,   56,   67, 85,   90,   2.77, 2.77, 3.3,  4.01, 4.14, 85,   4.01,
    83,   3.91, 81,   3.88, 82, 3.91, 81,   3.88, 94,   4.5,  87,   60,   61,   65,
    69,   73,   75,   81,   87, 4.06, 2.96, 3.02, 3.21, 3.39, 3.57, 3.65, 3.88, 4.06,
    80,   82,   3.84, 3.91, 94, 4.5,  94,   4.5,  94,   4.5};

const CPerfectVQMon g_PerfectVQMon;

bool CPerfectVQMon::Lookup(int codec, int payloadBytes, PerfectQuality& out) {
    switch (codec) {
    case 0:
    case 8:
    case 130:
    case 131:
    case 132:
    case 133:
        out = kG711;
        return true;
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 10:
    case 11:
    case 12:
    case 14:
    case 16:
    case 17:
    case 158:
    case 159:
        out = kWideOpen;
        return true;
    case 4:
        // A payload of 20- or 24-byte frames refines the codec to 137 or 138 first.
        out = payloadBytes > 0 && payloadBytes % 24 == 0 && payloadBytes % 20 != 0 ? kG723High
                                                                                   : kG723Low;
        return true;
    case 137:
        out = kG723Low;
        return true;
    case 138:
        out = kG723High;
        return true;
    case 9:
    case 134:
        out = kG722Mode1;
        return true;
    case 135:
        out = {90, 3.73, 89, 3.69};
        return true;
    case 136:
        out = {84, 3.53, 83, 3.48};
        return true;
    case 15:
    case 142:
        out = {86, 4.04, 85, 4.01};
        return true;
    case 18:
        out = {83, 3.95, 83, 3.91};
        return true;
    case 155:
    case 157:
        out = kG729A;
        return true;
    case 156:
        out = kG729;
        return true;
    case 139:
    case 140:
        out = {57, 2.82, 56, 2.77};
        return true;
    case 141:
        out = {68, 3.35, 67, 3.3};
        return true;
    case 143:
        out = {91, 4.16, 90, 4.14};
        return true;
    case 144:
        out = kAmr[8];
        return true;
    case 160:
        out = payloadBytes > 0 && payloadBytes % 38 == 0 ? kIlbc20 : kIlbc30;
        return true;
    case 161:
        out = kIlbc30;
        return true;
    case 162:
        out = kIlbc20;
        return true;
    default:
        if (codec >= 146 && codec <= 154) {
            out = kAmr[codec - 146];
            return true;
        }
        return false;
    }
}
