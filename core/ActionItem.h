#pragma once

#include "core/InstanceCounters.h"
#include "core/Queue.h"

#include <functional>
#include <string>

class CPeerObject;

// Forms one report row in a file's output form (0 HTML, 1 fixed-width text, 2 tab-separated);
// "" writes nothing.
using ReportRowBuilder = std::function<std::string(int format)>;

// The twelve report kinds, in the order of their action codes.
enum class ReportKind : int {
    CallSummary = 0,
    ErrorSummary = 1,
    WatchSummary = 2,
    SessionSummary = 3,
    AlertSummary = 4,
    AlarmSummary = 5,
    EndpointSummary = 6,
    RogueAudioSummary = 7,
    RogueVideoSummary = 8,
    RtcpXrSummary = 9,
    Cdr = 10,
    QosCompareSummary = 11,
};
inline constexpr int kReportKindCount = 12;

// The report file operations that the Queue Writer thread carries out, one at a time and in
// queue order, on its own thread. The report manager implements them; the results are not
// examined.
class ReportManagerActions {
public:
    virtual ~ReportManagerActions() = default;
    // `value` is the item's value; the open does not need it.
    virtual void OpenReport(ReportKind kind, int value) = 0;
    virtual void WriteReportLine(ReportKind kind, const std::string& line) = 0;
    // A row formed now, in the form of the kind's open file. Managers without forms of their
    // own take the tab-separated line.
    virtual void WriteReportRow(ReportKind kind, const ReportRowBuilder& build) {
        WriteReportLine(kind, build(2));
    }
    virtual void CloseReport(ReportKind kind) = 0;
    virtual void RestartReportTimer(ReportKind kind) = 0;
    virtual void ResetReportFileName(ReportKind kind) = 0;
};

class CActionItem;

// Carries a peer item's message when the Queue Writer thread serves it. The peer fabric may
// install one; without it every peer item fails (the peer object sends the message itself
// when it queues the item). Called on the Queue Writer thread.
class PeerMessageSender {
public:
    virtual ~PeerMessageSender() = default;
    // 0 when the message went out, otherwise a system error number (-1 when there is none).
    virtual int WriteToPeer(const CActionItem& item) = 0;
    // The peer of that id is gone: what waits for it (a retry, a hold for its link) is dropped.
    virtual void ForgetPeer(const std::string& /*peerId*/, const std::string& /*address*/,
                            int /*port*/) {}
};
// The sender must outlive the Queue Writer thread's use of it; nullptr removes it.
void SetPeerMessageSender(PeerMessageSender* sender);
// Tells the installed sender, when there is one, that a peer is gone.
void ForgetPeerMessages(const std::string& peerId, const std::string& address, int port);

// One unit of work for the Queue Writer thread. The report manager and the peer are not owned:
// the peer pointer is only carried (never followed here), the report manager must outlive the
// items that name it.
class CActionItem : private InstanceCounted<InstanceCounter::ActionItemsCreated,
                                            InstanceCounter::ActionItemsDeleted> {
public:
    // Action codes: report operations add the ReportKind to their base code.
    static constexpr int kOpenReport = 0;
    static constexpr int kWriteReportLine = 13;
    static constexpr int kCloseReport = 14;
    static constexpr int kRestartReportTimer = 27;
    static constexpr int kResetReportFileName = 40;
    static constexpr int kWriteToPeer = 53;

    CActionItem(int type, ReportManagerActions* reportManager);
    CActionItem(int type, ReportManagerActions* reportManager, int value);
    CActionItem(int type, ReportManagerActions* reportManager, int subCode, std::string text);
    // A row to be formed when the Queue Writer thread writes it (code 13).
    CActionItem(int type, ReportManagerActions* reportManager, int subCode,
                ReportRowBuilder rowBuilder);
    // A peer item (code 53); the call id and event package are kept only when not empty.
    CActionItem(int type, CPeerObject* peer, std::string messageText, std::string peerAddress,
                int peerPort, const std::string& eventPackage, const std::string& callId);

    int GetAttempts() const { return m_attempts; }
    void SetAttempts(int attempts) { m_attempts = attempts; }
    int GetType() const { return m_type; }
    const std::string& GetText() const { return m_text; }
    const ReportRowBuilder& GetRowBuilder() const { return m_rowBuilder; }
    ReportManagerActions* GetReportManager() const { return m_reportManager; }
    int GetSubCode() const { return m_subCode; }
    int GetValue() const { return m_value; }
    CPeerObject* GetPeer() const { return m_peer; }
    const std::string& GetPeerName() const { return m_peerName; }
    void SetPeerName(std::string name) { m_peerName = std::move(name); }
    // The id of the peer the message is for: what is dropped when that peer is gone.
    const std::string& GetPeerId() const { return m_peerId; }
    void SetPeerId(std::string id) { m_peerId = std::move(id); }
    const std::string& GetPeerAddress() const { return m_peerAddress; }
    int GetPeerPort() const { return m_peerPort; }
    const std::string& GetCallId() const { return m_callId; }
    const std::string& GetEventPackage() const { return m_eventPackage; }
    // How long the peer-send queue keeps the next peer message back after this one went out
    // (a receiver that needs a moment after a request gets it without the sender waiting).
    int GetPauseAfterMs() const { return m_pauseAfterMs; }
    void SetPauseAfterMs(int milliseconds) { m_pauseAfterMs = milliseconds; }

    // Hands the item to the installed peer sender. False when there is none or it fails;
    // `error` then holds its error number (0 when there is none).
    bool WriteToPeer(int& error) const;

private:
    int m_attempts = 0;
    int m_type = 0;
    std::string m_text;
    ReportRowBuilder m_rowBuilder;
    ReportManagerActions* m_reportManager = nullptr;
    int m_subCode = 0;
    int m_value = 0;
    CPeerObject* m_peer = nullptr;
    std::string m_peerName;
    std::string m_peerId;
    std::string m_peerAddress;
    int m_peerPort = 0;
    std::string m_callId;
    std::string m_eventPackage;
    int m_pauseAfterMs = 0;
};

using CActionQueue = CQueue<CActionItem>;

// The "Action Queue", served by the Queue Writer thread.
extern CActionQueue g_ActionQueue;

// The report that a line item's sub-code selects; false for a sub-code without one.
bool ReportKindOfSubCode(int subCode, ReportKind& kind);

// Carries out one item; true on success. Neither deletes nor re-queues it.
bool HandleActionItem(const CActionItem* item);
