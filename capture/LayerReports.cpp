#include "capture/LayerReports.h"

#include "capture/APO.h"
#include "capture/LayerCodes.h"
#include "core/Clock_Time.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "platform/StrFormat.h"

#include <atomic>
#include <cstdint>

namespace {

std::atomic<int> g_quietOverride{-1};

constexpr char kEscape = 27;

void CutToLimit(std::string& text) {
    if (text.size() > kMaxReportLength)
        text.resize(kMaxReportLength);
}

std::string ToCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 1);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

void QueueForFeed(const std::string& report) {
    auto copy = std::make_unique<std::string>(ToCrLf(report));
    copy->push_back(kEscape);
    CQueue<std::string>& queue = DataQueue();
    while (queue.GetCount() >= kDataQueueLimit) {
        if (!queue.RemoveHead())
            break;
    }
    queue.Put(std::move(copy));
}

void Report(const std::string& sourceAddress, int sourcePort, const std::string& destAddress,
            int destPort, const CClock_Time& captureTime, const char* text) {
    const std::string report =
        FormatConnectionReport(sourceAddress, sourcePort, destAddress, destPort, captureTime, text);
    if (IsQuietReporting())
        QueueForFeed(report);
    LogDebug("%s", report.c_str());
}

} // namespace

bool PassesLayerGuards(int layerCode, const CPacket* packet, const CAPO* flow, int protocol) {
    const char* error = nullptr;
    if (packet == nullptr || flow == nullptr)
        error = kNullObjectError;
    else if (flow->GetProtocol() != protocol)
        error = kIncorrectProtocolError;
    else if (flow->GetParameters() == nullptr)
        error = kNullParametersError;
    if (error == nullptr)
        return true;
    ReportProgramError(layerCode, error);
    return false;
}

void ReportProgramError(int code, const char* text) {
    std::string report = "\n\n*** PROGRAM ERROR ***\n";
    report += GetAnalyzerName(code);
    report += text != nullptr ? text : "";
    CutToLimit(report);
    LogError("%s", report.c_str());
}

std::string FormatConnectionReport(const std::string& sourceAddress, int sourcePort,
                                   const std::string& destAddress, int destPort,
                                   const CClock_Time& captureTime, const char* text) {
    std::string report = "\n";
    report += captureTime.FormatMicroseconds();
    report += "\n";
    report += captureTime.FormatDateTime();
    report += "\n";
    StrAppendFormat(report, "%s:%05d::%s:%05d\n", sourceAddress.c_str(),
                    static_cast<int>(static_cast<uint16_t>(sourcePort)), destAddress.c_str(),
                    static_cast<int>(static_cast<uint16_t>(destPort)));
    report += text != nullptr ? text : "";
    report += "\n\n";
    CutToLimit(report);
    return report;
}

void ReportConnectionEvent(int /*code*/, const std::string& sourceAddress, int sourcePort,
                           const std::string& destAddress, int destPort,
                           const CClock_Time& captureTime, const char* text) {
    Report(sourceAddress, sourcePort, destAddress, destPort, captureTime, text);
}

void ReportConnectionWarning(int /*code*/, const std::string& sourceAddress, int sourcePort,
                             const std::string& destAddress, int destPort,
                             const CClock_Time& captureTime, const char* text) {
    g_TotalWarnings.fetch_add(1, std::memory_order_relaxed);
    Report(sourceAddress, sourcePort, destAddress, destPort, captureTime, text);
}

CQueue<std::string>& DataQueue() {
    static CQueue<std::string> queue("Data Queue");
    return queue;
}

bool IsQuietReporting() {
    const int quiet = g_quietOverride.load(std::memory_order_relaxed);
    if (quiet >= 0)
        return quiet != 0;
    return Configuration.IsQuietCommandLine();
}

void SetQuietReportingOverride(int quiet) {
    g_quietOverride.store(quiet < 0 ? -1 : (quiet != 0 ? 1 : 0), std::memory_order_relaxed);
}
