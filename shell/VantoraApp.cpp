// Start-up: the steps that make the program, in their fixed order, each logged.
#include "shell/VantoraApp.h"

#include "calls/AddressFilterList.h"
#include "capture/APOList.h"
#include "capture/CaptureFileKind.h"
#include "capture/PCapAdapters.h"
#include "capture/PacketAnalyzer.h"
#include "capture/TranslationTable.h"
#include "capture/WatchLists.h"
#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/LogSettingsRules.h"
#include "core/ProductInfo.h"
#include "core/QueueWriterThread.h"
#include "core/SettingsFile.h"
#include "core/SystemHelpers.h"
#include "media/AlarmThresholds.h"
#include "media/AudioQOS.h"
#include "media/SNMPSettings.h"
#include "peerxml/DaemonSettings.h"
#include "platform/StrFormat.h"
#include "platform/Thread.h"
#include "platform/ThreadIDs.h"
#include "platform/TimerQueue.h"
#include "platform/UserPrompt.h"
#include "reports/ReportManager.h"
#include "shell/AppGlobals.h"
#include "shell/AppWindow.h"
#include "shell/CrashReport.h"
#include "shell/DaemonLink.h"
#include "shell/DatabaseCommands.h"
#include "shell/GlobalObjects.h"
#include "shell/HeadlessWindow.h"
#include "shell/HostAddresses.h"
#include "shell/Installation.h"
#include "shell/InstanceArchive.h"
#include "shell/InstanceLock.h"
#include "shell/StationStatus.h"
#include "shell/VantoraDoc.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include <sys/utsname.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr const char* kStarLine =
    "*******************************************************************************";
constexpr const char* kHashLine =
    "###############################################################################";

std::string CurrentDirectory() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error);
    return error ? std::string(".") : path.string();
}

void WriteVersionBanner(const char* middle) {
    LogOverride("%s", kStarLine);
    LogOverride("*              V A N T O R A       V e r s i o n       %-20.20s   *",
                kProductVersion);
    LogOverride("*%77s*", "");
    LogOverride("%s", middle);
    LogOverride("%s", kStarLine);
}

// The session timer of a command-line run: the frame stops the analyzer and closes.
void SessionTimerEvent() {
    LogOverride("Session Timer Event");
    MessageBus::PostFrameMessage(UM_TERMINATE_ANALYZER);
}

// Milliseconds of the current local day, the seed of the C library's generator.
unsigned MillisecondsOfDay() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    return static_cast<unsigned>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
                                 millis);
}

} // namespace

CVantoraApp::CVantoraApp(std::vector<std::string> arguments)
    : CVantoraApp(CCommandLine::FromArguments(arguments, IsCaptureFileArgument)) {}

CVantoraApp::CVantoraApp(CCommandLine commandLine) : m_commandLine(std::move(commandLine)) {
    BuildGlobalObjects();
}

CVantoraApp::~CVantoraApp() {
    Shutdown();
}

namespace {

// What start-up says on stderr when a step ends the program (the log has the step's own line).
const char* StartupFailureText(StartupFailure failure) {
    switch (failure) {
    case StartupFailure::None:
        return "";
    case StartupFailure::Options:
        return "Unable To Load Vantora Configuration File.";
    case StartupFailure::SessionTimer:
        return "Error creating session timer, aborting...";
    case StartupFailure::NoAdapters:
        return "No Network Adapters detected, exiting application...";
    case StartupFailure::VoiceQuality:
        return "Unable to initialize VQmon/SA.";
    case StartupFailure::Document:
        return "The program's window could not be made.";
    case StartupFailure::QueueWriter:
        return "A timeout occured starting the Queue Writer thread. Vantora cannot continue "
               "without this thread.";
    case StartupFailure::SNMPThread:
        return "A timeout occured starting the SNMP Trap Generator thread. Vantora cannot "
               "continue without this thread.";
    case StartupFailure::ASN1:
        return "Unable to initialize ASN.1 Decoder";
    case StartupFailure::Usage:
        return "the command line cannot be used; vantora --help shows it";
    case StartupFailure::MissingFile:
        return "a file named on the command line cannot be read";
    case StartupFailure::Import:
        return "the capture file could not be imported";
    case StartupFailure::OutputLost:
        return "report rows or trace files could not be written";
    }
    return "";
}

} // namespace

