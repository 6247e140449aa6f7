#include "shell/VantoraDoc.h"

#include "media/AudioQOS.h"
#include "media/RTP_Duplicate_Channel_List.h"
#include "media/RTP_Media_Channel_List.h"

#include "peer/PeerSocketService.h"

#include "calls/ActiveCalls.h"
#include "calls/AddressList.h"
#include "calls/DataConnection.h"
#include "calls/Endpoint.h"
#include "calls/ErrorCategory.h"
#include "calls/H323CallList.h"
#include "calls/NetworkMetrics.h"
#include "calls/RegistrationTable.h"
#include "calls/SipCallList.h"
#include "capture/APO.h"
#include "capture/APOList.h"
#include "capture/IPLayer.h"
#include "capture/IPThread.h"
#include "capture/LinkTypes.h"
#include "capture/Loaders.h"
#include "capture/NetworkStatistics.h"
#include "capture/PacketAnalyzer.h"
#include "capture/QueueManager.h"
#include "capture/RecordingWriter.h"
#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Queue.h"
#include "core/Statistics.h"
#include "core/TextHelpers.h"
#include "core/TimePiece.h"
#include "platform/MessageBus.h"
#include "platform/StrFormat.h"
#include "platform/Thread.h"
#include "platform/TimerQueue.h"
#include "platform/UserPrompt.h"
#include "reports/ReportFileNames.h"
#include "reports/ReportKinds.h"
#include "reports/ReportManager.h"
#include "shell/GlobalObjects.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>

#include <pcap/pcap.h>

std::atomic<bool> g_AppendTrace{false};

namespace {

using namespace std::chrono_literals;

constexpr int kDrainWaits = 100;
constexpr auto kDrainPause = 100ms;
constexpr auto kReplayWaitStep = 50ms;
constexpr auto kImportWaitStep = 5ms;
constexpr auto kProgressEvery = 1000ms;

const LoadFailureText kNativeFailures[] = {
    {"'%s'\nDoes Not Contain Any Packets.", "Empty File"},
    {"'%s'\nIs Not A Valid Vantora Capture File.", "Invalid File Format"},
    {"Unable To Open Vantora Capture File\n'%s'.", "Open Failed"},
};
const LoadFailureText kPcapFailures[] = {
    {"'%s'\nDoes Not Contain Any Packets.", "Empty File"},
    {"'%s'\nIs Not A Valid Ethereal Capture File (libpcap format).", "Invalid File Format"},
    {"Unable To Open Ethereal Capture File\n'%s'.\n%s", "Open Failed",
     LoadFailureDetail::OpenError},
    {"Unable To Open File With libpcap.\n'%s'\n%s", "Open Failed", LoadFailureDetail::OpenError},
    {"Unable To Set libpcap Filter.", "Filter Failed"},
    {"An I/O Error Occurred Reading Ethereal Capture File\n'%s'.", "Read Failed"},
    {"'%s'\n%s frames read, none IPv4: the analyzer follows IPv4 only (bare or behind 802.1Q "
     "or 802.1ad tags), not IPv6, PPPoE or other frames.",
     "No IPv4 Frames", LoadFailureDetail::FramesRead},
    {"'%s'\nUses The Link Type %s, Which Vantora Does Not Decode.\nVantora Reads Ethernet, "
     "Linux Cooked, BSD Loopback And Raw IP Captures.",
     "Unsupported Link Type", LoadFailureDetail::LinkType},
};

int64_t Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

std::string Grouped(int64_t value) {
    std::string text;
    FormatThousands64String(value, text);
    return text;
}

// Processed share of everything the run has taken in. The queue may still hold every frame while
// nothing is processed yet, so the sum can be zero only when nothing came in at all.
int ProgressPercent(int64_t processed, int64_t waiting) {
    const int64_t total = processed + g_LostPackets.load(std::memory_order_relaxed) +
                          g_DiscardedPackets.load(std::memory_order_relaxed) + waiting;
    if (total <= 0)
        return 0;
    return static_cast<int>(processed * 100 / total);
}

// The text's second %s, from what the import learnt of the file.
std::string FailureDetail(LoadFailureDetail detail, const LoadFrameCounts& frames) {
    switch (detail) {
    case LoadFailureDetail::FramesRead:
        return Grouped(frames.read);
    case LoadFailureDetail::LinkType:
        return LinkTypeText(frames.linkType);
    case LoadFailureDetail::OpenError:
        return frames.openError;
    case LoadFailureDetail::None:
        break;
    }
    return {};
}

// Shows the failure and returns it as one line, with libpcap's own reason when it gave one.
std::string ShowLoadFailure(const LoadFailureText& failure, const std::string& path,
                            const LoadFrameCounts& frames = {}) {
    const std::string text =
        failure.detail == LoadFailureDetail::None
            ? StrFormat(failure.text, path.c_str())
            : StrFormat(failure.text, path.c_str(), FailureDetail(failure.detail, frames).c_str());
    LogError("%s", text.c_str());
    // A text without the reason in it still gives it, on a line of its own.
    const bool reasonShown = failure.detail == LoadFailureDetail::OpenError;
    if (!reasonShown && !frames.openError.empty())
        LogError("libpcap: %s", frames.openError.c_str());
    // Quiet mode answers the box with a log line, so a failed load never blocks.
    UserPrompt::MessageBox(text, failure.caption, PromptButtons::Ok, PromptIcon::Error);
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    if (!reasonShown && !frames.openError.empty())
        line += " (libpcap: " + frames.openError + ")";
    return line;
}

// Set on the replay and import threads: a stop they ask for must not wait for themselves.
thread_local bool t_isLoadThread = false;

// The recording writer thread; only the user-interface thread starts and stops it.
std::unique_ptr<Thread> g_recordingThread;

// The device names libpcap knows; false when it cannot list any.
bool ListDevices(std::vector<std::string>& names) {
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_if_t* devices = nullptr;
    if (pcap_findalldevs(&devices, error) != 0)
        return false;
    for (pcap_if_t* device = devices; device != nullptr; device = device->next) {
        if (device->name == nullptr || device->name[0] == '\0')
            break;
        names.emplace_back(device->name);
    }
    pcap_freealldevs(devices);
    return !names.empty();
}

// The reports a run opens, in the order of their opening, and the order of their closing; the
// Endpoint Summary belongs to the program's start and close, and so does the QoS Compare
// Summary of the live comparison beside it.
constexpr ReportKind kRunOpenOrder[] = {
    ReportKind::CallSummary,       ReportKind::ErrorSummary,      ReportKind::WatchSummary,
    ReportKind::SessionSummary,    ReportKind::AlertSummary,      ReportKind::AlarmSummary,
    ReportKind::RogueAudioSummary, ReportKind::RogueVideoSummary, ReportKind::Cdr,
    ReportKind::RtcpXrSummary,
};
constexpr ReportKind kRunCloseOrder[] = {
    ReportKind::CallSummary,       ReportKind::ErrorSummary,
    ReportKind::WatchSummary,      ReportKind::SessionSummary,
    ReportKind::AlertSummary,      ReportKind::AlarmSummary,
    ReportKind::RogueAudioSummary, ReportKind::RogueVideoSummary,
    ReportKind::RtcpXrSummary,     ReportKind::Cdr,
};

std::string FormatPeriod(int milliseconds) {
    return StrFormat("%02d:%02d:%02d:%03d", milliseconds / 3600000, milliseconds / 60000 % 60,
                     milliseconds / 1000 % 60, milliseconds % 1000);
}

} // namespace

