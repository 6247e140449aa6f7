#pragma once

#include "calls/QualityRollup.h"

#include <memory>

// The roll-up sink that stores finished calls: it hands every step to the sink it wraps and
// adds the database step, which queues the call's rows for the database thread.
class CDatabaseRollupSink : public CCallRollupSink {
public:
    explicit CDatabaseRollupSink(std::shared_ptr<CCallRollupSink> inner);

    bool GetStreamInputs(CVoIPCall& call, Stream stream, StreamQualityInputs& in) override;
    bool PeekStreamInputs(CVoIPCall& call, Stream stream, StreamQualityInputs& in) override;
    void SetStreamScore(CVoIPCall& call, Stream stream, double score) override;
    void ReleaseMedia(CVoIPCall& call) override;
    void WriteToDatabase(CVoIPCall& call) override;
    void WriteReportRows(CVoIPCall& call) override;
    bool HasRtcpXr(CVoIPCall& call, Side side, Medium medium) override;
    void WriteRtcpXrRow(CVoIPCall& call, Side side, Medium medium) override;
    bool TraceEnabled(TraceKind kind) override;
    void WriteTrace(CVoIPCall& call, TraceKind kind) override;

    const std::shared_ptr<CCallRollupSink>& GetInner() const { return m_inner; }

private:
    std::shared_ptr<CCallRollupSink> m_inner;
};

// Wraps the installed roll-up sink (once); Uninstall puts the wrapped sink back.
void InstallDatabaseRollup();
void UninstallDatabaseRollup();