bool CVantoraApp::Fail(StartupFailure failure, const std::string& reason) {
    m_failure = failure;
    std::fprintf(stderr, "vantora: %s\n",
                 reason.empty() ? StartupFailureText(failure) : reason.c_str());
    return false;
}

bool CVantoraApp::InitInstance(std::shared_ptr<CAppWindow> window) {
    g_StartDirectory = CurrentDirectory();
    CountInstances();
    ReadCommandLine();
    std::srand(MillisecondsOfDay());
    if (!LoadOptions())
        return Fail(StartupFailure::Options);
    OpenLog();
    CheckExitStatus();
    WriteStartBanner();
    SetLimits();
    LoadFiles();
    SetLogRollOver();
    // From here on a crash is seen by the next start.
    Configuration.SetExitedCleanly(false);
    Configuration.Save();
    if (!StartSessionTimer())
        return Fail(StartupFailure::SessionTimer);
    LogDebug("Socket Init - OK");
    ResetAdapterHandles();
    SelectedAdapters.RemoveAll();
    if (!CheckAdapters())
        return Fail(StartupFailure::NoAdapters);
    FindHostAddresses();
    if (!StartVoiceQualityLibrary())
        return Fail(StartupFailure::VoiceQuality);
    g_ActionQueue.Start();
    if (!CreateDocument(std::move(window)))
        return Fail(StartupFailure::Document);
    g_ThreadIDs.Add(static_cast<uint32_t>(gettid()), "Vantora Application");
    LogDebug("Document Check - OK");
    RegisterViewConnectionLists();
    if (!StartQueueWriter())
        return Fail(StartupFailure::QueueWriter);
    m_document->OpenEndpointReport();
    m_document->OpenPeerComparison();
    if (!StartSNMPThread())
        return Fail(StartupFailure::SNMPThread);
    m_window->Show(g_QuietMode.load());
    LoadLists();
    StartTimers();
    LogDebug("IP Addresses Loaded - OK");
    if (!SetUpDecoders())
        return Fail(StartupFailure::ASN1);
    ConnectDatabase();
    StartDaemonLink();
    utsname system{};
    if (uname(&system) == 0)
        LogOverride("Vantora Detected %s %s", system.sysname, system.release);
    else
        LogOverride("Vantora Could Not Determine Windows Version");
    // The operator's own start sees the current settings, unless the options say not to.
    if (!g_QuietMode.load() && !Configuration.IsCommandLineConfiguration() &&
        Configuration.GetShowSettings())
        m_window->ShowSettingsSummary();
    if (!AutoStart())
        return false;
    return ImportCommandLineCapture();
}

// Instances are numbered by the lock files they hold in the working folder: the lowest free
// number is this one's, and a crashed instance's lock is free again.
void CVantoraApp::CountInstances() {
    m_instanceLock = std::make_unique<CInstanceLock>();
    std::string error;
    int number = m_instanceLock->Acquire(g_StartDirectory, &error);
    if (number <= 0) {
        std::fprintf(stderr, "vantora: %s; running as instance 1\n", error.c_str());
        number = 1;
    }
    g_InstanceNumber.store(number);
    g_StartupBegun.store(true);
}

void CVantoraApp::ReadCommandLine() {
    if (m_commandLine.quiet) {
        g_QuietMode.store(true);
        UserPrompt::SetQuiet(true);
    }
    if (m_commandLine.beacon) {
        LogOverride("3a. Initializing Critical Error handler...");
        g_QuietMode.store(true);
        UserPrompt::SetQuiet(true);
        LogOverride("3b. Parsing daemon address...");
        g_DaemonHost = m_commandLine.daemonHost;
        LogOverride("3c. Parsing daemon port...");
        g_DaemonPort.store(m_commandLine.daemonPort);
        g_DaemonInstance.store(m_commandLine.daemonInstance);
        LogOverride("3d. Daemon on %s:%d instance: %s", g_DaemonHost.c_str(),
                    m_commandLine.daemonPort, m_commandLine.daemonInstanceText.c_str());
    }
    // A crash report is written in every mode: there is no system fault box to fall back on.
    InstallCrashHandler(g_QuietMode.load());
}

