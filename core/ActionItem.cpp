#include "core/ActionItem.h"

#include "core/Log.h"

#include <atomic>

CActionQueue g_ActionQueue("Action Queue");

namespace {

std::atomic<PeerMessageSender*> g_PeerMessageSender{nullptr};

bool IsReportCode(int type, int base) {
    return type >= base && type < base + kReportKindCount;
}

ReportKind KindOf(int type, int base) {
    return static_cast<ReportKind>(type - base);
}

} // namespace

void SetPeerMessageSender(PeerMessageSender* sender) {
    g_PeerMessageSender.store(sender, std::memory_order_release);
}

void ForgetPeerMessages(const std::string& peerId, const std::string& address, int port) {
    if (PeerMessageSender* sender = g_PeerMessageSender.load(std::memory_order_acquire))
        sender->ForgetPeer(peerId, address, port);
}

CActionItem::CActionItem(int type, ReportManagerActions* reportManager)
    : m_type(type), m_reportManager(reportManager) {}

CActionItem::CActionItem(int type, ReportManagerActions* reportManager, int value)
    : m_type(type), m_reportManager(reportManager), m_value(value) {}

CActionItem::CActionItem(int type, ReportManagerActions* reportManager, int subCode,
                         std::string text)
    : m_type(type), m_text(std::move(text)), m_reportManager(reportManager), m_subCode(subCode) {}

CActionItem::CActionItem(int type, ReportManagerActions* reportManager, int subCode,
                         ReportRowBuilder rowBuilder)
    : m_type(type), m_rowBuilder(std::move(rowBuilder)), m_reportManager(reportManager),
      m_subCode(subCode) {}

CActionItem::CActionItem(int type, CPeerObject* peer, std::string messageText,
                         std::string peerAddress, int peerPort, const std::string& eventPackage,
                         const std::string& callId)
    : m_type(type), m_text(std::move(messageText)), m_peer(peer),
      m_peerAddress(std::move(peerAddress)), m_peerPort(peerPort) {
    if (!callId.empty())
        m_callId = callId;
    if (!eventPackage.empty())
        m_eventPackage = eventPackage;
}

bool CActionItem::WriteToPeer(int& error) const {
    LogTrace("@ CActionItem::WriteToPeer Checkpoint Charlie");
    error = 0;
    PeerMessageSender* sender = g_PeerMessageSender.load(std::memory_order_acquire);
    if (sender == nullptr)
        return false;
    error = sender->WriteToPeer(*this);
    return error == 0;
}

bool ReportKindOfSubCode(int subCode, ReportKind& kind) {
    // Either code of a pair selects the same report.
    struct Pair {
        int first;
        int second;
        ReportKind kind;
    };
    static constexpr Pair kPairs[] = {
        {0, 14, ReportKind::CallSummary},
        {1, 15, ReportKind::ErrorSummary},
        {2, 16, ReportKind::WatchSummary},
        {3, 31, ReportKind::SessionSummary},
        {4, 17, ReportKind::AlertSummary},
        {5, 18, ReportKind::AlarmSummary},
        {6, 32, ReportKind::EndpointSummary},
        {7, 33, ReportKind::RogueAudioSummary},
        {8, 34, ReportKind::RogueVideoSummary},
        {9, 35, ReportKind::RtcpXrSummary},
        {10, 36, ReportKind::Cdr},
        {19, 30, ReportKind::QosCompareSummary},
    };
    for (const Pair& pair : kPairs) {
        if (subCode == pair.first || subCode == pair.second) {
            kind = pair.kind;
            return true;
        }
    }
    return false;
}

bool HandleActionItem(const CActionItem* item) {
    if (item == nullptr) {
        LogTrace("@ HandleActionItem: Exiting unsuccessfully");
        return false;
    }
    const int type = item->GetType();
    if (type == CActionItem::kWriteToPeer) {
        LogTrace("@ HandleActionItem: Entering @ write to peer");
        int error = 0;
        if (item->WriteToPeer(error))
            return true;
        if (error != 0)
            LogInfo("HandleActionItem: Error %d sending data to peer '%s' at %s:%d.", error,
                    item->GetPeerName().c_str(), item->GetPeerAddress().c_str(),
                    item->GetPeerPort());
        return false;
    }

    LogTrace("@ HandleActionItem: Entering with action type %d", type);
    ReportManagerActions* reports = item->GetReportManager();
    if (reports == nullptr) {
        LogError("HandleActionItem: Report Handle NULL.");
        return false;
    }

    if (IsReportCode(type, CActionItem::kOpenReport)) {
        reports->OpenReport(KindOf(type, CActionItem::kOpenReport), item->GetValue());
    } else if (type == CActionItem::kWriteReportLine) {
        ReportKind kind;
        if (!ReportKindOfSubCode(item->GetSubCode(), kind))
            return false;
        if (item->GetRowBuilder())
            reports->WriteReportRow(kind, item->GetRowBuilder());
        else
            reports->WriteReportLine(kind, item->GetText());
    } else if (IsReportCode(type, CActionItem::kCloseReport)) {
        reports->CloseReport(KindOf(type, CActionItem::kCloseReport));
    } else if (IsReportCode(type, CActionItem::kRestartReportTimer)) {
        reports->RestartReportTimer(KindOf(type, CActionItem::kRestartReportTimer));
    } else if (IsReportCode(type, CActionItem::kResetReportFileName)) {
        reports->ResetReportFileName(KindOf(type, CActionItem::kResetReportFileName));
    } else {
        return false;
    }
    LogTrace("@ HandleActionItem: Exiting successfully");
    return true;
}
