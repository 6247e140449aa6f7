#include "shell/ReplayReport.h"

#include "calls/MediaKeys.h"
#include "calls/QualityRollup.h"
#include "calls/SkinnyCall.h"
#include "calls/VoIPCall.h"
#include "media/CallMediaChannels.h"
#include "media/FinishedStream.h"
#include "media/RTCP_Media_Channel.h"
#include "media/RTP_Media_Channel.h"
#include "media/RTP_Media_Channel_List.h"
#include "platform/StrFormat.h"
#include "shell/ReplayCollector.h"
#include "shell/ReplayDetailTexts.h"
#include "shell/ReplaySummaryFile.h"

#include <algorithm>
#include <ctime>
#include <tuple>

namespace {

const char* ProtocolName(int protocol) {
    switch (protocol) {
    case PROTOCOL_SIP:
        return "SIP";
    case PROTOCOL_H323:
        return "H.323";
    case PROTOCOL_SKINNY:
        return "Skinny";
    default:
        return "-";
    }
}

std::string StateField(const CVoIPCall& call) {
    if (!call.GetStateText().empty())
        return ReplayField(call.GetStateText());
    const char* text = CDataConnection::StateText(call.GetState());
    return text != nullptr && text[0] != '\0' ? std::string(text)
                                              : StrFormat("%d", call.GetState());
}

int64_t StartTime(const CVoIPCall& call) {
    const int64_t stamp = call.GetStartMicroseconds();
    return stamp != 0 ? stamp : call.GetStartTime() * 1000000;
}

int64_t EndTime(const CVoIPCall& call) {
    const int64_t stamp = call.GetStamp(CVoIPCall::STAMP_END).GetTime();
    return stamp != 0 ? stamp : call.GetEndTime() * 1000000;
}

std::string Identifier(const CVoIPCall& call) {
    // Skinny calls have no identifier of their own: their call reference stands in.
    if (const auto* skinny = dynamic_cast<const CSkinnyCall*>(&call);
        skinny != nullptr && call.GetCallIdentifierText().empty())
        return StrFormat("reference %d", skinny->GetCallReference());
    return ReplayField(call.GetCallIdentifierText());
}

// The columns of one stream line, live or finished.
struct StreamColumns {
    const std::string* sourceAddress;
    int sourcePort;
    const std::string* destAddress;
    int destPort;
    uint32_t ssrc;
    const std::string* codec;
    uint64_t packets;
    int64_t lost;
    double maxInterval;
    double meanJitter;
    double maxJitter;
    bool rated; // the voice-quality figures below hold a value
    double listeningR;
    int listeningMos; // in 256ths
    double conversationalR;
    int conversationalMos;
};

std::string FormatStreamLine(const StreamColumns& c, const char* side, const std::string& id) {
    // A stream that rates nothing (telephone events, video, a single packet) shows "-" for its
    // R factors and MOS: 0.0 would read as the worst rating.
    const std::string quality =
        c.rated ? StrFormat("%.1f\t%.2f\t%.1f\t%.2f", c.listeningR, c.listeningMos / 256.0,
                            c.conversationalR, c.conversationalMos / 256.0)
                : std::string("-\t-\t-\t-");
    return StrFormat("stream\t%s\t%s\t%s:%d\t%s:%d\t0x%08X\t%s\t%llu\t%lld\t%.3f\t%.3f\t%.3f"
                     "\t%s\n",
                     id.c_str(), side, c.sourceAddress->c_str(), c.sourcePort,
                     c.destAddress->c_str(), c.destPort, c.ssrc, ReplayField(*c.codec).c_str(),
                     static_cast<unsigned long long>(c.packets), static_cast<long long>(c.lost),
                     c.maxInterval, c.meanJitter, c.maxJitter, quality.c_str());
}

// One measured stream: its figures as the analyzer left them, and its voice quality brought up
// to date without adding a sample to its series.
std::string StreamLine(CRTP_Media_Channel& stream, const char* side, const std::string& id) {
    VQmonStreamMetrics quality{};
    const bool audio = stream.kind == MEDIA_KIND_AUDIO &&
                       stream.voiceQuality.PeekQOSInfo(quality) && stream.voiceQuality.IsRated();
    return FormatStreamLine({&stream.sourceAddress, stream.sourcePort, &stream.destAddress,
                             static_cast<int>(stream.destPort), stream.ssrc,
                             &stream.codecDescription, stream.packets, stream.lostPackets,
                             stream.packetInterval.GetMax(), stream.jitter.GetMean(),
                             stream.jitter.GetMax(), audio, static_cast<double>(quality.listeningR),
                             quality.listeningMos, static_cast<double>(quality.conversationalR),
                             quality.conversationalMos},
                            side, id);
}

// A finished piece of a call's stream, in the columns of a live one.
std::string FinishedStreamLine(const CFinishedStream& stream, const char* side,
                               const std::string& id) {
    const StreamQualityInputs& quality = stream.quality;
    return FormatStreamLine(
        {&stream.sourceAddress, stream.sourcePort, &stream.destAddress,
         static_cast<int>(stream.destPort), stream.ssrc, &stream.codecDescription, stream.packets,
         stream.lostPackets, stream.maxInterval, stream.meanJitter, stream.maxJitter,
         stream.IsAudio() && quality.hasVoiceQuality, static_cast<double>(quality.listeningR),
         quality.listeningMos, static_cast<double>(quality.conversationalR),
         quality.conversationalMos},
        side, id);
}

// The place of a media type among the call's six channels (RtpChannels' order), or -1.
int ChannelIndex(int mediaType) {
    switch (mediaType) {
    case MEDIA_SOURCE_AUDIO:
        return 0;
    case MEDIA_DEST_AUDIO:
        return 1;
    case MEDIA_SOURCE_VIDEO:
        return 2;
    case MEDIA_DEST_VIDEO:
        return 3;
    case MEDIA_SOURCE_DATA:
        return 4;
    case MEDIA_DEST_DATA:
        return 5;
    default:
        return -1;
    }
}

} // namespace