struct CVantoraDoc::CaptureEntry {
    std::unique_ptr<Thread> thread;
    std::shared_ptr<CCaptureThreadControl> record;
};

const LoadFailureText* ReplayLoadFailure(bool native, int result) {
    if (native) {
        if (result >= 1 && result <= 3)
            return &kNativeFailures[result - 1];
        return nullptr;
    }
    if (result >= 1 && result <= static_cast<int>(std::size(kPcapFailures)))
        return &kPcapFailures[result - 1];
    return nullptr;
}

std::string FormatActiveTime(int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    const int64_t days = seconds / 86400;
    const int hours = static_cast<int>(seconds / 3600 % 24);
    const int minutes = static_cast<int>(seconds / 60 % 60);
    const int secs = static_cast<int>(seconds % 60);
    if (days > 0)
        return StrFormat("%lldd: %02d:%02d:%02d", static_cast<long long>(days), hours, minutes,
                         secs);
    return StrFormat("%02d:%02d:%02d", hours, minutes, secs);
}

CVantoraDoc::CVantoraDoc() {
    BuildGlobalObjects();
    // Up for the life of the process (main ends it), so that streams of calls that outlive a
    // run keep their figures for the listings made after it; started again here should
    // something have stopped it.
    StartVoiceQuality();
}

CVantoraDoc::~CVantoraDoc() {
    LogInfo("~CVantoraDoc(): Stopping analyzer...");
    StopAnalyzer(false);
    // A replay or import thread works on this document: it ends once the analyzer stopped.
    WaitForLoad(Thread::kStopTimeout);
}

// Questions of the run's report steps are not asked when nobody is there to answer: quiet and
// station mode, options chosen on the command line, or a run a peer started.
bool CVantoraDoc::IsUnattended() {
    return UserPrompt::IsQuiet() || Configuration.IsCommandLineConfiguration() ||
           s_unattendedRuns > 0;
}

bool CVantoraDoc::IsNobodyThere() {
    return UserPrompt::IsQuiet() || s_unattendedRuns > 0;
}

bool CVantoraDoc::IsRunning() const {
    return g_AnalyzerRunning.load();
}

void CVantoraDoc::ResetAnalysisLists() {
    RTPAddressList().ClearUnlocked();
    RTCPAddressList().ClearUnlocked();
    SipCallList().Clear();
    H323CallList().Clear();
    SkinnyAddressList().ClearUnlocked();
    RogueChannelList().Clear();
    g_ConnectionListManager.Reset();
    // Registrations of one trace must not answer the messages of the next.
    RegistrationTable().RemoveAll();
    // The flows themselves are shared with the connections that use them; emptying the list
    // drops its references, so a flow goes when its last user lets it go.
    for (const std::shared_ptr<CAPO>& flow : APOList().Snapshot())
        LogDebug("VantoraDoc::APOList: APO for source: %s:%d and destination: %s:%d",
                 flow->GetSourceAddress().c_str(), flow->GetSourcePort(),
                 flow->GetDestAddress().c_str(), flow->GetDestPort());
    APOList().Clear();
    ErrorCategoryList().DeleteAll();
    DuplicateChannelList().Clear();
}

bool CVantoraDoc::StartIPThread() {
    if (m_ipThread) {
        LogWarning("IP Thread Already Started ?");
        return true;
    }
    InputQueueManager.SetOutputQueue(&g_IPQueue);
    auto thread = std::make_unique<Thread>();
    if (!thread->Start("IPThread", ThreadPriority::AboveNormal,
                       [](ThreadControl& control) { return IPThread(&control); })) {
        const char* text = "StartAnalyzer: A timeout occured starting the IP thread. Vantora "
                           "cannot continue without this thread.";
        LogError("%s", text);
        if (!UserPrompt::IsQuiet())
            UserPrompt::MessageBox(text, "IP Thread Timeout", PromptButtons::Ok, PromptIcon::Error);
        thread->Stop(0ms);
        return false;
    }
    m_ipThread = std::move(thread);
    return true;
}

