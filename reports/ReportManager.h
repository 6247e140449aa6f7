#pragma once

#include "core/ActionItem.h"
#include "core/SettingsFile.h"
#include "platform/TimerQueue.h"
#include "reports/ReportFormat.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CAlertAlarm;
class CCallSummary;
class CEndpoint;
class CIniFile;
class CRTCP_Media_Channel;
class CRTP_Media_Channel;
class CVoIPCall;
class ReportFile;

// What a kind's header needs to know besides its output form.
struct ReportHeaderInfo {
    std::string version;
    std::string title;
    std::string stamp;
};

// What the settings sheet may change of one kind, noted before it opens.
struct ReportKindSettings {
    bool open = false;
    std::string fileName;
    int format = 0;
    int constraint = 0;
    int sizeLimit = 0;
    int period = 0;
    int timeOfDay = 0;
};
using ReportSettingsSnapshot = std::array<ReportKindSettings, kReportKindCount>;

// The summary reports of the probe (mode 1, g_LocalReports) or of its peers (mode 2,
// g_PeerReports): which kinds are selected, their output forms and roll-over rules, their file
// names, and the file each kind has open now.
//
// Threads: the settings (selection, forms, rules, names, options) are set on the
// user-interface thread and read anywhere. Files are opened, written, closed and rolled over
// only on the Queue Writer thread, through the actions of the "Action Queue" (the Queue*
// posters below may be called from any thread). Roll-over timers run on the manager's own
// timer queue and only post a close and an open. A kind's lock guards its active form from the
// moment a row writer reads it until its line is queued.
class CReportManager final : public ReportManagerActions {
public:
    static constexpr int kLocalMode = 1;
    static constexpr int kPeerMode = 2;
    // Bound on the numbered names an open tries when files cannot be created.
    static constexpr int kMaxNameAttempts = 1000;
    // The shortest roll-over period.
    static constexpr int kMinimumPeriod = 300000;
    static constexpr int kDayMilliseconds = 86400000;
    static constexpr const char* kVersionText = "3.12.1";

    // The report folder is "Reports" (mode 1) or "PeerReports" (mode 2) in `baseFolder`, the
    // process's current folder when it is empty. Roll-over timers run on `clock`.
    explicit CReportManager(int mode, TimerClock& clock = TimerClock::Steady(),
                            const std::string& baseFolder = {});
    // Closes every open file directly (trailers included), CDR and Session Summary first.
    ~CReportManager() override;
    CReportManager(const CReportManager&) = delete;
    CReportManager& operator=(const CReportManager&) = delete;

    int GetMode() const { return m_mode; }
    // Ends in "/".
    std::string GetReportDirectory() const;
    // Moves the report folder into `baseFolder` and gives every kind its default file name
    // there. For start-up, before anything is opened.
    void SetReportBaseFolder(const std::string& baseFolder);

    // ---- Selection and configured values, one each per kind.
    bool IsReportEnabled(ReportKind kind) const;
    void SetReportEnabled(ReportKind kind, bool enabled);
    int GetReportFormat(ReportKind kind) const;
    void SetReportFormat(ReportKind kind, int format);
    int GetReportConstraint(ReportKind kind) const;
    void SetReportConstraint(ReportKind kind, int constraint);
    int GetReportSizeConstraint(ReportKind kind) const; // megabytes of 1000000 bytes
    void SetReportSizeConstraint(ReportKind kind, int megabytes);
    int GetReportPeriodConstraint(ReportKind kind) const; // milliseconds
    void SetReportPeriodConstraint(ReportKind kind, int milliseconds);
    int GetReportTimeConstraint(ReportKind kind) const; // milliseconds after local midnight
    void SetReportTimeConstraint(ReportKind kind, int milliseconds);
    // The configured name; a bare name is completed with the report folder, which is then
    // held from here on.
    std::string GetReportFileName(ReportKind kind);
    void SetReportFileName(ReportKind kind, const std::string& name);
    // The name of the file open now (or last opened), completed like the configured one.
    std::string GetReportCurrentFileName(ReportKind kind) const;

    // ---- State.
    bool IsReportOpen(ReportKind kind) const;
    bool IsEndpointReportOpen() const { return IsReportOpen(ReportKind::EndpointSummary); }
    // What tests read of a kind: the form of the file open now, its name counter, its timer.
    int GetActiveReportFormatForTest(ReportKind kind) const;
    int GetActiveReportConstraintForTest(ReportKind kind) const;
    int GetNameCounter(ReportKind kind) const;
    bool HasReportTimerForTest(ReportKind kind) const;