std::string FormatReplayTime(int64_t microseconds) {
    if (microseconds == 0)
        return "-";
    const std::time_t seconds = static_cast<std::time_t>(microseconds / 1000000);
    std::tm utc{};
    if (gmtime_r(&seconds, &utc) == nullptr)
        return StrFormat("%lld", static_cast<long long>(microseconds));
    return StrFormat("%04d-%02d-%02d %02d:%02d:%02d.%06d", utc.tm_year + 1900, utc.tm_mon + 1,
                     utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                     static_cast<int>(microseconds % 1000000));
}

std::string ReplayField(const std::string& text) {
    if (text.empty())
        return "-";
    std::string field = text;
    for (char& c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            c = '?';
    }
    return field;
}

namespace {

std::string CallLine(const CVoIPCall& call) {
    return StrFormat(
        "call\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", ProtocolName(call.GetProtocol()),
        Identifier(call).c_str(), StateField(call).c_str(),
        FormatReplayTime(StartTime(call)).c_str(), FormatReplayTime(EndTime(call)).c_str(),
        ReplayField(call.GetSourceAddress()).c_str(), ReplayField(call.GetDestAddress()).c_str());
}

std::string RegistrationLine(CVoIPCall& call) {
    std::string key = call.GetRegistrationId();
    if (key.empty())
        key = call.GetCallIdentifierText();
    return StrFormat(
        "registration\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", ProtocolName(call.GetProtocol()),
        ReplayField(key).c_str(), StateField(call).c_str(),
        FormatReplayTime(StartTime(call)).c_str(), FormatReplayTime(EndTime(call)).c_str(),
        ReplayField(call.GetRegistrationAlias()).c_str(), ReplayField(call.GetRegistrar()).c_str());
}

void AddMediaKeyLines(const ReplayCallEntry& entry, std::vector<std::string>& lines) {
    const std::string id = Identifier(*entry.call);
    for (const std::string& key : entry.rtpKeys)
        lines.push_back(StrFormat("media\t%s\tRTP\t%s\n", ReplayField(key).c_str(), id.c_str()));
    for (const std::string& key : entry.rtcpKeys)
        lines.push_back(StrFormat("media\t%s\tRTCP\t%s\n", ReplayField(key).c_str(), id.c_str()));
}

// The streams the RTP analyzer measured for one call, source audio first.
void AddStreamLines(const ReplayCallEntry& entry, std::vector<std::string>& lines) {
    static const char* const kStreamNames[] = {"source-audio", "dest-audio",  "source-video",
                                               "dest-video",   "source-data", "dest-data"};
    const CCallMediaChannels* media = CCallMediaChannels::Of(*entry.call);
    if (media == nullptr)
        return;
    const std::string id = Identifier(*entry.call);
    const auto channels = media->RtpChannels();
    const std::vector<CFinishedStream> finished = media->FinishedStreams();
    for (size_t index = 0; index < channels.size(); ++index) {
        // The pieces that ended on the channel come first, in the order they ended.
        for (const CFinishedStream& piece : finished)
            if (ChannelIndex(piece.mediaType) == static_cast<int>(index))
                lines.push_back(FinishedStreamLine(piece, kStreamNames[index], id));
        CRTP_Media_Channel* stream = channels[index];
        if (stream == nullptr || stream->packets == 0)
            continue;
        lines.push_back(StreamLine(*stream, kStreamNames[index], id));
    }
}

// The call's "quality" line, empty for a call without media. A call still up when the replay
// ended is rated as it stands.
std::string QualityLine(const ReplayCallEntry& entry) {
    if (CCallMediaChannels::Of(*entry.call) == nullptr)
        return {};
    const CallQualityScores scores = CurrentQualityScores(*entry.call);
    return StrFormat("quality\t%s\t%.1f\t%.1f\t%.1f\n", Identifier(*entry.call).c_str(),
                     scores.overall, scores.signalling, scores.media);
}

void PrintRogueStreamLines(const std::vector<std::shared_ptr<CRTP_Media_Channel>>& rogues,
                           std::vector<std::string>& lines) {
    for (const std::shared_ptr<CRTP_Media_Channel>& stream : rogues)
        lines.push_back(
            StreamLine(*stream, stream->IsVideo() ? "rogue-video" : "rogue-audio", "-"));
}

// A figure of a VoIP metrics block that 127 may mark as unavailable: "-" then.
std::string Rating(uint8_t value, double scale, const char* format) {
    return value == 127 ? std::string("-") : StrFormat(format, value / scale);
}

// One RTCP stream beside a rogue stream: its addresses and packets, and the last RTCP XR VoIP
// metrics block it carried ("-" for every figure of a stream that carried none).
std::string RogueXrLine(const CRTP_Media_Channel& stream, CRTCP_Media_Channel& rtcp) {
    std::string line = StrFormat(
        "xr\t-\t%s\t%s:%d\t%s:%d\t%llu\t%d", stream.IsVideo() ? "rogue-video" : "rogue-audio",
        rtcp.sourceAddress.c_str(), rtcp.sourcePort, rtcp.destAddress.c_str(), rtcp.destPort,
        static_cast<unsigned long long>(rtcp.packets), rtcp.xr.GetReportCount());
    VQmonXRVoIPMetrics b{};
    if (rtcp.xr.GetReportCount() == 0 || !rtcp.xr.GetReport(b)) {
        for (int i = 0; i < 14; ++i)
            line += "\t-";
        return line + "\n";
    }
    auto percent = [](uint8_t fraction) { return StrFormat("%.2f", fraction * 100.0 / 256.0); };
    line += StrFormat("\t0x%08X\t0x%08X\t%s\t%s\t%s\t%s\t%u\t%u\t%u\t%u\t%s\t%s\t%s\t%s\n",
                      rtcp.xr.GetSenderSsrc(), rtcp.xr.GetSourceSsrc(), percent(b.lossRate).c_str(),
                      percent(b.discardRate).c_str(), percent(b.burstDensity).c_str(),
                      percent(b.gapDensity).c_str(), unsigned{b.burstDuration},
                      unsigned{b.gapDuration}, unsigned{b.roundTripDelay},
                      unsigned{b.endSystemDelay}, Rating(b.rFactor, 1.0, "%.0f").c_str(),
                      Rating(b.externalRFactor, 1.0, "%.0f").c_str(),
                      Rating(b.mosLq, 10.0, "%.1f").c_str(), Rating(b.mosCq, 10.0, "%.1f").c_str());
    return line;
}

// The RTCP streams beside the rogue streams still listed, in the rogue streams' order.
void PrintRogueXrLines(const std::vector<std::shared_ptr<CRTP_Media_Channel>>& rogues,
                       std::vector<std::string>& lines) {
    CRTP_Media_Channel_List& list = RogueChannelList();
    // The list holds the RTCP streams; they stay while it is locked.
    list.Lock();
    for (const std::shared_ptr<CRTP_Media_Channel>& stream : rogues)
        if (CRTCP_Media_Channel* rtcp = list.RtcpChannelOf(*stream);
            rtcp != nullptr && rtcp->packets != 0)
            lines.push_back(RogueXrLine(*stream, *rtcp));
    list.Unlock();
}

// Led by its "#" lines like the other sections, but only when it has a line: RTCP beside a
// rogue stream is rare, and the lists of every other run read as they did.
void PrintXrSection(std::FILE* out, const std::vector<std::string>& lines) {
    if (lines.empty())
        return;
    std::fprintf(out, "# rtcp xr: %zu\n", lines.size());
    std::fprintf(out, "# xr\tcall-id\tside\tsource\tdestination\tpackets\treports\tsender-ssrc"
                      "\tsource-ssrc\tloss-rate\tdiscard-rate\tburst-density\tgap-density"
                      "\tburst-duration\tgap-duration\tround-trip\tend-delay\tr-factor"
                      "\text-r-factor\tlistening-mos\tconversational-mos\n");
    for (const std::string& line : lines)
        std::fputs(line.c_str(), out);
}

void PrintStreamHeader(std::FILE* out, size_t count) {
    std::fprintf(out, "# media streams: %zu\n", count);
    std::fprintf(out, "# stream\tcall-id\tside\tsource\tdestination\tssrc\tcodec\tpackets\tlost"
                      "\tmax-delta\tmean-jitter\tmax-jitter\tlistening-r\tlistening-mos"
                      "\tconversational-r\tconversational-mos\n");
}

void PrintCallsHeader(std::FILE* out, size_t count) {
    std::fprintf(out, "# calls: %zu\n", count);
    std::fprintf(out, "# call\tprotocol\tcall-id\tstate\tstart\tend\tsource\tdestination\n");
}

void PrintRegistrationsHeader(std::FILE* out, size_t count) {
    std::fprintf(out, "# registrations: %zu\n", count);
    std::fprintf(out, "# registration\tprotocol\tkey\tstate\tstart\tend\talias\tregistrar\n");
}

void PrintMediaKeysHeader(std::FILE* out, size_t count) {
    std::fprintf(out, "# media keys: %zu\n", count);
    std::fprintf(out, "# media\tkey\tkind\tcall-id\n");
}

void PrintQualityHeader(std::FILE* out, size_t count) {
    std::fprintf(out, "# call quality: %zu\n", count);
    std::fprintf(out, "# quality\tcall-id\toverall\tsignalling\tmedia\n");
}

} // namespace

