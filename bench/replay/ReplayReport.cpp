#include "bench/replay/ReplayReport.h"

#include "bench/replay/CaptureFileCheck.h"
#include "bench/replay/ReplayCollector.h"
#include "calls/VoIPCall.h"
#include "platform/StrFormat.h"

#include <ctime>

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
    const int64_t stamp = call.GetStamp(CVoIPCall::STAMP_START).GetTime();
    return stamp != 0 ? stamp : call.GetStartTime() * 1000000;
}

int64_t EndTime(const CVoIPCall& call) {
    const int64_t stamp = call.GetStamp(CVoIPCall::STAMP_END).GetTime();
    return stamp != 0 ? stamp : call.GetEndTime() * 1000000;
}

std::string Identifier(const CVoIPCall& call) {
    return ReplayField(call.GetCallIdentifierText());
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

void PrintRunFigures(std::FILE* out, const CaptureFileFacts& facts, const ReplayFigures& figures) {
    const double perSecond =
        figures.seconds > 0 ? static_cast<double>(figures.framesAnalyzed) / figures.seconds : 0;
    std::fprintf(out, "File: %s\n", ReplayField(figures.path).c_str());
    std::fprintf(out, "Format: %s, %lld bytes\n", CaptureFormatName(facts.format),
                 static_cast<long long>(facts.fileBytes));
    std::fprintf(out, "Loading: %s\n", figures.paced ? "paced" : "unpaced");
    std::fprintf(out, "Frames: %lld\n", static_cast<long long>(figures.framesInFile));
    std::fprintf(out, "Frames imported: %lld\n", static_cast<long long>(figures.framesImported));
    std::fprintf(out, "Frames analyzed: %lld\n", static_cast<long long>(figures.framesAnalyzed));
    const double toLastFrame =
        figures.secondsToLastFrame > 0
            ? static_cast<double>(figures.framesAnalyzed) / figures.secondsToLastFrame
            : 0;
    std::fprintf(out, "Seconds: %.6f\n", figures.seconds);
    std::fprintf(out, "Frames per second: %.0f\n", perSecond);
    std::fprintf(out, "Seconds to the last frame: %.6f\n", figures.secondsToLastFrame);
    std::fprintf(out, "Frames per second to the last frame: %.0f\n", toLastFrame);
    std::fprintf(out, "Peak memory: %lld KiB\n", static_cast<long long>(figures.peakMemoryKiB));
    std::fprintf(out, "Queue peak: %lld frames\n", static_cast<long long>(figures.queuePeak));
}

void PrintCalls(std::FILE* out, const std::vector<ReplayCallEntry>& calls) {
    std::fprintf(out, "# calls: %zu\n", calls.size());
    std::fprintf(out, "# call\tprotocol\tcall-id\tstate\tstart\tend\tsource\tdestination\n");
    for (const ReplayCallEntry& entry : calls) {
        const CVoIPCall& call = *entry.call;
        std::fprintf(out, "call\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", ProtocolName(call.GetProtocol()),
                     Identifier(call).c_str(), StateField(call).c_str(),
                     FormatReplayTime(StartTime(call)).c_str(),
                     FormatReplayTime(EndTime(call)).c_str(),
                     ReplayField(call.GetSourceAddress()).c_str(),
                     ReplayField(call.GetDestAddress()).c_str());
    }
}

void PrintRegistrations(std::FILE* out, const std::vector<ReplayCallEntry>& registrations) {
    std::fprintf(out, "# registrations: %zu\n", registrations.size());
    std::fprintf(out, "# registration\tprotocol\tkey\tstate\tstart\tend\talias\tregistrar\n");
    for (const ReplayCallEntry& entry : registrations) {
        CVoIPCall& call = *entry.call;
        std::string key = call.GetRegistrationId();
        if (key.empty())
            key = call.GetCallIdentifierText();
        std::fprintf(out, "registration\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n",
                     ProtocolName(call.GetProtocol()), ReplayField(key).c_str(),
                     StateField(call).c_str(), FormatReplayTime(StartTime(call)).c_str(),
                     FormatReplayTime(EndTime(call)).c_str(),
                     ReplayField(call.GetRegistrationAlias()).c_str(),
                     ReplayField(call.GetRegistrar()).c_str());
    }
}

void PrintMediaStreams(std::FILE* out, const std::vector<ReplayCallEntry>& calls) {
    // The media analysis does not keep streams yet: what the calls announced stands in for them,
    // one line per media key and call.
    size_t count = 0;
    for (const ReplayCallEntry& entry : calls)
        count += entry.rtpKeys.size() + entry.rtcpKeys.size();
    std::fprintf(out, "# media keys: %zu\n", count);
    std::fprintf(out, "# media\tkey\tkind\tcall-id\n");
    for (const ReplayCallEntry& entry : calls) {
        const std::string id = Identifier(*entry.call);
        for (const std::string& key : entry.rtpKeys)
            std::fprintf(out, "media\t%s\tRTP\t%s\n", ReplayField(key).c_str(), id.c_str());
        for (const std::string& key : entry.rtcpKeys)
            std::fprintf(out, "media\t%s\tRTCP\t%s\n", ReplayField(key).c_str(), id.c_str());
    }
}
