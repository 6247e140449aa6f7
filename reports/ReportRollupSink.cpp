#include "reports/ReportRollupSink.h"

#include "calls/Endpoint.h"
#include "calls/VoIPCall.h"
#include "media/CallMediaChannels.h"
#include "media/RTCP_Media_Channel.h"
#include "media/RTP_Media_Channel_List.h"
#include "reports/CallReportRows.h"
#include "reports/CallSummary.h"
#include "reports/CallTrace.h"
#include "reports/QoSCompare.h"
#include "reports/ReportManager.h"

namespace {

CRTCP_Media_Channel* ReportChannelOf(const CVoIPCall& call, CCallRollupSink::Side side,
                                     CCallRollupSink::Medium medium) {
    CCallMediaChannels* media = CCallMediaChannels::Of(call);
    if (media == nullptr)
        return nullptr;
    const bool source = side == CCallRollupSink::SIDE_SOURCE;
    if (medium == CCallRollupSink::MEDIUM_AUDIO)
        return source ? media->sourceAudioRtcp.Find() : media->destAudioRtcp.Find();
    return source ? media->sourceVideoRtcp.Find() : media->destVideoRtcp.Find();
}

} // namespace

void CReportRollupSink::WriteReportRows(CVoIPCall& call) {
    CReportManager& reports = g_LocalReports;
    if (reports.IsReportEnabled(ReportKind::Cdr))
        reports.WriteCDRReportRow(call);
    const bool callRow = reports.IsReportEnabled(ReportKind::CallSummary);
    const bool watchRow = call.IsWatched() && reports.IsReportEnabled(ReportKind::WatchSummary);
    const bool errorRow = call.HasError() && reports.IsReportEnabled(ReportKind::ErrorSummary);
    const std::shared_ptr<CQoSCompare> compare =
        reports.IsReportEnabled(ReportKind::QosCompareSummary) ? GetQoSCompare() : nullptr;
    if (!callRow && !watchRow && !errorRow && !compare)
        return;
    // One record serves the four kinds: the call is summed up once.
    CCallSummary summary;
    summary.Build(&call);
    const char* colour = ReportRowColour(call);
    if (callRow)
        reports.WriteCallSummaryRow(ReportKind::CallSummary, summary, colour);
    if (watchRow)
        reports.WriteCallSummaryRow(ReportKind::WatchSummary, summary, colour);
    if (errorRow)
        reports.WriteCallSummaryRow(ReportKind::ErrorSummary, summary, colour);
    if (compare)
        compare->CompareFinishedCall(summary);
}

bool CReportRollupSink::HasRtcpXr(CVoIPCall& call, Side side, Medium medium) {
    if (!g_LocalReports.IsReportEnabled(ReportKind::RtcpXrSummary))
        return false;
    const CRTCP_Media_Channel* channel = ReportChannelOf(call, side, medium);
    return channel != nullptr && channel->packets != 0;
}

void CReportRollupSink::WriteRtcpXrRow(CVoIPCall& call, Side side, Medium medium) {
    if (CRTCP_Media_Channel* channel = ReportChannelOf(call, side, medium))
        g_LocalReports.WriteRTCPXRReportRow(call, *channel, side, medium);
}

bool CReportRollupSink::TraceEnabled(TraceKind kind) {
    return IsCallTraceEnabled(kind);
}

void CReportRollupSink::WriteTrace(CVoIPCall& call, TraceKind kind) {
    CCallTrace(call).SaveCallTrace(kind);
}

namespace {

// The rogue stream rows of the local reports.
class CLocalRogueReportWriter final : public CRogueReportWriter {
public:
    bool IsRogueAudioReportEnabled() override {
        return g_LocalReports.IsReportEnabled(ReportKind::RogueAudioSummary);
    }
    bool IsRogueVideoReportEnabled() override {
        return g_LocalReports.IsReportEnabled(ReportKind::RogueVideoSummary);
    }
    void WriteRogueAudioReportRow(const CRTP_Media_Channel& channel) override {
        g_LocalReports.WriteRogueAudioReportRow(channel);
    }
    void WriteRogueVideoReportRow(const CRTP_Media_Channel& channel) override {
        g_LocalReports.WriteRogueVideoReportRow(channel);
    }
    bool IsRTCPXRReportEnabled() override {
        return g_LocalReports.IsReportEnabled(ReportKind::RtcpXrSummary);
    }
    void WriteRogueRTCPXRReportRow(const CRTP_Media_Channel& stream,
                                   CRTCP_Media_Channel& rtcp) override {
        g_LocalReports.WriteRogueRTCPXRReportRow(stream, rtcp);
    }
};

// The endpoint rows of the local reports.
class CLocalEndpointReportWriter final : public CEndpointReportWriter {
public:
    bool IsEndpointReportEnabled() override {
        return g_LocalReports.IsReportEnabled(ReportKind::EndpointSummary);
    }
    bool IsEndpointReportOpen() override { return g_LocalReports.IsEndpointReportOpen(); }
    void WriteEndpointReportRow(const CEndpoint& endpoint) override {
        g_LocalReports.WriteEndpointReportRow(&endpoint);
    }
};

} // namespace

void InstallReportRows() {
    // One sink for the process: installing again adds nothing.
    static const std::shared_ptr<CCallRollupSink> sink = std::make_shared<CReportRollupSink>();
    AddCallRollupSink(sink);
    SetRogueReportWriter(std::make_shared<CLocalRogueReportWriter>());
    SetEndpointReportWriter(std::make_shared<CLocalEndpointReportWriter>());
}
