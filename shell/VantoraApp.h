#pragma once

#include "core/CommandLine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAppWindow;
class CDaemonLink;
class CInstanceLock;
class CVantoraDoc;
class Thread;
class TimerQueue;

// Why start-up ended the program; the process's exit code.
enum class StartupFailure : int {
    None = 0,
    Options = 2,      // the options could not be loaded
    SessionTimer = 3, // "Error creating session timer, aborting..."
    NoAdapters = 4,   // "No Network Adapters detected, exiting application..."
    VoiceQuality = 5, // "Unable to initialize VQmon/SA (Error Code %d)." and the user said No
    Document = 6,     // the document or its window could not be made
    QueueWriter = 7,  // the Queue Writer thread did not start
    SNMPThread = 8,   // the SNMP trap thread did not start
    ASN1 = 9,         // "Unable to initialize ASN.1 Decoder"
    // Before start-up: nothing was started for these.
    Usage = 10,       // an unknown option, or more files than one of each kind
    MissingFile = 11, // a file named on the command line cannot be read
    // After start-up: the capture named on the command line could not be imported.
    Import = 12,
    // The import ran, but report rows or trace files of it could not be written (a full disk).
    OutputLost = 13,
};

// The application: start-up in its fixed order, the document and its window, and shut-down.
// Toolkit-free: `vantora -q` runs it without a window, the GUI runs the same steps with one.
// Everything here runs on the thread that made the object (the user-interface thread).
class CVantoraApp {
public:
    // `arguments`: the command line without the program's name; a file that begins as a
    // capture file does is the capture to import, any other the options file.
    explicit CVantoraApp(std::vector<std::string> arguments);
    explicit CVantoraApp(CCommandLine commandLine);
    // Runs Shutdown.
    ~CVantoraApp();
    CVantoraApp(const CVantoraApp&) = delete;
    CVantoraApp& operator=(const CVantoraApp&) = delete;

    // The start-up steps; false when one of them ended the program (GetFailure says which,
    // the reason is logged and, unless quiet, shown). Everything it started is stopped again
    // by Shutdown. `window` receives the analyzer's messages from the document's creation on;
    // without one the program runs headless.
    bool InitInstance(std::shared_ptr<CAppWindow> window = nullptr);
    // Waits until the window closes (for the headless window: SIGINT, SIGTERM or the session
    // timer), then runs `beforeClose` (when given) and the document's close sequence. Returns
    // the process's exit code.
    int Run(const std::function<void()>& beforeClose = {});
    // Stops what start-up started, in order, and closes the log last. Runs once.
    void Shutdown();

    StartupFailure GetFailure() const { return m_failure; }
    CVantoraDoc* GetDocument() const { return m_document.get(); }
    const CCommandLine& GetCommandLine() const { return m_commandLine; }

private:
    // Ends start-up: the failure's text, or `reason` when there is one, on stderr.
    bool Fail(StartupFailure failure, const std::string& reason = {});
    void CountInstances();
    void ReadCommandLine();
    bool LoadOptions();
    void OpenLog();
    void CheckExitStatus();
    void WriteStartBanner();
    void SetLimits();
    void LoadFiles();
    void SetLogRollOver();
    bool StartSessionTimer();
    bool CheckAdapters();
    void FindHostAddresses();
    bool StartVoiceQualityLibrary();
    bool CreateDocument(std::shared_ptr<CAppWindow> window);
    bool StartQueueWriter();
    bool StartSNMPThread();
    void LoadLists();
    void StartTimers();
    bool SetUpDecoders();
    void ConnectDatabase();
    void StartDaemonLink();
    bool AutoStart();
    bool ImportCommandLineCapture();

    CCommandLine m_commandLine;
    StartupFailure m_failure = StartupFailure::None;
    bool m_shutDown = false;
    bool m_logOpened = false;
    bool m_optionsLoaded = false;
    bool m_previousEndedCleanly = true;
    std::unique_ptr<CInstanceLock> m_instanceLock;
    std::unique_ptr<TimerQueue> m_timers;
    std::unique_ptr<Thread> m_queueWriter;
    std::shared_ptr<CAppWindow> m_window;
    std::unique_ptr<CVantoraDoc> m_document;
    std::unique_ptr<CDaemonLink> m_daemonLink; // station mode only
};

// Whether a file named on the command line is a capture file (by its first bytes).
bool IsCaptureFileArgument(const std::string& path);