int CVantoraDoc::StartAnalyzer() {
    g_StopRequested.store(false);
    if (g_AnalyzerRunning.load()) {
        LogDebug("CVantoraDoc::StartAnalyzer: StartAnalyzer() called when already running");
        return 0;
    }
    SetAdapterProblem({});
    const bool replay = g_ReplayMode.load();
    const bool unattended = IsNobodyThere();
    if (!replay && (CheckAdapters() == 0 || !CheckCaptureFilter()))
        return 0;
    // Where and how a recording run writes is asked before anything starts.
    if (!replay && !IsUnattended() && m_recordingSettingsDialog) {
        const int mode = CaptureMode.load();
        if (mode != CAPTURE_MODE_ANALYZE && !m_recordingSettingsDialog(mode))
            return 0;
    }
    if (!ConfirmCallTrace(IsUnattended()))
        return 0;
    Configuration.SetReplayMode(replay);
    if (Configuration.GetMaxCalls() == 0) {
        const char* text = "The current maximum number of calls is zero.  Please select Options | "
                           "Settings | Calls from the menu to set the maximum number of calls.";
        LogError("%s", text);
        if (!unattended)
            UserPrompt::MessageBox(text, "Nothing to display", PromptButtons::Ok,
                                   PromptIcon::Information);
        return 0;
    }
    if (!Configuration.AnalyzeH323() && !Configuration.AnalyzeSIP() &&
        !Configuration.AnalyzeMedia() && !Configuration.AnalyzeRogueAudio() &&
        !Configuration.AnalyzeRogueVideo()) {
        LogError("There are no protocols seclected to analyze.");
        if (unattended ||
            UserPrompt::MessageBox("There are no protocols seclected to analyze.\nDo you want to "
                                   "continue?",
                                   "Nothing to analyze", PromptButtons::YesNo,
                                   PromptIcon::Question) != PromptAnswer::Yes)
            return 0;
    }
    Configuration.LogOptions();

    g_AppendTrace.store(false);
    if (replay && !unattended && NetBytes(NetRow::IP) > 0 &&
        UserPrompt::MessageBox(PromptRequest{"Do you want to append the new trace to the "
                                             "existing one?",
                                             "Append Trace", PromptButtons::YesNo,
                                             PromptIcon::Question, PromptAnswer::No}) ==
            PromptAnswer::Yes)
        g_AppendTrace.store(true);
    if (!g_AppendTrace.load()) {
        ResetAnalysisLists();
        ResetStatistics();
        ResetLayerStatistics();
        ResetNetworkMetrics();
        // The capture times of the first and last frame belong to one trace.
        g_FirstPacketTime.store(0);
        g_LastPacketTime.store(0);
    }
    m_sessionStart = 0;
    m_sessionEnd = 0;
    if (!ConfirmReportOverwrite(IsUnattended()))
        return 0;
    QueueReportOpens();
    g_SessionStartTime.store(replay ? 0 : Now());
    g_SessionEndTime.store(0);
    m_sessionStart = g_SessionStartTime.load();

    if (!replay) {
        StartRunTimers();
        StartSessionReportTimer();
    }
    StartConnectionTimers();
    if (!StartIPThread()) {
        // The run never was: what it queued and armed for its reports goes again.
        StopConnectionTimers();
        StopRunTimers();
        QueueReportCloses();
        return 0;
    }
    int result = 1;
    if (!replay) {
        const int mode = CaptureMode.load();
        if (mode == CAPTURE_MODE_ANALYZE_AND_RECORD || mode == CAPTURE_MODE_RECORD)
            StartRecording();
        result = StartCaptureThreads();
        if (result == 0)
            return 0;
    }
    InputQueueManager.Start();

    LogInfo(UserPrompt::IsQuiet() ? "StartAnalyzer: Starting VantoraView Timer..."
                                  : "StartAnalyzer: Starting MainView Timer...");
    MessageBus::PostViewMessage(UM_ANALYZER_STARTED, replay ? 1 : 0);
    g_AnalyzerRunning.store(true);
    LogDebug("StartAnalyzer: Complete");
    return result;
}

int CVantoraDoc::CheckAdapters() {
    const bool unattended = IsNobodyThere();
    ResetAdapterHandles();
    SelectedAdapters.RemoveAll();
    std::vector<std::string> devices;
    if (!ListDevices(devices)) {
        const char* text = "Cannot Aquire The List Of Network Adapters. Please Make Sure That "
                           "libpcap Is Installed And There Are Enabled Adapters On This System.";
        SetAdapterProblem("libpcap lists no network adapter on this system");
        LogError("%s", text);
        if (!unattended)
            UserPrompt::MessageBox(text, "Adapter Error", PromptButtons::Ok, PromptIcon::Error);
        return 0;
    }
    // An adapter that is not there now stays selected in the options: it may be unplugged for
    // the moment, and the options are the user's to change.
    std::string missing;
    size_t position = 0;
    for (std::string name = Configuration.GetFirstNetworkAdapter(position); !name.empty();
         name = Configuration.GetNextNetworkAdapter(position)) {
        if (std::find(devices.begin(), devices.end(), name) != devices.end()) {
            SelectedAdapters.AddTail(name);
            continue;
        }
        LogError("The Network Adapter \"%s\" does not exist on this system", name.c_str());
        if (missing.empty())
            missing = name;
    }
    if (SelectedAdapters.IsEmpty()) {
        const char* text = "There Are No Network Adapters Available For Analysis.";
        SetAdapterProblem(missing.empty()
                              ? std::string("no Network Adapter is selected in the options")
                              : StrFormat("the Network Adapter \"%s\" does not exist on this "
                                          "system",
                                          missing.c_str()));
        LogError("%s", text);
        if (!unattended)
            UserPrompt::MessageBox(text, "Adapter Conflict", PromptButtons::Ok, PromptIcon::Error);
        return 0;
    }
    return static_cast<int>(SelectedAdapters.GetCount());
}

