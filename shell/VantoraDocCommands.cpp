// The document's commands (replay, import, automatic replay, option toggles, monitor file,
// pause), its window title and its close sequence.
#include "shell/VantoraDoc.h"

#include "capture/Loaders.h"
#include "capture/PCapAdapters.h"
#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/ProductInfo.h"
#include "core/Queue.h"
#include "core/Statistics.h"
#include "media/TrapQueue.h"
#include "platform/StrFormat.h"
#include "platform/Thread.h"
#include "platform/UserPrompt.h"
#include "reports/ReportManager.h"
#include "shell/GlobalObjects.h"
#include "shell/QueueDrain.h"

#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int kDrainRounds = 10;
constexpr auto kCommandDrainPause = 500ms;
constexpr auto kWaitPause = 1000ms;
// A queue that the user chose to wait for is waited for as long as it moves; this many rounds
// without a single entry leaving end the wait, so a stuck sender cannot hang the close.
constexpr int kStalledRounds = 5;

bool IsRegularFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The adapter whose addresses the title shows: the first adapter the options select, when the
// machine has it, else the first one found.
const CPCapAdapter* TitleAdapter() {
    size_t position = 0;
    const std::string selected = Configuration.GetFirstNetworkAdapter(position);
    int walk = 0;
    for (CPCapAdapter* adapter = PCapAdapterList.GetFirst(walk); adapter != nullptr;
         adapter = PCapAdapterList.GetNext(walk)) {
        if (adapter->GetDeviceName() != nullptr && selected == adapter->GetDeviceName())
            return adapter;
    }
    return PCapAdapterList.GetAt(0);
}

std::vector<std::string> TitleAddresses() {
    std::vector<std::string> addresses;
    const CPCapAdapter* adapter = TitleAdapter();
    if (adapter == nullptr)
        return addresses;
    int position = 0;
    for (const std::string* address = adapter->GetFirstAddress(position); address != nullptr;
         address = adapter->GetNextAddress(position))
        addresses.push_back(*address);
    return addresses;
}

// Gives the queue up to ten rounds of 500 ms; then, when someone may be asked and agrees, waits
// on as long as the queue keeps moving. `raise` runs before that longer wait.
template <class Queue>
void DrainOnClose(const Queue& queue, const char* logLine, const char* question,
                  const std::function<void()>& raise) {
    for (int round = 0; round < kDrainRounds && !queue.IsEmpty(); ++round) {
        LogInfo(logLine, static_cast<int>(queue.GetCount()));
        std::this_thread::sleep_for(kCommandDrainPause);
    }
    if (CVantoraDoc::IsUnattended() || queue.IsEmpty())
        return;
    const std::string text = StrFormat(question, static_cast<int>(queue.GetCount()));
    if (UserPrompt::MessageBox(text, "Please Confirm", PromptButtons::YesNo,
                               PromptIcon::Question) != PromptAnswer::Yes)
        return;
    if (raise)
        raise();
    const bool drained = WaitWhileQueueMoves(queue, kWaitPause, kStalledRounds, [&] {
        LogInfo(logLine, static_cast<int>(queue.GetCount()));
    });
    if (!drained)
        LogWarning("CanCloseFrame: %d entries did not leave in %d seconds; the close goes on.",
                   static_cast<int>(queue.GetCount()), kStalledRounds);
}

} // namespace

std::string ComposeWindowTitle(const std::string& title,
                               const std::vector<std::string>& addresses) {
    std::string text =
        title == "Untitled"
            ? StrFormat("%s (tm) %s Version %s", kProductName, kProductEdition, kProductVersion)
            : StrFormat("%s - %s (tm) %s Version %s", title.c_str(), kProductName, kProductEdition,
                        kProductVersion);
    if (text.find(" on ") != std::string::npos || addresses.empty())
        return text;
    std::string joined;
    for (const std::string& address : addresses)
        joined += (joined.empty() ? "" : ", ") + address;
    return text + " on " + joined;
}

const std::string& CVantoraDoc::SetTitle(const std::string& title) {
    m_documentTitle = title;
    m_title = ComposeWindowTitle(title, TitleAddresses());
    return m_title;
}

const std::string& CVantoraDoc::RefreshTitle() {
    return SetTitle(m_documentTitle.empty() ? std::string("Untitled") : m_documentTitle);
}

void CVantoraDoc::EnsureStatusDialog() {
    if (!m_statusDialog && m_statusFactory)
        m_statusDialog = m_statusFactory();
}

bool CVantoraDoc::WaitForLoad(std::chrono::milliseconds timeout) {
    std::lock_guard lock(m_loadLock);
    if (!m_loadThread)
        return true;
    if (!m_loadThread->WaitForComplete(timeout))
        return false;
    m_loadThread.reset();
    return true;
}

