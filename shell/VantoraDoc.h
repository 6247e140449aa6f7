#pragma once

#include "core/ViewMessages.h"
#include "peer/LocalPeer.h"
#include "peer/NetworkLatencyTests.h"
#include "peer/PeerNotifyThread.h"
#include "peer/PipeChannel.h"
#include "peer/WanPeerList.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CPeerSocketService;
class CQoSCompare;
struct CReceivedPeerMessage;
struct PeerLinkEvent;
class CSipMessage;

class CIPQueue;
class CLoadProgress;
class Thread;
class TimerClock;
class TimerQueue;

// Process-wide run state that the run control owns (the running and replay flags are with the
// statistics, the stop request with the loaders, the input-paused flag with the IP queue).
extern std::atomic<bool> g_AppendTrace;

// What the second %s of a load failure's text names.
enum class LoadFailureDetail {
    None,
    FramesRead, // the frames read from the file
    LinkType,   // the file's link type, named and numbered
    OpenError,  // why the system or libpcap would not open the file
};
// Results of a file load that end a replay or import with a message.
struct LoadFailureText {
    const char* text; // one %s: the path (some texts have none)
    const char* caption;
    LoadFailureDetail detail = LoadFailureDetail::None;
};
// The message for a loader result, or null when the result goes on to the analysis.
const LoadFailureText* ReplayLoadFailure(bool native, int result);

// The one document: owns an analyzer run (IP thread, merge, timers) and the replay and import
// of capture files. Questions go through UserPrompt, view hooks through MessageBus.
class CVantoraDoc {
public:
    static constexpr int kHighInputMark = 256000;

    CVantoraDoc();
    ~CVantoraDoc();
    CVantoraDoc(const CVantoraDoc&) = delete;
    CVantoraDoc& operator=(const CVantoraDoc&) = delete;

    // 0 when the run did not start; 1 for a replay.
    int StartAnalyzer();
    // TRUE when every thread ended in time. Without force, nothing happens unless a run is active.
    bool StopAnalyzer(bool force = false);

    // Replay of a native recording (into the IP queue) and import of a libpcap/pcapng file (into
    // an input queue of the merge), on the calling thread: the load, the wait for the analysis
    // with progress, and the end messages. A live run is stopped first so that live and replayed
    // frames never mix; the analyzer is started for the replay when it does not run.
    void ReplayCaptureFile(const std::string& path, CLoadProgress* progress);
    void ImportCaptureFile(const std::string& path, CLoadProgress* progress);
    // The same with the load on a worker thread; the analyzer is started (and a live run
    // stopped) on the calling thread first. Null when the analyzer did not start. The caller
    // keeps the thread until it ends; a stop of the analyzer waits for it.
    std::unique_ptr<Thread> StartReplayThread(const std::string& path, CLoadProgress* progress);
    std::unique_ptr<Thread> StartImportThread(const std::string& path, CLoadProgress* progress);

    // The recording writer of a run that records (capture mode 2 or 3): 1 when it runs,
    // resp. when one was stopped.
    int StartRecording();
    int StopRecording();
    bool IsRecording() const;

    bool PauseInputQueue();
    bool ResumeInputQueue();
    // One tick of the input flow control; TRUE when it paused or resumed.
    bool CheckInputQueue();

    // Empties every analysis list between runs.
    static void ResetAnalysisLists();

    // ---- Commands. The GUI's menus ask for the file and call these; quiet runs call them
    // directly.
    // Makes the progress window of replays and imports; without one they run without progress.
    using StatusDialogFactory = std::function<std::unique_ptr<CLoadProgress>()>;
    void SetStatusDialogFactory(StatusDialogFactory factory) {
        m_statusFactory = std::move(factory);
    }
    // Replays a native recording or imports a libpcap/pcapng file on a worker thread, after
    // stopping any run (a live capture or an earlier replay). False when the analyzer did not
    // start for it.
    bool OnFileReplayCall(const std::string& path);
    bool OnFileImportEtherealCapture(const std::string& path);
    // Replays "Recording Filename" when "Auto Replay" is on and the file exists (natively or as
    // an import, as "Recording File Vantora Mode" says). Returns the analyzer-running flag.
    int StartAutoReplay();
    // Waits up to `timeout` for the replay or import thread to end; true when none runs.
    bool WaitForLoad(std::chrono::milliseconds timeout);
    // Why the latest replay or import could not load its file, as one line; "" when it could.
    std::string GetLoadFailure() const;
    // Why the latest live start found no adapter to capture on (one named in the options is
    // missing or cannot be opened, with libpcap's reason), as one line; "" when it found one.
    std::string GetAdapterProblem() const;
    // The monitor file is only remembered in the options.
    void OnLoadMonitorFile(const std::string& path);
    void OnSaveMonitorFile(const std::string& path);
    void OnPauseAnalyzer();
    void OnCaptureErrors();
    void OnCaptureWatches();
    void OnCaptureMedia();
    void OnRecordWatches();

