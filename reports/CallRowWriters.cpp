// The row writers of finished calls (Call, Error and Watch Summary, CDR and RTCP XR Summary),
// of alerts and alarms, and of rogue streams.
// Each gathers its values from the call on the thread that completes it and queues them; the
// Queue Writer thread forms the line in the form of the file it goes into.
#include "reports/ReportManager.h"

#include "calls/VoIPCall.h"
#include "core/Log.h"
#include "reports/AlertReportRows.h"
#include "reports/CDRReportRow.h"
#include "reports/CallReportRows.h"
#include "reports/CallSummary.h"
#include "reports/RTCPXRReportRow.h"
#include "reports/RogueReportRows.h"

namespace {

int WriteSummaryOf(CReportManager& manager, ReportKind kind, CVoIPCall& call) {
    if (DiskWritesStopped.load())
        return 0;
    CCallSummary summary;
    summary.Build(&call);
    return manager.WriteCallSummaryRow(kind, summary, ReportRowColour(call));
}

} // namespace

int CReportManager::WriteCallSummaryRow(ReportKind kind, const CCallSummary& summary,
                                        const char* colour) {
    const int layout = GetMode();
    return QueueReportRow(kind, [summary, colour, layout](int format) {
        return CallReportRows::Row(summary, format, colour, layout);
    });
}

int CReportManager::WriteCallReportRow(CVoIPCall& call) {
    return WriteSummaryOf(*this, ReportKind::CallSummary, call);
}

int CReportManager::WriteErrorReportRow(CVoIPCall& call) {
    return WriteSummaryOf(*this, ReportKind::ErrorSummary, call);
}

int CReportManager::WriteWatchReportRow(CVoIPCall& call) {
    return WriteSummaryOf(*this, ReportKind::WatchSummary, call);
}

int CReportManager::WriteCDRReportRow(CVoIPCall& call) {
    if (DiskWritesStopped.load())
        return 0;
    CCDRReportRow row;
    row.Fill(call);
    return QueueReportRow(ReportKind::Cdr, [row](int format) { return row.Line(format); });
}

int CReportManager::WriteRTCPXRReportRow(CVoIPCall& call, CRTCP_Media_Channel& channel, int party,
                                         int media) {
    if (DiskWritesStopped.load())
        return 0;
    CRTCPXRReportRow row;
    row.Fill(call, channel, party, media);
    return QueueReportRow(ReportKind::RtcpXrSummary,
                          [row](int format) { return row.Line(format); });
}

int CReportManager::WriteRogueRTCPXRReportRow(const CRTP_Media_Channel& stream,
                                              CRTCP_Media_Channel& channel) {
    if (DiskWritesStopped.load())
        return 0;
    CRTCPXRReportRow row;
    row.Fill(stream, channel);
    return QueueReportRow(ReportKind::RtcpXrSummary,
                          [row](int format) { return row.Line(format); });
}

int CReportManager::WriteRogueAudioReportRow(const CRTP_Media_Channel& stream) {
    if (DiskWritesStopped.load())
        return 0;
    CRogueStreamReportRow row(true);
    row.Fill(stream);
    return QueueReportRow(ReportKind::RogueAudioSummary,
                          [row](int format) { return row.Line(format); });
}

int CReportManager::WriteRogueVideoReportRow(const CRTP_Media_Channel& stream) {
    if (DiskWritesStopped.load())
        return 0;
    CRogueStreamReportRow row(false);
    row.Fill(stream);
    return QueueReportRow(ReportKind::RogueVideoSummary,
                          [row](int format) { return row.Line(format); });
}

int CReportManager::WriteAlertReportRow(const CAlertAlarm& alert) {
    if (DiskWritesStopped.load())
        return 0;
    CAlertReportRow row;
    row.Fill(alert);
    return QueueReportRow(ReportKind::AlertSummary, [row](int format) { return row.Line(format); });
}

int CReportManager::WriteAlarmReportRow(const CAlertAlarm& alarm) {
    if (DiskWritesStopped.load())
        return 0;
    CAlertReportRow row;
    row.Fill(alarm);
    return QueueReportRow(ReportKind::AlarmSummary, [row](int format) { return row.Line(format); });
}