bool CVantoraDoc::StartLoad(const std::string& path, bool native) {
    SetLoadFailure({});
    LogOverride(native ? "Loading Vantora Capture File %s" : "Loading Ethereal Capture File %s",
                path.c_str());
    if (IsRunning()) {
        LogInfo(native ? "OnFileReplayCall(): Stopping analyzer..."
                       : "OnFileImportEtherealCapture(): Stopping analyzer...");
        StopAnalyzer(false);
    }
    // The stop ends an earlier replay's load; its thread must be gone before the next starts.
    if (!WaitForLoad(Thread::kStopTimeout)) {
        LogError("The previous replay has not ended; %s is not loaded.", path.c_str());
        return false;
    }
    g_ReplayMode.store(true);
    if (StartAnalyzer() == 0) {
        // A replay flag left set would make the next live start a replay.
        g_ReplayMode.store(false);
        return false;
    }
    EnsureStatusDialog();
    m_pathName = path;
    SetTitle(BaseName(path));
    std::unique_ptr<Thread> thread = native ? StartReplayThread(path, m_statusDialog.get())
                                            : StartImportThread(path, m_statusDialog.get());
    const bool started = thread != nullptr;
    std::lock_guard lock(m_loadLock);
    m_loadThread = std::move(thread);
    return started;
}

bool CVantoraDoc::OnFileReplayCall(const std::string& path) {
    return StartLoad(path, true);
}

bool CVantoraDoc::OnFileImportEtherealCapture(const std::string& path) {
    return StartLoad(path, false);
}

int CVantoraDoc::StartAutoReplay() {
    const std::string path = Configuration.GetRecordingFilename();
    if (!Configuration.GetAutoReplay() || !IsRegularFile(path))
        return 0;
    // A live run would go on capturing beside the replay and never be stopped as one: it ends
    // first, as it does for a replay the user asks for.
    if (IsRunning() && !g_ReplayMode.load())
        StopAnalyzer(false);
    if (!WaitForLoad(Thread::kStopTimeout))
        return 0;
    g_ReplayMode.store(true);
    if (!IsRunning() && StartAnalyzer() == 0) {
        g_ReplayMode.store(false);
        return 0;
    }
    EnsureStatusDialog();
    std::unique_ptr<Thread> thread = Configuration.GetRecordingFileVantoraMode()
                                         ? StartReplayThread(path, m_statusDialog.get())
                                         : StartImportThread(path, m_statusDialog.get());
    std::lock_guard lock(m_loadLock);
    m_loadThread = std::move(thread);
    return IsRunning() ? 1 : 0;
}

void CVantoraDoc::OnLoadMonitorFile(const std::string& path) {
    Configuration.SetMonitorFile(path);
}

void CVantoraDoc::OnSaveMonitorFile(const std::string& path) {
    Configuration.SetMonitorFile(path);
}

void CVantoraDoc::OnPauseAnalyzer() {
    if (g_InputPaused.load())
        ResumeInputQueue();
    else
        PauseInputQueue();
}

void CVantoraDoc::OnCaptureErrors() {
    Configuration.SetCaptureErrors(!Configuration.GetCaptureErrors());
}

void CVantoraDoc::OnCaptureWatches() {
    Configuration.SetCaptureWatches(!Configuration.GetCaptureWatches());
}

void CVantoraDoc::OnCaptureMedia() {
    Configuration.SetCaptureMedia(!Configuration.GetCaptureMedia());
}

void CVantoraDoc::OnRecordWatches() {
    Configuration.SetRecordWatches(!Configuration.GetRecordWatches());
}

bool CVantoraDoc::CanCloseFrame(bool frameCanClose) {
    LogTrace("CVantoraDoc::CanCloseFrame");
    const bool canClose = frameCanClose;
    if (IsRunning()) {
        LogInfo("CanCloseFrame: Stopping analyzer...");
        StopAnalyzer(false);
        // No recording chunks are handed to an aggregator, so there is no transfer to wait for.
    }
    WaitForLoad(Thread::kStopTimeout);
    LogDebug("CanCloseFrame: can_close is %s, ", canClose ? "true" : "false");
    if (canClose) {
        LogDebug("CanCloseFrame: ActionQueue has %d entries",
                 static_cast<int>(g_ActionQueue.GetCount()));
        DrainOnClose(g_ActionQueue,
                     "StopAnalyzer: Draining Action Queue (%d Entries Left) Please Wait",
                     "There are %d messages that are waiting to be sent. Do you want to wait until "
                     "they all are sent?",
                     [this] {
                         if (m_queueWriterThread)
                             m_queueWriterThread->SetPriority(ThreadPriority::AboveNormal);
                     });
        LogDebug("CanCloseFrame: Stopping Peering");
        // Before the statistics go: the site summary of the session counts its calls.
        StopPeerFabric();
        LogDebug("CanCloseFrame: Stopping Database");
        StopDatabaseThread();
        ResetStatistics();
        ResetAnalysisLists();
        LogDebug("CanCloseFrame: Clearing connection list");
        g_ConnectionListManager.Clear();
        ClosePeerComparison();
        CloseEndpointReport();
        LogDebug("CanCloseFrame: Waiting on SNMP traps");
        DrainOnClose(g_TrapQueue, "StopAnalyzer: Draining SNMP Queue (%d Entries Left)",
                     "There are %d SNMP traps that are waiting to be sent. Do you want to wait "
                     "until they all are sent?",
                     nullptr);
    }
    LogDebug("CanCloseFrame: returning %s", canClose ? "true" : "false");
    return canClose;
}
