#pragma once

#include "calls/QualityRollup.h"

// What a finished call leaves in the local reports: the CDR, Call,
// Watch and Error Summary rows, its QoS Compare Summary row when a comparison is set
// (SetQoSCompare), one RTCP XR Summary row per RTCP stream that carried packets, and its trace
// files, each kind only when the report settings select it.
class CReportRollupSink : public CCallRollupSink {
public:
    void WriteReportRows(CVoIPCall& call) override;
    bool HasRtcpXr(CVoIPCall& call, Side side, Medium medium) override;
    void WriteRtcpXrRow(CVoIPCall& call, Side side, Medium medium) override;
    bool TraceEnabled(TraceKind kind) override;
    void WriteTrace(CVoIPCall& call, TraceKind kind) override;
};

// Finished calls write their report rows (a sink of the roll-up), rogue streams theirs when they
// leave the rogue list, and endpoints theirs when they leave the endpoint list or the program
// closes. Part of InstallReports (reports/ReportsInstall.h).
void InstallReportRows();