bool CVantoraDoc::CheckCaptureFilter() {
    while (TestPacketFilter(Configuration.GetPacketFilter(), 0) != 1) {
        if (IsNobodyThere()) {
            LogError("The current adapter filter is invalid. This problem must be corrected "
                     "before running the analyzer.");
            return false;
        }
        if (UserPrompt::MessageBox("The current adapter filter is invalid.\nThis problem must be "
                                   "corrected before running the analyzer.\n\nWould you like to "
                                   "edit the filter now?",
                                   "Please Confirm", PromptButtons::YesNo,
                                   PromptIcon::Error) != PromptAnswer::Yes)
            return false;
        // The dialog's OK stored a filter that compiles; it is tested again all the same, as
        // the stored text is what the capture threads will compile.
        if (!m_captureFilterEditor || !m_captureFilterEditor())
            return false;
    }
    return true;
}

void CVantoraDoc::RestartStatisticsTimer() {
    if (!g_AnalyzerRunning.load() || g_ReplayMode.load())
        return;
    // The timer goes with its queue; a dump running now finishes on its own.
    m_statisticsQueue.reset();
    StartRunTimers();
}

void CVantoraDoc::StartRunTimers() {
    const int period = Configuration.GetDumpStatistics();
    if (period < 1) {
        LogInfo("StatisticTimer: Statistic dumping disabled.");
        return;
    }
    if (!m_statisticsQueue)
        m_statisticsQueue = std::make_unique<TimerQueue>("Statistics");
    const auto every = std::chrono::milliseconds(period);
    if (m_statisticsQueue->CreateTimer(every, every, [] { DumpStatistics(); }) !=
        TimerQueue::kNoTimer)
        LogInfo("StatisticTimer: Statistics will be dumped every %s (%d ms).",
                FormatPeriod(period).c_str(), period);
    else
        LogError("StatisticTimer: Error creating statistics timer event(Error code = %d).", 0);
}

void CVantoraDoc::StartSessionReportTimer() {
    if (!g_LocalReports.IsReportEnabled(ReportKind::SessionSummary))
        return;
    if (!m_sessionReportQueue)
        m_sessionReportQueue = std::make_unique<TimerQueue>(
            "SessionReport", m_sessionReportClock ? *m_sessionReportClock : TimerClock::Steady());
    const int interval = g_LocalReports.GetInterval();
    const auto every = std::chrono::milliseconds(static_cast<int64_t>(interval) * 1000);
    // A period of 0 would make a one-shot timer: the rows would stop after the first.
    TimerQueue::TimerId timer = TimerQueue::kNoTimer;
    if (interval > 0)
        timer = m_sessionReportQueue->CreateTimer(every, every, [] { SessionReportTimerEvent(); });
    if (timer == TimerQueue::kNoTimer) {
        LogError("SessionReportTimer: Error creating session summary report timer event(Error "
                 "code = %d).",
                 EINVAL);
        return;
    }
    LogInfo("SessionReportTimer: Session summary statistics will be dumped every %d seconds.",
            interval);
}

void SessionReportTimerEvent() {
    g_LocalReports.WriteSessionReportRow();
}

void CVantoraDoc::StartConnectionTimers() {
    if (!m_connectionQueue)
        m_connectionQueue = std::make_unique<TimerQueue>("Connections");
    CDataConnection::SetTimerQueue(m_connectionQueue.get());
}

void CVantoraDoc::StopConnectionTimers() {
    // Nothing arms a timer once the queue is gone; a callback still running finishes first (it
    // waits at most for a call's timer lock), so none runs on a freed queue.
    CDataConnection::SetTimerQueue(nullptr);
    m_connectionQueue.reset();
}

void CVantoraDoc::StopRunTimers() {
    m_statisticsQueue.reset();
    m_sessionReportQueue.reset();
    m_lostPacketQueue.reset();
    LogDebug("All Timers Stopped");
}

bool CVantoraDoc::ConfirmCallTrace(bool unattended) const {
    if (!g_LocalReports.GetCallTrace())
        return true;
    LogWarning("You currently have the call trace report selected. When running on a busy network "
               "segment, this report will produce a large volume of detailed information on each "
               "call.  This can cause significant disk space usage and performance degradation. "
               "Are you sure you want to run with this feature enabled?");
    if (unattended)
        return true;
    return UserPrompt::MessageBox(
               "You currently have the call trace report selected.  When running on a busy "
               "network segment, this report will produce a large volume of detailed "
               "information on each call.  This can cause significant disk space usage and "
               "performance degradation.\n\nAre you sure you want to run with this feature "
               "enabled?",
               "Please Confirm", PromptButtons::YesNo, PromptIcon::Question) == PromptAnswer::Yes;
}

