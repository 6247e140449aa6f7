#include "peerxml/DatabaseRollupSink.h"

#include "peerxml/CallRows.h"

CDatabaseRollupSink::CDatabaseRollupSink(std::shared_ptr<CCallRollupSink> inner)
    : m_inner(inner ? std::move(inner) : std::make_shared<CCallRollupSink>()) {}

bool CDatabaseRollupSink::GetStreamInputs(CVoIPCall& call, Stream stream, StreamQualityInputs& in) {
    return m_inner->GetStreamInputs(call, stream, in);
}

bool CDatabaseRollupSink::PeekStreamInputs(CVoIPCall& call, Stream stream,
                                           StreamQualityInputs& in) {
    return m_inner->PeekStreamInputs(call, stream, in);
}

void CDatabaseRollupSink::SetStreamScore(CVoIPCall& call, Stream stream, double score) {
    m_inner->SetStreamScore(call, stream, score);
}

void CDatabaseRollupSink::ReleaseMedia(CVoIPCall& call) {
    m_inner->ReleaseMedia(call);
}

void CDatabaseRollupSink::WriteToDatabase(CVoIPCall& call) {
    QueueCallRows(call);
}

void CDatabaseRollupSink::WriteReportRows(CVoIPCall& call) {
    m_inner->WriteReportRows(call);
}

bool CDatabaseRollupSink::HasRtcpXr(CVoIPCall& call, Side side, Medium medium) {
    return m_inner->HasRtcpXr(call, side, medium);
}

void CDatabaseRollupSink::WriteRtcpXrRow(CVoIPCall& call, Side side, Medium medium) {
    m_inner->WriteRtcpXrRow(call, side, medium);
}

bool CDatabaseRollupSink::TraceEnabled(TraceKind kind) {
    return m_inner->TraceEnabled(kind);
}

void CDatabaseRollupSink::WriteTrace(CVoIPCall& call, TraceKind kind) {
    m_inner->WriteTrace(call, kind);
}

void InstallDatabaseRollup() {
    auto installed = GetCallRollupSink();
    if (std::dynamic_pointer_cast<CDatabaseRollupSink>(installed))
        return;
    SetCallRollupSink(std::make_shared<CDatabaseRollupSink>(std::move(installed)));
}

void UninstallDatabaseRollup() {
    if (auto sink = std::dynamic_pointer_cast<CDatabaseRollupSink>(GetCallRollupSink()))
        SetCallRollupSink(sink->GetInner());
}
