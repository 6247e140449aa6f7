// The documents a peer object writes and reads: its status, the site summary it sends each
// subscriber of the heartbeat, and the status documents other peers send. Every document is
// written by the peerxml elements, so what is sent is what the reader reads.
#include "peer/PeerObject.h"

#include "core/Configuration.h"
#include "core/Statistics.h"
#include "peerxml/PeerFabric.h"
#include "peerxml/PeerXmlElements.h"
#include "platform/StrFormat.h"
#include "sip/SipMessage.h"

const std::string& CPeerObject::BuildStatusXml(std::string& out) const {
    CStatusElement status;
    status.name = m_displayName;
    status.addr = m_address;
    status.port = m_port;
    status.status = m_status;
    status.type = m_type;
    status.lifespan = m_lifespan;
    status.privacy = m_privacy;
    status.mode = m_mode;
    status.calls = m_calls;
    status.max = m_maxCalls;
    return BuildPeerXmlDocument(m_id, Configuration.GetCustomerID(), status.ToXml(), out);
}

const std::string& CPeerObject::BuildSiteSummaryXml(CPeerObject& subscriber,
                                                    std::string& out) const {
    const int64_t totalCalls = g_TotalCalls.load(std::memory_order_relaxed);
    const int64_t completedCalls = g_CallsCompleted.load(std::memory_order_relaxed);
    const int64_t activeCalls = ReadStatisticsFigure(StatisticsFigure::ActiveVoipCalls);

    CSiteSummaryElement summary;
    const CTimeLap* lap = subscriber.m_stopwatch.GetFirstLap();
    summary.rtd = lap != nullptr ? lap->GetElapsedMicroseconds() : 0;
    summary.rca =
        static_cast<int>(static_cast<uint32_t>(totalCalls - subscriber.m_totalCallsSnapshot));
    summary.rcc = static_cast<int>(
        static_cast<uint32_t>(completedCalls - subscriber.m_completedCallsSnapshot));
    summary.cac = static_cast<int>(static_cast<uint32_t>(activeCalls));
    summary.lst = m_created;
    summary.lct = subscriber.m_connectedAt;
    summary.ldt = subscriber.m_disconnectedAt;
    summary.tcl = subscriber.m_disconnectCount;
    summary.hwm = g_MaxConcurrentCalls.load(std::memory_order_relaxed);
    BuildPeerXmlDocument(m_id, summary.ToXml(), out);

    subscriber.m_totalCallsSnapshot = totalCalls;
    subscriber.m_completedCallsSnapshot = completedCalls;
    subscriber.m_activeCallsSnapshot = activeCalls;
    subscriber.m_stopwatch.Start();
    return out;
}

bool CPeerObject::GetMessagePeerId(const CSipMessage* message, std::string& out) {
    out.clear();
    if (message == nullptr)
        return false;
    CPeerFabric reader;
    if (!reader.ParseDocument(message->GetPayload()) || reader.GetRoot() == nullptr)
        return false;
    out = reader.GetRoot()->GetPeerId();
    return true;
}

bool CPeerObject::ApplyStatusMessage(const CSipMessage* message) {
    if (message == nullptr || message->GetPayload().empty())
        return false;
    return ApplyStatusDocument(std::string(message->GetPayload()));
}

bool CPeerObject::ApplyStatusDocument(const std::string& text) {
    CPeerFabric reader;
    if (!reader.ParseDocument(text) || reader.GetRoot() == nullptr)
        return false;
    return reader.ApplyStatus(*this);
}

bool CPeerObject::ApplyWatchesDocument(const std::string& text, bool subscribe) {
    CPeerFabric reader;
    if (!reader.ParseDocument(text) || reader.GetCount(CPeerFabric::CALLSTATUS) < 1)
        return false;
    return reader.ApplyWatches(*this, subscribe) && m_changed;
}