bool CVantoraApp::LoadOptions() {
    if (Configuration.Load(m_commandLine, g_InstanceNumber.load(), g_StartDirectory) == 0) {
        if (!UserPrompt::IsQuiet())
            UserPrompt::MessageBox("Unable To Load Vantora Configuration File.", "Vantora",
                                   PromptButtons::Ok, PromptIcon::Error);
        return false;
    }
    m_previousEndedCleanly = Configuration.GetExitedCleanly();
    m_optionsLoaded = true;
    return true;
}

void CVantoraApp::OpenLog() {
    const std::string logFile = Configuration.GetLogFile();
    // The report settings are read now for the names of the report files this session will
    // write over, and again by LoadFiles once the log is open to hear of their problems.
    const std::string folder = Configuration.GetWorkingDirectory();
    LocalReports().SetReportBaseFolder(folder);
    LocalReports().Load();
    // The previous run's files go into the archive before the new log and reports start: its
    // reports are kept whole even when it was killed before it could close them. Its log files
    // are deleted only once the new log is open, and a log that holds a crash report stays.
    const InstanceArchiveResult archive = WriteInstanceArchive(
        folder, g_InstanceNumber.load(), logFile, Configuration.GetOptionsFilePath(),
        std::time(nullptr), LocalReports().GetReportFilesToReplace());
    const bool truncate =
        m_previousEndedCleanly && (Configuration.GetResetLogFile() || archive.Holds(logFile));
    m_logOpened = OpenLogFile(logFile, truncate, Configuration.GetLogLevel());
    if (!m_logOpened) {
        const char* text = "Error logging has been disabled for this session.";
        std::fprintf(stderr, "vantora: %s\n", text);
        if (!UserPrompt::IsQuiet())
            UserPrompt::MessageBox(text, "Vantora", PromptButtons::Ok, PromptIcon::Error);
    }
    ConnectPlatformToLog();
    if (archive.attempted) {
        LogOverride("5a. Checking for instance file...");
        LogOverride("5b. Creating instance file...");
        for (const std::string& problem : archive.problems)
            LogWarning("%s", problem.c_str());
        if (archive.created) {
            LogOverride("5c. Instance file created...");
            LogInfo("Instance file %s holds %d files of the previous session", archive.name.c_str(),
                    static_cast<int>(archive.added.size()));
            if (m_previousEndedCleanly)
                DeleteArchivedLogs(archive, GetLogFileName());
        }
    }
    LogOverride("7. Log file opened...");
    LogDebug("Open Log - OK");
    // A first start has no options file yet: that is said in the log only. A file that is
    // kept from saves because it could not be read whole is said on stderr too.
    Configuration.LogLoadProblem();
    if (IsKeptFromSaves(Configuration.GetLoadStatus()))
        std::fprintf(stderr, "vantora: %s\n", Configuration.GetLoadProblem().c_str());
    for (const std::string& passedOver : m_instanceLock->GetPassedOver())
        LogWarning("%s", passedOver.c_str());
    if (m_instanceLock->Number() == 0)
        LogError("%s; running as instance 1", m_instanceLock->GetError().c_str());
    for (const std::string& option : m_commandLine.unknownOptions)
        LogWarning("Unknown command-line option %s ignored", option.c_str());
    if (!m_commandLine.optionsFile.empty() && !Configuration.IsCommandLineConfiguration())
        LogError("Vantora Was Unable To Load The Command Line Configuration File");
}

void CVantoraApp::CheckExitStatus() {
    LogOverride("8. Checking exit status...");
    if (m_previousEndedCleanly)
        return;
    LogOverride("8a. Displaying status info...");
    LogNewLine();
    LogOverride("%s", kHashLine);
    LogOverride("###############     Abnormal Program Termination Warning     ##################");
    LogOverride("###############     ------------------------------------     ##################");
    LogOverride("###############     THE LAST INSTANCE OF THIS APPLICATION    ##################");
    LogOverride("###############            TERMINATED ABNORMALLY.            ##################");
    LogOverride("###############     ------------------------------------     ##################");
    LogOverride("%s", kHashLine);
    LogNewLine();
    if (!Configuration.IsCommandLineConfiguration() && !g_QuietMode.load())
        UserPrompt::MessageBox(StrFormat("The last session did not terminate normally.\nPlease "
                                         "check the file %s\nfor more details.",
                                         Configuration.GetLogFile().c_str()),
                               "Vantora Abnormal Termination Notification", PromptButtons::Ok,
                               PromptIcon::Information);
}