    // Composes the window title from a document title ("Untitled" for none) and keeps it.
    const std::string& SetTitle(const std::string& title);
    const std::string& GetTitle() const { return m_title; }
    // The title again with the addresses of the adapters chosen now (after the adapter dialog).
    const std::string& RefreshTitle();
    const std::string& GetPathName() const { return m_pathName; }
    // No question may be asked: quiet or station mode, options chosen on the command line, or
    // while an UnattendedRun lives.
    static bool IsUnattended();
    // While one lives, IsUnattended() holds: a run a peer starts asks nobody at this probe, as
    // nobody there asked for it. Made and ended on the window's thread.
    class UnattendedRun {
    public:
        UnattendedRun() { ++s_unattendedRuns; }
        ~UnattendedRun() { --s_unattendedRuns; }
        UnattendedRun(const UnattendedRun&) = delete;
        UnattendedRun& operator=(const UnattendedRun&) = delete;
    };
    // The close sequence: stops the run, lets the outgoing queues drain (bounded: a queue that
    // stops moving ends the wait) and clears the analysis lists. `frameCanClose` is the
    // window's own answer; the run is stopped whatever it is. Returns whether the close goes on.
    bool CanCloseFrame(bool frameCanClose = true);
    // Start-up: a selected Endpoint Summary is opened before the first run, so the rows of the
    // endpoints that make room from then on have a file to go to.
    void OpenEndpointReport();
    // Program close, after the run has stopped: when the Endpoint Summary is open, a row for
    // every listed endpoint (not in quiet or station mode), then its close; returns once the
    // Queue Writer thread has written them (or has stopped taking items).
    void CloseEndpointReport();
    // A new document starts the database thread when "Database Enabled" is on; the close
    // sequence stops it (waiting up to kDatabaseStopTimeout).
    static constexpr std::chrono::milliseconds kDatabaseStopTimeout{30000};
    void OnNewDocument();
    void StopDatabaseThread();
    bool IsDatabaseThreadRunning() const;
    // The Queue Writer thread that start-up runs: the close raises it when the user chooses to
    // wait for the action queue.
    void SetQueueWriterThread(Thread* thread) { m_queueWriterThread = thread; }