bool CVantoraDoc::ConfirmReportOverwrite(bool unattended) const {
    if (!g_LocalReports.GetOverwritePrompt() || unattended ||
        g_LocalReports.GetEnsureUniqueFileNames()) {
        LogInfo("Overwriting Summary Reports");
        return true;
    }
    std::string names;
    int count = 0;
    // The reports this run opens: the Endpoint Summary's and the QoS Compare Summary's files
    // are the ones the program opened at its start, which no run replaces.
    for (ReportKind kind : kAllReportKinds) {
        if (kind == ReportKind::EndpointSummary || kind == ReportKind::QosCompareSummary ||
            !g_LocalReports.IsReportEnabled(kind))
            continue;
        // The file the open would replace carries the extension of the kind's form.
        const std::string name = FileNameInForm(g_LocalReports.GetReportFileName(kind),
                                                g_LocalReports.GetReportFormat(kind));
        std::error_code error;
        if (!std::filesystem::exists(name, error))
            continue;
        if (count++ > 0)
            names += "\n";
        names += name;
    }
    if (count == 0)
        return true;
    const std::string text =
        count == 1 ? StrFormat("The following selected report already exists:\n%s\nDo you want "
                               "to overwrite this report?",
                               names.c_str())
                   : StrFormat("The following selected reports already exist:\n%s\nDo you want "
                               "to overwrite the existing reports?",
                               names.c_str());
    return UserPrompt::MessageBox(text, "Please Confirm", PromptButtons::YesNo,
                                  PromptIcon::Question) == PromptAnswer::Yes;
}

void CVantoraDoc::QueueReportOpens() {
    static_assert(std::tuple_size_v<decltype(m_reportsQueued)> == kReportKindCount);
    m_reportsQueued.fill(false);
    for (ReportKind kind : kRunOpenOrder) {
        if (!g_LocalReports.IsReportEnabled(kind))
            continue;
        g_LocalReports.QueueOpenReport(kind, 1);
        m_reportsQueued[static_cast<size_t>(ReportIndex(kind))] = true;
    }
}

void CVantoraDoc::QueueReportCloses() {
    const bool reset = g_LocalReports.GetResetFileNames();
    for (ReportKind kind : kRunCloseOrder) {
        const size_t index = static_cast<size_t>(ReportIndex(kind));
        // An open this run queued may still wait in the queue: its close goes after it.
        if (!g_LocalReports.IsReportOpen(kind) && !m_reportsQueued[index])
            continue;
        m_reportsQueued[index] = false;
        if (kind == ReportKind::SessionSummary)
            g_LocalReports.WriteSessionReportRow();
        // A roll-over due now would post its reopen behind this close.
        g_LocalReports.CancelReportTimer(kind);
        g_LocalReports.QueueCloseReport(kind);
        if (reset)
            g_LocalReports.QueueResetReportFileName(kind);
    }
    LogDebug("All Reports Closed");
}

int CVantoraDoc::StartCaptureThreads() {
    if (!m_captureThreads.empty())
        return static_cast<int>(m_captureThreads.size());
    for (const std::string& name : SelectedAdapters) {
        auto entry = std::make_unique<CaptureEntry>();
        entry->record = std::make_shared<CCaptureThreadControl>();
        entry->record->adapterName = name;
        entry->record->adapterLabel = name;
        entry->record->queueAll = 1;
        entry->record->quiet = UserPrompt::IsQuiet() ? 1 : 0;
        entry->record->inputQueue = InputQueueManager.AddInputQueue();
        entry->thread = std::make_unique<Thread>();
        auto record = entry->record;
        if (!entry->thread->Start("Packet_Analyzer", ThreadPriority::AboveNormal,
                                  [record](ThreadControl& control) {
                                      record->events = &control;
                                      return Packet_Analyzer(record);
                                  })) {
            // The thread has ended (or never signalled): what it said of its adapter stands.
            SetAdapterProblem(
                !record->openFailure.empty()
                    ? record->openFailure
                    : StrFormat("the Network Adapter \"%s\" could not be started", name.c_str()));
            const char* text = "A timeout occured starting a capture thread. Please check that the "
                               "adapter you have selected is operational and the filter syntax is "
                               "correct.";
            entry->thread->Stop(Thread::kStopTimeout);
            LogError("%s", text);
            if (!UserPrompt::IsQuiet())
                UserPrompt::MessageBox(text, "Capture Thread Timeout", PromptButtons::Ok,
                                       PromptIcon::Error);
            LogInfo("StartAnalyzer: Stopping analyzer...");
            StopAnalyzer(true);
            return 0;
        }
        m_captureThreads.push_back(std::move(entry));
        LogDebug("StartAnalyzer: Created network adapter thread %s", name.c_str());
    }
    if (!m_captureThreads.empty()) {
        if (!m_lostPacketQueue)
            m_lostPacketQueue = std::make_unique<TimerQueue>("Lost Packets");
        m_lostPacketQueue->CreateTimer(std::chrono::seconds(30), std::chrono::seconds(30), [] {
            if (!g_StopRequested.load())
                g_LostPackets.store(GetCaptureStats(5));
        });
        LogDebug("StartAnalyzer: Created Lost Packet Timer");
    }
    return static_cast<int>(m_captureThreads.size());
}

bool CVantoraDoc::StopCaptureThreads() {
    bool error = false;
    const int count = static_cast<int>(m_captureThreads.size());
    if (count > 0)
        LogInfo("StopAnalyzer: Stopping %d Capture Thread(s)...", count);
    for (int n = 1; n <= count; ++n) {
        if (!m_captureThreads[n - 1]->thread->Stop(Thread::kStopTimeout)) {
            LogError("VantoraDoc: Timeout waiting for capture thread shutdown (%d of %d).", n,
                     count);
            error = true;
        } else {
            LogDebug("VantoraDoc: Shutdown capture thread (%d of %d).", n, count);
        }
    }
    m_captureThreads.clear();
    const int mode = CaptureMode.load();
    if (mode == CAPTURE_MODE_ANALYZE_AND_RECORD || mode == CAPTURE_MODE_RECORD)
        StopRecording();
    return !error;
}