void CVantoraApp::WriteStartBanner() {
    WriteVersionBanner(
        "*                           Starting Application...                           *");
    g_ProductName = kProductName;
}

void CVantoraApp::SetLimits() {
    Configuration.SetMaxRogueStreams(2 * Configuration.GetMaxCallsSetting());
    LogOverride("MAXIMUM_CALLS = %d, MAXIMUM_REGISTRATIONS = %d, MAXIMUM_ROGUES = %d",
                Configuration.GetMaxCallsSetting(), Configuration.GetMaxRegistrations(),
                Configuration.GetMaxRogueStreams());
    LogOverride("Configuration.GetMaxCalls(%d)", Configuration.GetMaxCalls());
    // The steady clock counts nanoseconds.
    g_PerformanceFrequency[0] = 1e9;
    g_PerformanceFrequency[1] = 1e6;
    g_PerformanceFrequency[2] = 1e3;
    LogDebug("The CPU Performance Frequency = %f", g_PerformanceFrequency[0]);
}

void CVantoraApp::LoadFiles() {
    LogOverride("11. Loading files...");
    const std::string folder = Configuration.GetWorkingDirectory();
    LocalReports().SetReportBaseFolder(folder);
    PeerReports().SetReportBaseFolder(folder);
    LocalReports().Load();
    g_AlarmThresholds.Load();
    // Before the frame is made: its adapter question may open the adapter dialog, which shows
    // and saves the address filters.
    AddressFilterList().Load();
    // Optional: without the file every address shows as the wire carries it. Named as the
    // other per-instance files of the working folder are.
    const int instance = g_InstanceNumber.load();
    const std::string translations =
        instance > 1 ? StrFormat("Translations%d.xml", instance - 1) : "Translations.xml";
    TranslationTable().Load((std::filesystem::path(folder) / translations).string());
    LogDebug("Ini File - OK");
}

void CVantoraApp::SetLogRollOver() {
    ApplyLogRollOver(Configuration);
}

bool CVantoraApp::StartSessionTimer() {
    // The application's timers: the session end, the disk-space check and the flow purge.
    m_timers = std::make_unique<TimerQueue>("AppTimers");
    const int sessionTime = Configuration.GetSessionTime();
    if (!Configuration.IsCommandLineConfiguration() || sessionTime == 0)
        return true;
    if (sessionTime < 0 || m_timers->CreateTimer(std::chrono::milliseconds(sessionTime), 0ms,
                                                 SessionTimerEvent) == TimerQueue::kNoTimer) {
        LogError("Error creating session timer, aborting...");
        return false;
    }
    LogOverride("Running Vantora From Command Line");
    return true;
}

bool CVantoraApp::CheckAdapters() {
    PCapAdapterList.Load();
    if (PCapAdapterList.GetCount() == 0) {
        // A capture named on the command line needs no adapter.
        if (!m_commandLine.captureFile.empty()) {
            LogWarning("No Network Adapters detected; the capture file is imported all the same");
        } else if (g_QuietMode.load()) {
            LogError("No Network Adapters detected, exiting application...");
            return false;
        }
        if (UserPrompt::MessageBox("No Network Adapters have been detected.\nLive packet capture "
                                   "will not be possible.\nYou may still replay previous "
                                   "captures.\nDo you wish to continue ?",
                                   "Vantora", PromptButtons::YesNo,
                                   PromptIcon::Question) != PromptAnswer::Yes)
            return false;
    }
    LogDebug("Adapters Check - OK");
    return true;
}

void CVantoraApp::FindHostAddresses() {
    g_LocalIPAddresses.RemoveAll();
    int error = 0;
    if (!FindLocalIPAddresses(g_LocalIPAddresses, error))
        LogError("Network Error Detecting Adapters (gethostname error = %d)", error);
    if (g_LocalIPAddresses.IsEmpty())
        LogOverride("No Network Adapters Were Found");
    LogDebug("IP Address Check - OK");
}