    // ---- Options.
    bool GetCallTrace() const { return m_callTrace.load(); }
    void SetCallTrace(bool on) { m_callTrace.store(on); }
    bool GetErrorTrace() const { return m_errorTrace.load(); }
    void SetErrorTrace(bool on) { m_errorTrace.store(on); }
    bool GetWatchTrace() const { return m_watchTrace.load(); }
    void SetWatchTrace(bool on) { m_watchTrace.store(on); }
    bool GetCallTraceHexDump() const { return m_callTraceHexDump.load(); }
    void SetCallTraceHexDump(bool on) { m_callTraceHexDump.store(on); }
    bool GetErrorTraceHexDump() const { return m_errorTraceHexDump.load(); }
    void SetErrorTraceHexDump(bool on) { m_errorTraceHexDump.store(on); }
    bool GetWatchTraceHexDump() const { return m_watchTraceHexDump.load(); }
    void SetWatchTraceHexDump(bool on) { m_watchTraceHexDump.store(on); }
    bool GetOverwritePrompt() const { return m_overwritePrompt.load(); }
    void SetOverwritePrompt(bool on) { m_overwritePrompt.store(on); }
    bool GetEnsureUniqueFileNames() const { return m_ensureUnique.load(); }
    // A change of value starts every kind's name series afresh.
    void SetEnsureUniqueFileNames(bool on);
    bool GetResetFileNames() const { return m_resetFileNames.load(); }
    void SetResetFileNames(bool on) { m_resetFileNames.store(on); }
    int GetInterval() const { return m_interval.load(); } // seconds
    void SetInterval(int seconds) { m_interval.store(seconds); }
    std::string GetInternetBrowser() const;
    void SetInternetBrowser(const std::string& path);
    std::string GetVersion() const;

    // ---- Settings file (the options' "ReportsFile"). Load returns 1; Save 1 when written.
    // Load logs one line when the file is missing, unreadable or damaged (binary data, damaged
    // lines, a number key that holds no number), and keeps what it found (GetLoadStatus). After
    // an unreadable or damaged file, Save leaves that file as it is (logged, 0) until
    // ClearLoadProblem: the settings sheet closed with OK calls it, then Save.
    int Load();
    int Load(const std::string& path);
    int Save();
    int Save(const std::string& path);
    LoadStatus GetLoadStatus() const { return m_loadState.GetStatus(); }
    std::string GetLoadProblem() const { return m_loadState.GetProblem(); }
    // The operator chose the settings held now: Save may replace the file again.
    void ClearLoadProblem() { m_loadState.Clear(); }
    // The section name of this manager: "Peer " before it in mode 2.
    std::string GetSectionName(const std::string& plain) const;

    // ---- Settings changes on a running probe.
    ReportSettingsSnapshot TakeSettingsSnapshot();
    // After the settings were saved: posts, kind by kind, what makes the files follow them
    // (an open, a close and name reset, a reopen under a new name or form, a timer restart).
    // The Endpoint Summary follows whether or not the analyzer runs, the others only while it
    // runs. A changed size limit alone takes effect at the next open.
    void ApplySettingsChanges(const ReportSettingsSnapshot& before, bool analyzerRunning);

    // ---- Posters: one action item at the tail of the "Action Queue". Return 1.
    int QueueOpenReport(ReportKind kind, int value = 1);
    int QueueCloseReport(ReportKind kind);
    int QueueRestartReportTimer(ReportKind kind);
    int QueueResetReportFileName(ReportKind kind);
    int QueueCloseEndpointReport() { return QueueCloseReport(ReportKind::EndpointSummary); }
    // One line for the kind's file, under the kind's local timer id.
    int QueueReportLineForTest(ReportKind kind, std::string line);

    // ---- File work, on the Queue Writer thread.
    void OpenReport(ReportKind kind, int value) override;
    void WriteReportLine(ReportKind kind, const std::string& line) override;
    // Forms the row in the active form of the kind's file and writes it; nothing without a file.
    void WriteReportRow(ReportKind kind, const ReportRowBuilder& build) override;
    void CloseReport(ReportKind kind) override;
    void RestartReportTimer(ReportKind kind) override;
    void ResetReportFileName(ReportKind kind) override;
    // 1 when the file was created and its header written.
    int Open(ReportKind kind);

    // The next file name of the kind's series; advances its counter.
    std::string MakeReportFileName(ReportKind kind);
    // The report files on disk that a session started now would write over: for each selected
    // kind, the file its first open truncates and the numbered files of its roll-overs, as far
    // as they run without a gap. None with unique names on, which never replace a file.
    std::vector<std::string> GetReportFilesToReplace() const;