bool CVantoraDoc::IsRecording() const {
    return g_recordingThread != nullptr;
}

int CVantoraDoc::StartRecording() {
    // Preparing the writer closes its file: a second start must leave a running one alone.
    if (g_recordingThread) {
        LogWarning("Write Thread Already Started ?");
        return 0;
    }
    InitializePacketDriver();
    if (PacketDumpQueue.IsStopped())
        PacketDumpQueue.Start();
    auto thread = std::make_unique<Thread>();
    if (!thread->Start("Packet_Dump", ThreadPriority::AboveNormal,
                       [](ThreadControl& control) { return Packet_Dump(&control); })) {
        LogWarning("Packet_Dump Thread Timeout");
        thread->Stop(std::chrono::milliseconds(0));
        // This run's capture threads then record nothing.
        CaptureMode.store(CAPTURE_MODE_ANALYZE);
        return 0;
    }
    g_recordingThread = std::move(thread);
    return 1;
}

int CVantoraDoc::StopRecording() {
    LogTrace("@ StopRecording: entering.");
    if (!g_recordingThread) {
        LogTrace("@ StopRecording: exiting (failure).");
        return 0;
    }
    ShutdownPacketDriver();
    for (int i = 0; i < kDrainWaits && !PacketDumpQueue.IsEmpty(); ++i) {
        LogOverride("StopAnalyzer: Draining Write Queue...(%d Entries Left)",
                    static_cast<int>(PacketDumpQueue.GetCount()));
        std::this_thread::sleep_for(kDrainPause);
    }
    LogInfo("StopAnalyzer: Stopping Write Thread...");
    g_recordingThread->Control()->stop.Set();
    LogInfo("StopAnalyzer: Stopping Write Queue...");
    PacketDumpQueue.Stop();
    if (!g_recordingThread->WaitForComplete(Thread::kStopTimeout))
        LogError("VantoraDoc: Timeout waiting for Write thread complete.");
    g_recordingThread->Stop(std::chrono::milliseconds(0));
    g_recordingThread.reset();
    LogTrace("@ StopRecording: exiting (success).");
    return 1;
}

bool CVantoraDoc::StopAnalyzer(bool force) {
    LogTrace("@ StopAnalyzer: entering.");
    g_StopRequested.store(true);
    bool error = false;
    if (!force && !g_AnalyzerRunning.load())
        return false;
    LogOverride("Stopping Session...");
    // A replay or import thread ends at the stop request; the input queue it fills goes with the
    // merge below, so it must have ended first.
    if (!t_isLoadThread && !WaitForLoad(Thread::kStopTimeout))
        LogError("VantoraDoc: Timeout waiting for the replay thread to end.");
    const bool replay = g_ReplayMode.load();
    if (!replay && !StopCaptureThreads())
        error = true;

    if (m_ipThread) {
        LogInfo("StopAnalyzer: Stopping IP Thread...");
        m_ipThread->Control()->stop.Set();
        LogInfo("StopAnalyzer: Stopping IP Queue...");
        InputQueueManager.Stop();
        if (!m_ipThread->Stop(Thread::kStopTimeout)) {
            LogError("VantoraDoc: Timeout waiting for IP thread shutdown.");
            error = true;
        }
        m_ipThread.reset();
    }
    InputQueueManager.ClearOutputQueue(&g_IPQueue);
    StopConnectionTimers();
    std::this_thread::yield();
    g_AnalyzerRunning.store(false);

    if (replay) {
        // The trace's own span in whole seconds, as a capture's duration reads: the seconds of
        // the first and last frame alone would count a part second at either end as a whole one.
        // A trace of one frame has no last-frame time of its own.
        const int64_t first = g_FirstPacketTime.load();
        const int64_t last = std::max(g_LastPacketTime.load(), first);
        m_sessionStart = first / 1000000;
        m_sessionEnd = m_sessionStart + (last - first) / 1000000;
    } else {
        m_sessionEnd = Now();
    }
    if (m_sessionStart == m_sessionEnd)
        m_sessionEnd += 1;
    g_SessionStartTime.store(m_sessionStart);
    g_SessionEndTime.store(m_sessionEnd);
    LogInfo("Stopping Analyzer... Active Time: %s",
            FormatActiveTime(m_sessionEnd - m_sessionStart).c_str());
    StopRunTimers();
    // The rogue streams still listed leave their rows (and their RTCP streams' rows) before
    // the files close.
    if (g_LocalReports.IsReportEnabled(ReportKind::RogueAudioSummary) ||
        g_LocalReports.IsReportEnabled(ReportKind::RogueVideoSummary) ||
        g_LocalReports.IsReportEnabled(ReportKind::RtcpXrSummary))
        RogueChannelList().Report();
    // The calls still up leave their rows too, before the files close: nothing the run saw is
    // missing from the reports and the database.
    ReportCallsStillUp();
    QueueReportCloses();

    for (int i = 0; i < kDrainWaits && !g_ActionQueue.IsEmpty(); ++i) {
        LogInfo("StopAnalyzer: Draining Action Queue (%d Entries Left) Please Wait...",
                static_cast<int>(g_ActionQueue.GetCount()));
        std::this_thread::sleep_for(kDrainPause);
    }
    LogInfo("StopAnalyzer: Done.  Error = %s", error ? "TRUE" : "FALSE");
    ResetAdapterHandles();
    SelectedAdapters.RemoveAll();
    if (!replay)
        LogInfo(UserPrompt::IsQuiet() ? "StopAnalyzer: Stopping VantoraView Timer..."
                                      : "StopAnalyzer: Stopping MainView Timer...");
    MessageBus::PostViewMessage(UM_ANALYZER_STOPPED, replay ? 1 : 0);
    // The database thread a run started is stopped here, once there is one, so that no stop or
    // close leaves it running unseen.
    g_ReplayMode.store(false);
    Configuration.SetReplayMode(false);
    EndpointList().DeactivateAll();
    if (UserPrompt::IsQuiet())
        LogPeeringTotals();
    // The peer objects are the window thread's: a load thread's own stop leaves them be.
    if (!t_isLoadThread)
        RemoteRunEnded();
    LogTrace("@ StopAnalyzer: exiting (%s).", error ? "failure" : "success");
    return !error;
}