    // ---- The peer fabric (VantoraDocPeer.cpp). The local peer lives from start-up to
    // shut-down with the identity of its peer file section; the trace is open in between when
    // "Trace Peer Messages" is on, and so are the local channel and the network tests the
    // options ask for.
    void StartPeerFabric();
    // Logs the local peer's status and its site summary of the session, saves a changed
    // identity, closes the trace and the local channel, ends the network tests and lets the
    // peer go.
    void StopPeerFabric();
    // The local peer's calls (its status document's call figure) follow the calls the analyzers
    // run now; the window's tick and the stop call this on the main thread.
    void UpdatePeerCalls();
    // ---- Received peer documents (VantoraDocPeerApply.cpp). A NOTIFY's document is applied to
    // the member that sent it: its status, its call report request, the watches it places at
    // this probe; its alerts, alarms and site summary are logged; its call summaries go to the
    // live QoS Compare Summary. Main thread.
    void OnPeerNotify(const CReceivedPeerMessage& received);
    // The member that sent a message: only a member may change what this probe does. Null for
    // any other sender, whose refusal is counted and logged once per address.
    CPeerObject::Handle AuthorisedMember(const CReceivedPeerMessage& received);
    // Answers a received request with `statusCode`, as a datagram to the reply address the
    // options choose (the sender by default); never to an address that is no known peer.
    bool SendPeerReply(const CReceivedPeerMessage& received, int statusCode);
    // The live comparison with the other probes' call summaries: made, and its QoS Compare
    // Summary opened when the reports select it, beside the Endpoint Summary; closed with it.
    void OpenPeerComparison();
    void ClosePeerComparison();
    // At the stop: the watches the members placed go with them, and the figures of the
    // received documents are logged when there were any.
    void EndReceivedDocuments();
    // The peer links: a connect the window was asked for (PM_SEND_PEER_CONNECT), a TCP link that
    // came up (PM_PEER_SOCKET_CONNECTED) or went down (PM_DELETE_PEER_SOCKET,
    // PM_PEER_SOCKET_CLOSED), and a message that arrived (CM_MESSAGE_RECEIVED). Main thread.
    void ConnectPeer(const std::string& address, int port);
    void OnPeerLinkUp(const PeerLinkEvent& link);
    void OnPeerLinkDown(const PeerLinkEvent& link);
    void OnPeerMessageReceived(const CReceivedPeerMessage& received);
    // Sends the local peer's hello (an OPTIONS request carrying its status document) to a member
    // through the action queue, over its TCP link or as a datagram.
    bool SendHello(CPeerObject& member, bool tcp);
    // ---- Remote control (VantoraDocPeerRemote.cpp). A member's INVITE starts the run the
    // probe is set up for (the replay of "Recording Filename" with "Auto Replay" on, else a
    // capture) while the probe is Online and makes it Remote; its BYE ends that run; COMET
    // "opmode" sets the mode; INFO "online" marks the member Online; a MESSAGE is logged (and
    // shown with a window); REGISTER with Expires 0 removes the member. Anything else from a
    // peer that is no member is refused and counted, but for its INFO, which asks nothing. True
    // when the request was one of these.
    bool OnRemoteControlRequest(const CReceivedPeerMessage& received);
    static int64_t GetRemoteRequestsRefused();
    // The hello (OPTIONS with the status document) to the daemon of a station run and, only
    // with "Disable UDP Peer Broadcast" off, to the local network's broadcast address.
    void BroadcastHello();
    // The probe's start in the fabric: Online, the hello, INFO "online" to every member.
    void AnnouncePeer();
    // A run that ends (its stop, the end of its replay) gives a remotely run probe back.
    void RemoteRunEnded();
    // The peering totals of a quiet run's stop.
    static void LogPeeringTotals();
    // A link that came up or went down: counted for the station's watch when it is the link
    // to an aggregator member.
    void OnAggregatorLink(const PeerLinkEvent& link, bool up);
    // ---- Aggregators and the peering's life (VantoraDocPeerAggregator.cpp), main thread.
    // The recording stopped itself (UM_STOP_RECORDING): each aggregator member hears COMET
    // "stop recording".
    void OnRecordingStopped();
    // The COMET "stop recording" to one aggregator over its TCP link; false without a peer or
    // without its link.
    bool SignalRecordingStop(CPeerObject* peer);
    // The recording file reached its chunk size (UM_CREATE_CHUNK_FILE): it is closed as a chunk,
    // queued for transfer to every aggregator member under the next chunk archive name, and the
    // next file opened. True when the next file opened; false, with nothing done, when no
    // recording file is open.
    bool CreateChunkFile();
    // A peer link ended: a link this probe made loses the member's TCP contact; a member that is
    // no aggregator loses its subscriptions (on a link it made, only when this probe has no link
    // of its own to it).
    void RemovePeerSocket(const PeerLinkEvent& link);
    // UM_RESTART_ANALYZER: a live run stops and starts again as it ran (a member's run stays the
    // member's); a replay is not restarted; then the peering starts (again).
    void OnRestartAnalyzer();
    // The peering start: the announcement (Online, the hello, INFO "online") and the keep-alive
    // timer ("Peer Keep Alive Timer" seconds; none for 0 or a private probe). The stop ends the
    // timer. `reason` is only traced.
    void StartPeer(int reason);
    void StopPeer();
    // One keep-alive period (UM_PEER_KEEPALIVE): a member heard from in none is Disconnected and
    // its link down; every member hears the hello again, and each heartbeat subscriber gets its
    // site summary.
    void OnPeerKeepAlive();
    // Anything a member sends shows its link alive.
    void MarkMemberHeard(const CReceivedPeerMessage& received);
    // How a text from a member is shown to the user (the main frame's; none in quiet mode).
    void SetPeerTextViewer(std::function<void(const std::string&, const std::string&)> viewer) {
        m_peerTextViewer = std::move(viewer);
    }
    // ---- The peer view's work on the links and the WAN peer list (VantoraDocPeerView.cpp).
    // Refresh: the hello (BroadcastHello) and the local peer's hello over each member's link
    // that is up.
    void RefreshPeers();
    // Add WAN Peer: appends "name:address:port" to the WAN peer list when the list does not
    // hold it and asks for its connect; the list is saved either way. True when appended.
    bool AddWanPeer(const std::string& name, const std::string& address, int port);
    // Load WAN Peers: the list read again, a connect asked for each listed peer no member has.
    void LoadWanPeers();
    // Remove WAN Peers: each peer linked by TCP leaves the WAN peer list (saved once), remote
    // control of the peers ends, their links close and they leave the members.
    void RemoveWanPeers(CPeerObject& local, const std::vector<CPeerObject::Handle>& peers);
    std::string GetWanPeerListPath() const;
    const CWanPeerList& GetWanPeerList() const { return m_wanPeers; }
    CPeerSocketService* GetPeerLinks() const { return m_peerLinks.get(); }
    // Null before the start and after the stop.
    CPeerObject* GetPeerObject() const { return m_localPeer.GetPeer().get(); }
    const CLocalPeer& GetLocalPeer() const { return m_localPeer; }
    // ---- Subscriptions and notifications (VantoraDocPeerSubscriptions.cpp). Main thread.
    // A SUBSCRIBE from a member: recorded with what its body asks for, ended by Expires 0.
    void OnSubscribeReceived(const CReceivedPeerMessage& received);
    // What the notification thread or the alert path hands over (PM_PEER_PUBLICATION).
    void OnPeerPublication(const PeerPublication& publication);
    // The one-second peer tick: the local peer's status follows the analysis.
    void CheckPeerNotifications();
    void StartPeerNotifications();
    void StopPeerNotifications();