void PrintCalls(std::FILE* out, const std::vector<ReplayCallEntry>& calls) {
    PrintCallsHeader(out, calls.size());
    for (const ReplayCallEntry& entry : calls)
        std::fputs(CallLine(*entry.call).c_str(), out);
}

void PrintRegistrations(std::FILE* out, const std::vector<ReplayCallEntry>& registrations) {
    PrintRegistrationsHeader(out, registrations.size());
    for (const ReplayCallEntry& entry : registrations)
        std::fputs(RegistrationLine(*entry.call).c_str(), out);
}

void PrintMediaStreams(std::FILE* out, const std::vector<ReplayCallEntry>& calls,
                       const std::vector<std::shared_ptr<CRTP_Media_Channel>>& rogues) {
    // What the calls announced, one line per media key and call.
    std::vector<std::string> keys;
    for (const ReplayCallEntry& entry : calls)
        AddMediaKeyLines(entry, keys);
    PrintMediaKeysHeader(out, keys.size());
    for (const std::string& line : keys)
        std::fputs(line.c_str(), out);

    // The streams the RTP analyzer measured, in call order, then the rogue ones.
    std::vector<std::string> lines;
    for (const ReplayCallEntry& entry : calls)
        AddStreamLines(entry, lines);
    PrintRogueStreamLines(rogues, lines);
    PrintStreamHeader(out, lines.size());
    for (const std::string& line : lines)
        std::fputs(line.c_str(), out);

    std::vector<std::string> quality;
    for (const ReplayCallEntry& entry : calls)
        if (std::string line = QualityLine(entry); !line.empty())
            quality.push_back(std::move(line));
    PrintQualityHeader(out, quality.size());
    for (const std::string& line : quality)
        std::fputs(line.c_str(), out);

    std::vector<std::string> xr;
    PrintRogueXrLines(rogues, xr);
    PrintXrSection(out, xr);
}