bool CVantoraDoc::PrepareReplay() {
    // A live run would mix its frames with the file's: stop it first.
    if (g_AnalyzerRunning.load() && !g_ReplayMode.load())
        StopAnalyzer(false);
    if (g_AnalyzerRunning.load())
        return true;
    g_ReplayMode.store(true);
    if (StartAnalyzer() == 0) {
        g_ReplayMode.store(false);
        return false;
    }
    return true;
}

void CVantoraDoc::WaitForAnalysis(CLoadProgress* progress, bool import) {
    if (progress)
        progress->SetTitleText("Analyzing Data...");
    // The merge puts a batch on the IP queue before it lets go of it, and the IP thread's count
    // holds a batch until it is analyzed: read in this order, the sum is 0 only once every frame
    // went through the layers.
    auto remaining = [import] {
        const int64_t merging = import ? static_cast<int64_t>(InputQueueManager.GetCount()) : 0;
        return merging + static_cast<int64_t>(g_IPQueue.GetCount());
    };
    const auto step = import ? kImportWaitStep : kReplayWaitStep;
    auto sinceProgress = kProgressEvery;
    while (remaining() > 0 && !g_StopRequested.load()) {
        if (sinceProgress >= kProgressEvery) {
            sinceProgress = 0ms;
            const int64_t waiting = remaining();
            if (progress) {
                progress->SetDetailText(
                    StrFormat("%s Packets Remaining", Grouped(waiting).c_str()));
                // A cancel in the progress ends the wait as an analyzer stop does.
                if (progress->SetProgress(ProgressPercent(NetPackets(NetRow::Processed), waiting)))
                    g_StopRequested.store(true);
            }
        }
        std::this_thread::sleep_for(step);
        sinceProgress += std::chrono::duration_cast<std::chrono::milliseconds>(step);
    }
}

void CVantoraDoc::EndReplay(CLoadProgress* progress) {
    MessageBus::PostFrameMessage(UM_REFRESH_VIEW);
    if (Configuration.GetStopAnalyzerOnImportEOF())
        MessageBus::PostFrameMessage(UM_IMPORT_EOF);
    if (progress)
        progress->HideProgress();
}

void CVantoraDoc::ReplayCaptureFile(const std::string& path, CLoadProgress* progress) {
    if (PrepareReplay())
        RunReplay(path, progress);
}

void CVantoraDoc::RunReplay(const std::string& path, CLoadProgress* progress) {
    const int result = LoadCaptureFileToQueue(path, g_IPQueue, progress);
    if (const LoadFailureText* failure = ReplayLoadFailure(true, result)) {
        SetLoadFailure(ShowLoadFailure(*failure, path));
        if (progress)
            progress->HideProgress();
        MessageBus::PostFrameMessage(UM_IMPORT_EOF);
        return;
    }
    WaitForAnalysis(progress, false);
    EndReplay(progress);
}

bool CVantoraDoc::PrepareImport(CIPQueue*& input) {
    if (!PrepareReplay())
        return false;
    input = InputQueueManager.AddInputQueue();
    InputQueueManager.Start();
    return true;
}

void CVantoraDoc::SetAdapterProblem(std::string line) {
    std::lock_guard lock(m_loadFailureLock);
    m_adapterProblem = std::move(line);
}

std::string CVantoraDoc::GetAdapterProblem() const {
    std::lock_guard lock(m_loadFailureLock);
    return m_adapterProblem;
}

void CVantoraDoc::SetLoadFailure(std::string line) {
    std::lock_guard lock(m_loadFailureLock);
    m_loadFailure = std::move(line);
}

std::string CVantoraDoc::GetLoadFailure() const {
    std::lock_guard lock(m_loadFailureLock);
    return m_loadFailure;
}

void CVantoraDoc::ImportCaptureFile(const std::string& path, CLoadProgress* progress) {
    CIPQueue* input = nullptr;
    if (PrepareImport(input))
        RunImport(path, input, progress);
}