    bool IsRunning() const;
    // The adapter dialog, for the start's filter step: when the stored capture filter does not
    // compile and the operator wants to edit it, the editor runs; true when it closed with OK
    // (the filter is then tested again). Without one the start ends there.
    void SetCaptureFilterEditor(std::function<bool()> editor) {
        m_captureFilterEditor = std::move(editor);
    }
    // "Recording Settings", for the start's recording step: a live start in a recording
    // capture mode, with someone there to answer, runs it with the mode; false (Cancel) ends
    // the start. Without one the run records with the stored options.
    void SetRecordingSettingsDialog(std::function<bool(int captureMode)> dialog) {
        m_recordingSettingsDialog = std::move(dialog);
    }
    // A new "Dump Statistics" period during a live run: the statistics timer is made again with
    // it (none for a period below 1). Nothing happens without a live run; its next start takes
    // the period.
    void RestartStatisticsTimer();
    // The clock of the session-report timer (the steady clock unless a test moves it by hand).
    // Set before a run starts; the clock must outlive the runs that use it.
    void SetSessionReportClock(TimerClock& clock) { m_sessionReportClock = &clock; }
    int64_t GetSessionStartTime() const { return m_sessionStart; }
    int64_t GetSessionEndTime() const { return m_sessionEnd; }
    int GetTimesPaused() const { return m_timesPaused; }

private:
    static inline int s_unattendedRuns = 0; // the UnattendedRun objects alive
    // Nobody would see a message: quiet or station mode, or a run a peer started.
    static bool IsNobodyThere();
    // The server end of the local channel, for local programs of this user to reach the probe.
    void OpenLocalChannel();
    struct CaptureEntry;

    int CheckAdapters();
    bool CheckCaptureFilter();
    void StartRunTimers();
    void StartSessionReportTimer();
    void StopRunTimers();
    void StartConnectionTimers();
    void StopConnectionTimers();
    bool ConfirmCallTrace(bool unattended) const;
    bool ConfirmReportOverwrite(bool unattended) const;
    void QueueReportOpens();
    void QueueReportCloses();
    int StartCaptureThreads();
    bool StopCaptureThreads();
    bool PrepareReplay();
    bool PrepareImport(CIPQueue*& input);
    void RunReplay(const std::string& path, CLoadProgress* progress);
    void RunImport(const std::string& path, CIPQueue* input, CLoadProgress* progress);
    void EndReplay(CLoadProgress* progress);
    void WaitForAnalysis(CLoadProgress* progress, bool import);
    bool StartIPThread();
    bool StartLoad(const std::string& path, bool native);
    void EnsureStatusDialog();
    void SetLoadFailure(std::string line);
    void SetAdapterProblem(std::string line);

    std::unique_ptr<Thread> m_ipThread;
    std::unique_ptr<Thread> m_databaseThread;
    std::vector<std::unique_ptr<CaptureEntry>> m_captureThreads;
    std::unique_ptr<TimerQueue> m_statisticsQueue;
    std::function<bool()> m_captureFilterEditor;
    std::function<bool(int)> m_recordingSettingsDialog;
    std::string m_documentTitle; // as given to SetTitle, before the addresses
    std::unique_ptr<TimerQueue> m_lostPacketQueue;
    // The timers of calls, registrations and rogue streams (set-up, idle and teardown time-outs,
    // registration expiry, one-way media, display removal): one queue per run.
    std::unique_ptr<TimerQueue> m_connectionQueue;
    std::unique_ptr<TimerQueue> m_sessionReportQueue;
    TimerClock* m_sessionReportClock = nullptr;
    // The reports whose opening this run queued: closed at stop even when the Queue Writer
    // thread has not opened them yet.
    std::array<bool, 12> m_reportsQueued{};
    int64_t m_sessionStart = 0;
    int64_t m_sessionEnd = 0;
    int m_lastInputCount = 0;
    int m_checks = 0;
    int m_timesPaused = 0;