bool CVantoraApp::StartVoiceQualityLibrary() {
    const int16_t code = InitializeVoiceQuality(Configuration.GetTelchemyInternalizationCode());
    if (code != 0) {
        LogError("Unable to initialize VQmon/SA (Error Code %d).", code);
        if (!g_QuietMode.load() &&
            UserPrompt::MessageBox("Unable to initialize VQmon/SA.\nDo you wish to continue ?",
                                   "Vantora", PromptButtons::YesNo,
                                   PromptIcon::Question) != PromptAnswer::Yes)
            return false;
    }
    LogDebug("VQMon Check - OK");
    return true;
}

bool CVantoraApp::CreateDocument(std::shared_ptr<CAppWindow> window) {
    m_document = std::make_unique<CVantoraDoc>();
    m_window = window ? std::move(window) : std::make_shared<CHeadlessWindow>();
    if (!m_window->Create(*m_document))
        return false;
    MessageBus::SetSink(m_window);
    m_document->SetTitle("Untitled");
    if (!LoadProbeSettings(g_DaemonSettings, Configuration.GetWorkingDirectory(), g_StartDirectory))
        LogDebug("Daemon settings: VoraProbe.cfg not loaded; the defaults apply");
    m_document->OnNewDocument();
    m_document->StartPeerFabric();
    return true;
}

bool CVantoraApp::StartQueueWriter() {
    m_queueWriter = std::make_unique<Thread>();
    if (!StartQueueWriterThread(*m_queueWriter, g_ActionQueue)) {
        const char* text = "A timeout occured starting the Queue Writer thread. Vantora cannot "
                           "continue without this thread.";
        LogError("%s", text);
        if (!UserPrompt::IsQuiet() && !Configuration.IsCommandLineConfiguration())
            UserPrompt::MessageBox(text, "Queue Writer Thread Timeout", PromptButtons::Ok,
                                   PromptIcon::Error);
        m_queueWriter.reset();
        return false;
    }
    m_document->SetQueueWriterThread(m_queueWriter.get());
    LogDebug("Start Queue Check - OK");
    return true;
}

bool CVantoraApp::StartSNMPThread() {
    if (!StartSNMPTrapThread())
        return false;
    // A destination the sender refuses is told once here, not once per trap.
    CheckSNMPTrapDestination();
    return true;
}

void CVantoraApp::LoadLists() {
    if (Configuration.GetPersistentWatches()) {
        LoadWatches(g_Watches);
        LogDebug("Watches Loaded - OK");
    }
    if (Configuration.GetPersistentCallFilters()) {
        LoadCallFilters(g_CallFilters);
        LogDebug("Call Filters Loaded - OK");
    }
}

void CVantoraApp::StartTimers() {
    if (m_timers->CreateTimer(60000ms, 60000ms, [] { DiskSpaceTimerEvent(); }) ==
        TimerQueue::kNoTimer)
        LogError("Error disk creating space timer.");
    // Flows without users are purged once a minute, live or replayed.
    if (!APOList().StartPurgeTimer(*m_timers))
        LogError("Error creating the flow purge timer.");
}

bool CVantoraApp::SetUpDecoders() {
    // The wiring ran with the global objects; its result says whether the decoders are up.
    if (InstallAnalysis() != 0) {
        LogError("Unable to initialize ASN.1 Decoder");
        return false;
    }
    LogDebug("ASN.1 Initialized - OK");
    return true;
}

// The account comes from the options only; a failed connect outside quiet mode switches the
// database off for this session, in quiet mode the database thread keeps trying.
void CVantoraApp::ConnectDatabase() {
    if (!g_DatabaseConnectPending.load() || !Configuration.GetDatabaseEnabled())
        return;
    if (ConnectDatabaseWithOptions())
        return;
    if (g_QuietMode.load())
        return;
    UserPrompt::MessageBox("Error connecting to the Brightwell database.", "Vantora",
                           PromptButtons::Ok, PromptIcon::Error);
    Configuration.SetDatabaseEnabled(false);
}