ReplayCallSummary SummarizeCall(const ReplayCallEntry& entry, bool detailTexts) {
    CVoIPCall& call = *entry.call;
    ReplayCallSummary summary;
    summary.start = StartTime(call);
    summary.identifier = call.GetCallIdentifierText();
    summary.arrival = entry.arrival;
    summary.registration = entry.registration || call.IsRegistration();
    if (detailTexts)
        summary.detailTexts = ReplayDetailTexts(call, summary.registration);
    if (summary.registration) {
        summary.line = RegistrationLine(call);
        return summary;
    }
    summary.line = CallLine(call);
    AddMediaKeyLines(entry, summary.mediaKeys);
    AddStreamLines(entry, summary.streams);
    summary.quality = QualityLine(entry);
    return summary;
}

void PrintCallSummaries(std::FILE* out, const ReplaySummaryList& calls) {
    PrintCallsHeader(out, calls.size());
    calls.ForEach([&](const ReplayCallSummary& call) { std::fputs(call.line.c_str(), out); });
}

void PrintRegistrationSummaries(std::FILE* out, const ReplaySummaryList& registrations) {
    PrintRegistrationsHeader(out, registrations.size());
    registrations.ForEach(
        [&](const ReplayCallSummary& registration) { std::fputs(registration.line.c_str(), out); });
}

