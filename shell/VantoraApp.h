#pragma once

#include "core/CommandLine.h"

#include <memory>
#include <string>
#include <vector>

class CAppWindow;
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
};

// The application: start-up in its fixed order, the document and its window, and shut-down.
// Toolkit-free: `vantora -q` runs it without a window, the GUI runs the same steps with one.
// Everything here runs on the thread that made the object (the user-interface thread).
class CVantoraApp {
public:
    // `arguments`: the command line without the program's name.
    explicit CVantoraApp(std::vector<std::string> arguments);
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
    // timer), then runs the document's close sequence. Returns the process's exit code.
    int Run();
    // Stops what start-up started, in order, and closes the log last. Runs once.
    void Shutdown();

    StartupFailure GetFailure() const { return m_failure; }
    CVantoraDoc* GetDocument() const { return m_document.get(); }
    const CCommandLine& GetCommandLine() const { return m_commandLine; }

private:
    bool Fail(StartupFailure failure);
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
    void AutoStart();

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
};