// A station keeps a link to the daemon that drives it; the station view shows its state.
void CVantoraApp::StartDaemonLink() {
    if (!m_commandLine.beacon)
        return;
    StationLinks().Reset();
    m_daemonLink = std::make_unique<CDaemonLink>();
    if (!m_daemonLink->Start(m_commandLine.daemonHost, m_commandLine.daemonPort)) {
        LogWarning("No link to a daemon: \"%s:%d\" is no daemon address",
                   m_commandLine.daemonHost.c_str(), m_commandLine.daemonPort);
        m_daemonLink.reset();
    }
}

// In quiet mode a live run that finds no adapter to capture on ends the program: nobody is
// there to choose another, and a probe that captures nothing must not look as if it ran.
bool CVantoraApp::AutoStart() {
    if (!Configuration.GetAutoStart())
        return true;
    if (m_document->StartAnalyzer() != 0)
        return true;
    const std::string problem = m_document->GetAdapterProblem();
    if (g_QuietMode.load() && !problem.empty() && m_commandLine.captureFile.empty()) {
        LogError("AutoStart: %s; exiting application...", problem.c_str());
        return Fail(StartupFailure::NoAdapters, problem);
    }
    LogError("AutoStart: the analyzer did not start; the program runs on without a run.");
    return true;
}

// The capture named on the command line goes through the document's own commands, those of
// the File menu: a native recording is replayed, any other capture imported.
bool CVantoraApp::ImportCommandLineCapture() {
    const std::string& path = m_commandLine.captureFile;
    if (path.empty())
        return true;
    const bool native = CaptureFileKindOf(path) == CaptureFileKind::Native;
    const bool started =
        native ? m_document->OnFileReplayCall(path) : m_document->OnFileImportEtherealCapture(path);
    if (started)
        return true;
    const std::string failure = m_document->GetLoadFailure();
    const std::string reason = StrFormat("%s: the analyzer did not start for it%s%s", path.c_str(),
                                         failure.empty() ? "" : ": ", failure.c_str());
    LogError("%s", reason.c_str());
    if (!g_QuietMode.load())
        return true;
    return Fail(StartupFailure::Import, reason);
}

bool IsCaptureFileArgument(const std::string& path) {
    return CaptureFileKindOf(path) != CaptureFileKind::None;
}

int CVantoraApp::Run(const std::function<void()>& beforeClose) {
    if (!m_window)
        return static_cast<int>(m_failure);
    m_window->RunUntilClosed();
    if (beforeClose)
        beforeClose();
    m_document->CanCloseFrame(true);
    return 0;
}

void CVantoraApp::Shutdown() {
    if (m_shutDown)
        return;
    m_shutDown = true;
    LogDebug("In Vantora destructor...");
    // The window goes with the document: nothing is handed to it any more.
    if (m_document) {
        m_document->StopAnalyzer(false);
        m_document->WaitForLoad(Thread::kStopTimeout);
        m_document->StopPeerFabric();
    }
    if (m_daemonLink) {
        m_daemonLink->Stop();
        m_daemonLink.reset();
    }
    MessageBus::SetSink(nullptr);
    if (m_timers) {
        APOList().StopPurgeTimer();
        m_timers->Shutdown();
    }
    if (g_StartupBegun.load() && m_optionsLoaded) {
        Configuration.SetExitedCleanly(true);
        Configuration.Save();
        WriteVersionBanner(
            "*                           Application Terminated.                           *");
    }
    if (!g_ActionQueue.IsEmpty()) {
        std::this_thread::sleep_for(500ms);
        if (!g_ActionQueue.IsEmpty())
            LogWarning("Action Queue Not Drained. %d entries",
                       static_cast<int>(g_ActionQueue.GetCount()));
    }
    if (m_queueWriter) {
        g_ActionQueue.Stop();
        if (!m_queueWriter->Stop(Thread::kStopTimeout))
            LogError("Timeout waiting for Queue Write thread complete.");
        if (m_document)
            m_document->SetQueueWriterThread(nullptr);
        m_queueWriter.reset();
    }
    StopVoiceQuality();
    StopSNMPTrapThread();
    // The window first: its frame holds the document and lets go of it as it goes.
    m_window.reset();
    m_document.reset();
    CloseLogFile();
    if (m_instanceLock)
        m_instanceLock->Release();
}