    // ---- Rows.
    // What every row writer does once its values are gathered: nothing once disk writes have
    // stopped (returns 0); otherwise the row is queued, under the kind's lock, and `build` makes
    // its line on the Queue Writer thread in the form of the file it goes into: a row queued
    // while an open of another form still waits is written in the form of that open. `build`
    // must own what it prints. Returns 1.
    int QueueReportRow(ReportKind kind, ReportRowBuilder build);
    // Queues one Session Summary row of the session statistics now; 0 once disk writes stopped.
    int WriteSessionReportRow();
    // The rows of a finished call, on the thread that completes it (the call stays alive and
    // unchanged meanwhile). Each returns 0 once disk writes stopped, else 1; a kind without an
    // open file drops its line when the Queue Writer thread comes to it.
    int WriteCallReportRow(CVoIPCall& call);
    int WriteErrorReportRow(CVoIPCall& call);
    int WriteWatchReportRow(CVoIPCall& call);
    // The row of a call summary already built for the call (Call, Error or Watch Summary).
    int WriteCallSummaryRow(ReportKind kind, const CCallSummary& summary, const char* colour);
    int WriteCDRReportRow(CVoIPCall& call);
    // The row of an alert or an alarm just raised.
    int WriteAlertReportRow(const CAlertAlarm& alert);
    int WriteAlarmReportRow(const CAlertAlarm& alarm);
    // The row of a rogue stream that left the rogue list or is listed at the analyzer's stop.
    int WriteRogueAudioReportRow(const CRTP_Media_Channel& stream);
    int WriteRogueVideoReportRow(const CRTP_Media_Channel& stream);
    // The row of an endpoint that leaves the endpoint list or is listed at the program's close;
    // 0 once disk writes stopped or without an endpoint.
    int WriteEndpointReportRow(const CEndpoint* endpoint);
    // `party` 88 (source) or 77 (destination), `media` 11 (audio) or 22 (video).
    int WriteRTCPXRReportRow(CVoIPCall& call, CRTCP_Media_Channel& channel, int party, int media);
    // The row of the RTCP stream beside a rogue stream, written when the stream leaves the rogue
    // list or is listed at the analyzer's stop.
    int WriteRogueRTCPXRReportRow(const CRTP_Media_Channel& stream, CRTCP_Media_Channel& channel);

    // ---- Roll-over timers.
    // What a kind's timer does when it fires: post its close and its reopen.
    void OnReportTimer(ReportKind kind);
    // Removes the kind's roll-over timer, waiting for a callback that is posting. Called before
    // a close is queued, so that no roll-over posted behind that close reopens the file.
    void CancelReportTimer(ReportKind kind) { StopTimer(kind); }
    // Milliseconds until the next `timeOfDay` (0 meaning midnight) seen from `now`.
    static int64_t TimeOfDayDue(int timeOfDay, int now);

    // Where headers, trailers and names take the local time (tests fix it). Set before use.
    using LocalTimeSource = ReportTime (*)();
    void SetLocalTimeSource(LocalTimeSource source) { m_localTime = source; }

private:
    struct KindState;

    KindState& State(ReportKind kind);
    const KindState& State(ReportKind kind) const;
    ReportTime Now() const;
    int TimerId(ReportKind kind) const;
    std::string CompleteName(const std::string& name) const;
    std::string BuildHeader(ReportKind kind, int format, const std::string& stamp) const;
    bool EnsureReportFolder(const std::string& fileName) const;
    std::unique_ptr<ReportFile> CreateFile(ReportKind kind, std::string& name);
    void StartTimer(ReportKind kind, int nowOfDay);
    void StopTimer(ReportKind kind);
    // The manager's timer queue, made on first use.
    TimerQueue& Timers();
    bool WriteToFile(ReportKind kind, const std::string& text);
    void CloseAll();
    // Reads every key of the settings file, each with the value held as its default.
    void ReadSettings(CIniFile& ini);
    // Reads a file name from the settings file, refusing one that leaves the report folder.
    bool AcceptSettingsFileName(ReportKind kind, const std::string& name) const;

    const int m_mode;
    TimerClock& m_clock;
    std::once_flag m_timerQueueOnce;
    std::unique_ptr<TimerQueue> m_timerQueue; // set once through m_timerQueueOnce
    LocalTimeSource m_localTime = nullptr;

    mutable std::mutex m_namesMutex; // guards the folder, every kind's names and the texts
    std::string m_reportDirectory;
    std::string m_internetBrowser;
    std::string m_version;

    std::array<std::unique_ptr<KindState>, kReportKindCount> m_kinds;
    CSettingsFileState m_loadState;

    std::atomic<bool> m_callTrace{false};
    std::atomic<bool> m_errorTrace{false};
    std::atomic<bool> m_watchTrace{false};
    std::atomic<bool> m_callTraceHexDump{true};
    std::atomic<bool> m_errorTraceHexDump{true};
    std::atomic<bool> m_watchTraceHexDump{true};
    std::atomic<bool> m_overwritePrompt{true};
    std::atomic<bool> m_ensureUnique{false};
    std::atomic<bool> m_resetFileNames{true};
    std::atomic<int> m_interval{60};
};

// The two managers, built on first use (start-up builds them in the global object order).
CReportManager& LocalReports();
CReportManager& PeerReports();
extern CReportManager& g_LocalReports;
extern CReportManager& g_PeerReports;

// The callback behind a timer id of either manager: posts the close and reopen of the kind it
// names; an unknown id is logged and nothing else.
void ReportTimerCallback(int timerId);
