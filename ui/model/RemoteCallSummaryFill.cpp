#include "ui/model/RemoteCallSummaryFill.h"

#include "capture/PacketText.h"
#include "core/TextHelpers.h"
#include "platform/StrFormat.h"
#include "reports/CallSummary.h"

#include <cstdlib>

namespace {

using S = CCallSummary;

// The fields of one stream of the record, in the order of a block's rows.
struct RemoteStream {
    S::Field address, port, mediaType, packets, jitter, interval, bandwidth, lost, tos;
    // Audio only (S::unused for video).
    S::Field listeningR, listeningMos, conversationalR, conversationalMos;
};

constexpr RemoteStream kSourceAudio{
    S::srcAudioDestAddress,      S::srcAudioDestPort, S::srcAudioFormat,
    S::srcAudioPackets,          S::srcAudioJitter,   S::srcAudioInterval,
    S::srcAudioBandwidth,        S::srcAudioLost,     S::srcAudioTos,
    S::srcAudioRFactor,          S::srcAudioMos,      S::srcAudioConversationalRFactor,
    S::srcAudioConversationalMos};
constexpr RemoteStream kDestAudio{
    S::dstAudioDestAddress,      S::dstAudioDestPort, S::dstAudioFormat,
    S::dstAudioPackets,          S::dstAudioJitter,   S::dstAudioInterval,
    S::dstAudioBandwidth,        S::dstAudioLost,     S::dstAudioTos,
    S::dstAudioRFactor,          S::dstAudioMos,      S::dstAudioConversationalRFactor,
    S::dstAudioConversationalMos};
constexpr RemoteStream kSourceVideo{S::srcVideoDestAddress,
                                    S::srcVideoDestPort,
                                    S::srcVideoFormat,
                                    S::srcVideoPackets,
                                    S::srcVideoJitter,
                                    S::srcVideoInterval,
                                    S::srcVideoBandwidth,
                                    S::srcVideoLost,
                                    S::srcVideoTos,
                                    S::unused,
                                    S::unused,
                                    S::unused,
                                    S::unused};
constexpr RemoteStream kDestVideo{S::dstVideoDestAddress,
                                  S::dstVideoDestPort,
                                  S::dstVideoFormat,
                                  S::dstVideoPackets,
                                  S::dstVideoJitter,
                                  S::dstVideoInterval,
                                  S::dstVideoBandwidth,
                                  S::dstVideoLost,
                                  S::dstVideoTos,
                                  S::unused,
                                  S::unused,
                                  S::unused,
                                  S::unused};

// A score row: the grade in two characters, `blanks` blanks, the score text in seven.
std::string ScoreText(const std::string& score, int blanks) {
    const double value = std::strtod(score.c_str(), nullptr);
    return StrFormat("%-2.2s%*s%7s", ScoreToGrade(value), blanks, "", score.c_str());
}

void FillBlock(CDetailList& list, int first, const char* side, const S& summary,
               const RemoteStream& stream) {
    if (summary[stream.address].empty())
        return;
    list.SetText(first, 1,
                 StrFormat("%s:%s", summary[stream.address].c_str(), summary[stream.port].c_str()));
    const S::Field plain[] = {stream.mediaType, stream.packets, stream.jitter, stream.interval,
                              stream.bandwidth};
    for (int i = 0; i < 5; ++i)
        list.SetText(first + 1 + i, 1, summary[plain[i]]);
    const std::string& lost = summary[stream.lost];
    if (lost.find('-') == std::string::npos) {
        list.SetText(first + 6, 0, StrFormat("%s Lost Packets", side));
        list.SetText(first + 6, 1, lost);
    } else {
        list.SetText(first + 6, 0, StrFormat("%s Duplicate Packets", side));
        list.SetText(first + 6, 1, lost.substr(1));
    }
    // A type of service that is no byte (a document that carries none reads -1) is none.
    int tos = std::atoi(summary[stream.tos].c_str());
    if (tos < 0 || tos > 255)
        tos = 0;
    list.SetText(first + 7, 1, GetDSCPName(tos));
    if (stream.listeningR == S::unused)
        return;
    const S::Field quality[] = {stream.listeningR, stream.listeningMos, stream.conversationalR,
                                stream.conversationalMos};
    for (int i = 0; i < 4; ++i)
        list.SetText(first + 8 + i, 1, summary[quality[i]]);
}

} // namespace

void FillRemoteCallSummary(CDetailList& signaling, CDetailList& audio, CDetailList& video,
                           const CCallSummary* summary) {
    if (summary == nullptr) {
        for (CDetailList* list : {&signaling, &audio, &video})
            list->ClearColumn(1);
        return;
    }
    const S& s = *summary;
    signaling.SetText(0, 1, s[S::sourceAddress]);
    signaling.SetText(4, 1, s[S::destAddress]);
    const std::string& protocol = s[S::protocol];
    const char* const* captions = nullptr;
    static const char* const kSip[] = {"Src ID", "Src Name", "Dest ID", "Dest Name"};
    static const char* const kH323[] = {"Src E.164", "Src H.323 ID", "Dest E.164", "Dest H.323 ID"};
    if (protocol == "SIP")
        captions = kSip;
    else if (protocol == "H.323")
        captions = kH323;
    if (captions != nullptr) {
        const int rows[] = {1, 2, 5, 6};
        const S::Field values[] = {S::sourceId, S::sourceName, S::destId, S::destName};
        for (int i = 0; i < 4; ++i) {
            signaling.SetText(rows[i], 0, captions[i]);
            signaling.SetText(rows[i], 1, s[values[i]]);
        }
    }
    signaling.SetText(8, 1, s[S::startTime]);
    if (s[S::endTime] != s[S::startTime]) {
        signaling.SetText(9, 1, s[S::endTime]);
        signaling.SetText(10, 1, s[S::duration]);
    }
    signaling.SetText(12, 1, s[S::terminator]);
    signaling.SetText(14, 1, s[S::reportedBy]);
    if (!s[S::terminator].empty()) {
        struct Score {
            int row;
            S::Field field;
            int blanks;
        };
        const Score scores[] = {{16, S::score, 8},         {17, S::signalScore, 4},
                                {18, S::mediaScore, 4},    {19, S::srcAudioScore, 2},
                                {20, S::dstAudioScore, 2}, {21, S::srcVideoScore, 2},
                                {22, S::dstVideoScore, 2}};
        for (const Score& score : scores)
            if (!s[score.field].empty())
                signaling.SetText(score.row, 1, ScoreText(s[score.field], score.blanks));
    }
    FillBlock(audio, 0, "Src", s, kSourceAudio);
    FillBlock(audio, 13, "Dest", s, kDestAudio);
    FillBlock(video, 0, "Src", s, kSourceVideo);
    FillBlock(video, 13, "Dest", s, kDestVideo);
}