    StatusDialogFactory m_statusFactory;
    std::unique_ptr<CLoadProgress> m_statusDialog;
    // The window's messages (an end of file, the session timer) may stop a run from another
    // thread than the one that started its load.
    std::mutex m_loadLock;
    std::unique_ptr<Thread> m_loadThread; // guarded by m_loadLock
    mutable std::mutex m_loadFailureLock;
    std::string m_loadFailure;    // guarded by m_loadFailureLock
    std::string m_adapterProblem; // guarded by m_loadFailureLock
    std::string m_title;
    std::string m_pathName;
    Thread* m_queueWriterThread = nullptr;
    CLocalPeer m_localPeer;
    // What received documents did: refusals (and the addresses already logged), faults,
    // applications, and the live comparison they feed.
    struct ReceivedDocuments {
        int64_t applied = 0;
        int64_t refused = 0;
        int64_t faulty = 0;
        std::set<std::string> refusedAddresses;
        std::shared_ptr<CQoSCompare> comparison;
    };
    ReceivedDocuments m_receivedDocuments;
    CNetworkLatencyTests m_networkTests;
    std::unique_ptr<CPipeChannel> m_localChannel;
    CWanPeerList m_wanPeers;
    std::unique_ptr<CPeerSocketService> m_peerLinks;
    CPeerNotifyThread m_peerNotifyThread;
    // Which of the subscriber lists' peers the notification paths wait for.
    void UpdateNotificationWants();
    // The member a WAN peer or a connect request names, made when there is none.
    CPeerObject::Handle MemberAt(const std::string& address, int port, const std::string& name);
    // The text of the local peer's hello to `target`: an OPTIONS request carrying its status
    // document, over a TCP link or as a datagram, at the target's port or its command port.
    // Empty, and logged, when the request cannot be built.
    std::string BuildHelloText(const CPeerObject& target, bool tcp, bool toCommandPort);
    // Hands a peer message to the peer sender through the action queue and, once queued, writes
    // it to the peer trace as outgoing. False when the queue refused it.
    bool QueuePeerWrite(const std::string& text, const std::string& address, int port,
                        const std::string& peerName = std::string());
    // The links of the peer fabric: the WAN peer list, the command port, the hellos.
    void StartPeerLinks();
    void OnRemoteStart(CPeerObject& member, const CSipMessage& message);
    void OnRemoteStop(CPeerObject& member, const CSipMessage& message);
    void OnRemoteMode(CPeerObject& member, const CSipMessage& message);
    void OnMemberInfo(CPeerObject& member, const CSipMessage& message);
    void OnMemberText(CPeerObject& member, const CSipMessage& message);
    void OnMemberRegister(const CPeerObject::Handle& member, const CSipMessage& message);
    void ShowPeerText(const std::string& caption, const std::string& text) {
        if (m_peerTextViewer)
            m_peerTextViewer(caption, text);
    }
    std::string m_remoteController;
    std::unique_ptr<TimerQueue> m_keepAliveQueue;
    std::set<std::string> m_remoteRefusedAddresses;
    std::function<void(const std::string&, const std::string&)> m_peerTextViewer;
};

// The window title for a document title: "%s (tm) %s Version %s" for "Untitled", else with the
// document title in front, and " on " with the addresses of `addresses` unless the text already
// holds " on ".
std::string ComposeWindowTitle(const std::string& title, const std::vector<std::string>& addresses);

// The active time of a run as logged at stop: "%H:%M:%S", with "%Dd: " before it from one day.
std::string FormatActiveTime(int64_t seconds);

// Queues one Session Summary row (the session-report timer's callback).
void SessionReportTimerEvent();

// Checks the free space of the working directory's volume; below "Min Disk Space" it stops
// every further disk write for the rest of the process. Returns true when writes are stopped.
bool DiskSpaceTimerEvent();
// The same decision on given figures (the part the timer feeds from the volume query).
bool ApplyDiskSpace(int64_t available, int64_t total, int64_t totalFree);