void PrintDetailTextSummaries(std::FILE* out, const ReplaySummaryList& calls,
                              const ReplaySummaryList& registrations) {
    std::fprintf(out, "# detail texts: %zu calls, %zu registrations\n", calls.size(),
                 registrations.size());
    for (const ReplaySummaryList* list : {&calls, &registrations})
        list->ForEach([&](const ReplayCallSummary& summary) {
            std::fputs(summary.detailTexts.c_str(), out);
        });
}

void PrintMediaStreamSummaries(std::FILE* out, const ReplaySummaryList& calls,
                               const std::vector<std::shared_ptr<CRTP_Media_Channel>>& rogues) {
    PrintMediaKeysHeader(out, calls.MediaKeyCount());
    calls.ForEach([&](const ReplayCallSummary& call) {
        for (const std::string& line : call.mediaKeys)
            std::fputs(line.c_str(), out);
    });

    std::vector<std::string> rogueLines;
    PrintRogueStreamLines(rogues, rogueLines);
    PrintStreamHeader(out, calls.StreamCount() + rogueLines.size());
    calls.ForEach([&](const ReplayCallSummary& call) {
        for (const std::string& line : call.streams)
            std::fputs(line.c_str(), out);
    });
    for (const std::string& line : rogueLines)
        std::fputs(line.c_str(), out);

    PrintQualityHeader(out, calls.QualityCount());
    calls.ForEach([&](const ReplayCallSummary& call) {
        if (!call.quality.empty())
            std::fputs(call.quality.c_str(), out);
    });

    std::vector<std::string> xr;
    PrintRogueXrLines(rogues, xr);
    PrintXrSection(out, xr);
}