void CVantoraDoc::RunImport(const std::string& path, CIPQueue* input, CLoadProgress* progress) {
    CTimePiece timer;
    timer.Start();
    // Without an input queue the file is reported as one that cannot be opened.
    LoadFrameCounts frames;
    const int result = input != nullptr ? LoadEtherealFileToQueue(path, *input, progress, &frames)
                                        : LOAD_CANNOT_OPEN;
    if (const LoadFailureText* failure = ReplayLoadFailure(false, result)) {
        SetLoadFailure(ShowLoadFailure(*failure, path, frames));
        if (progress)
            progress->HideProgress();
        MessageBus::PostFrameMessage(UM_IMPORT_EOF);
        return;
    }
    WaitForAnalysis(progress, true);
    LogTunnelledFrames(path);
    timer.Stop();
    const CTimeLap* lap = timer.GetFirstLap();
    const long long t = lap ? lap->GetElapsedMicroseconds() : 0;
    const double pps = t > 0 ? 1000000.0 / static_cast<double>(t) *
                                   static_cast<double>(NetPackets(NetRow::Processed))
                             : 0.0;
    LogOverride("t = %lld = %06f pps", t, pps);
    EndReplay(progress);
}

// The analyzer and the input queues are set up here, on the calling thread, so that only that
// thread ever starts and stops them; the worker only reads the file and waits for the analysis.
std::unique_ptr<Thread> CVantoraDoc::StartReplayThread(const std::string& path,
                                                       CLoadProgress* progress) {
    if (progress) {
        progress->SetTitleText("Loading Vantora Capture File...");
        progress->SetDetailText("");
        progress->SetProgress(0);
    }
    if (!PrepareReplay())
        return nullptr;
    auto thread = std::make_unique<Thread>();
    thread->Start("Replay", ThreadPriority::Normal, [this, path, progress](ThreadControl& control) {
        t_isLoadThread = true;
        control.start.Set();
        RunReplay(path, progress);
        control.complete.Set();
        return 0;
    });
    return thread;
}

std::unique_ptr<Thread> CVantoraDoc::StartImportThread(const std::string& path,
                                                       CLoadProgress* progress) {
    if (progress) {
        progress->SetTitleText("Loading LibPCap Capture File...");
        progress->SetDetailText("");
        progress->SetProgress(0);
    }
    CIPQueue* input = nullptr;
    if (!PrepareImport(input))
        return nullptr;
    auto thread = std::make_unique<Thread>();
    thread->Start("Import", ThreadPriority::Normal,
                  [this, path, input, progress](ThreadControl& control) {
                      t_isLoadThread = true;
                      control.start.Set();
                      RunImport(path, input, progress);
                      control.complete.Set();
                      return 0;
                  });
    return thread;
}

bool CVantoraDoc::PauseInputQueue() {
    if (g_InputPaused.load())
        return false;
    if (!m_captureThreads.empty()) {
        // The capture threads then filter before they queue.
        for (const auto& entry : m_captureThreads)
            entry->record->queueAll.store(0);
        ++m_timesPaused;
    }
    g_InputPaused.store(true);
    return true;
}

bool CVantoraDoc::ResumeInputQueue() {
    if (!g_InputPaused.load())
        return false;
    for (const auto& entry : m_captureThreads)
        entry->record->queueAll.store(1);
    g_InputPaused.store(false);
    return true;
}

bool CVantoraDoc::CheckInputQueue() {
    const int count = static_cast<int>(g_IPQueue.GetCount());
    const int low = Configuration.GetMinQueue();
    if (!g_InputPaused.load()) {
        if (count <= low) {
            m_checks = 0;
            return false;
        }
        if (count <= m_lastInputCount)
            return false;
        ++m_checks;
        bool paused = false;
        if (m_checks > 3 && count >= kHighInputMark) {
            if (PauseInputQueue()) {
                paused = true;
                LogOverride("Input Queue: Pausing input queue. Checked = %d, Current count = %d, "
                            "Last count = %d, Times paused = %d",
                            m_checks, count, m_lastInputCount, m_timesPaused);
                LogOverride("Maximum Packets Per Second = %6.2f, Maximum Bandwidth = %6.2f",
                            g_MaxPacketRate.load(), g_MaxVoipBandwidth.load());
                DumpStatistics();
            } else {
                LogWarning("Input Queue: Attempt to pause driver failed.");
            }
        }
        m_lastInputCount = count;
        return paused;
    }
    if (count >= low)
        return false;
    if (!ResumeInputQueue()) {
        LogWarning("Input Queue: Attempt to resume driver failed.");
        return false;
    }
    LogOverride("Input Queue: Resuming input queue. %d entries processed.", m_lastInputCount);
    m_checks = 0;
    m_lastInputCount = 0;
    return true;
}

bool ApplyDiskSpace(int64_t available, int64_t total, int64_t totalFree) {
    LogDebug("FreeBytesAvailable = %lld, TotalNumberOfBytes = %lld, TotalNumberOfFreeBytes = %lld",
             static_cast<long long>(available), static_cast<long long>(total),
             static_cast<long long>(totalFree));
    if (available < Configuration.GetMinDiskSpace() && !DiskWritesStopped.load()) {
        LogWarning("***NOTICE***   There Are Only %lld Bytes Of Disk Storage Remaining. Vantora "
                   "Will Now Stop Writing To The Disk.",
                   static_cast<long long>(available));
        DiskWritesStopped.store(true);
        SetCreatedFileCount(static_cast<uint64_t>(Configuration.GetMaxFileCount()) + 1);
    }
    return DiskWritesStopped.load();
}

bool DiskSpaceTimerEvent() {
    std::error_code error;
    const std::filesystem::space_info space =
        std::filesystem::space(Configuration.GetWorkingDirectory(), error);
    if (error) {
        LogError("Vantora Can Not Verify The Amount Of Space Left On The Disk. Error Code = %d",
                 error.value());
        return DiskWritesStopped.load();
    }
    return ApplyDiskSpace(static_cast<int64_t>(space.available),
                          static_cast<int64_t>(space.capacity), static_cast<int64_t>(space.free));
}
