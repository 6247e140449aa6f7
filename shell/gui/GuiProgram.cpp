#include "shell/gui/GuiProgram.h"

#include "platform/UserPrompt.h"
#include "shell/AppGlobals.h"
#include "shell/TerminationSignals.h"
#include "shell/VantoraApp.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainFrameWindow.h"
#include "shell/gui/OpenDialogs.h"
#include "shell/gui/QtPrompter.h"

#include <QApplication>
#include <QMetaObject>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <unistd.h>

namespace {

// Where the signal watcher hands a close request: the application object while it lives. The
// window itself is only ever touched, and released, on the user-interface thread.
std::mutex g_closeLock;
QObject* g_closeTarget = nullptr;              // guarded by g_closeLock
std::weak_ptr<CMainFrameWindow> g_closeWindow; // user-interface thread
std::weak_ptr<CQtPrompter> g_closePrompter;    // user-interface thread

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

void OnTerminationSignal(int) {
    std::lock_guard lock(g_closeLock);
    if (g_closeTarget == nullptr)
        return;
    QMetaObject::invokeMethod(g_closeTarget, [] {
        // A question open at this moment (one of start-up's, say) would hold the close up for
        // an answer nobody gives: it takes its unattended answer, as every later one does.
        if (auto prompter = g_closePrompter.lock())
            prompter->Dismiss();
        CancelOpenDialogs();
        if (auto window = g_closeWindow.lock())
            window->RequestClose();
    });
}

void SetCloseTarget(QObject* target) {
    std::lock_guard lock(g_closeLock);
    g_closeTarget = target;
}

// A local X display (":0", ":1.0") has its socket; a remote one is taken on trust.
bool XDisplayReachable(const std::string& display) {
    if (display.empty() || display[0] != ':')
        return true;
    const std::string number = display.substr(1, display.find('.') - 1);
    std::error_code error;
    return std::filesystem::exists("/tmp/.X11-unix/X" + number, error);
}

bool WaylandDisplayReachable(const std::string& display) {
    std::error_code error;
    if (!display.empty() && display[0] == '/')
        return std::filesystem::exists(display, error);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr &&
           std::filesystem::exists(std::filesystem::path(runtime) / display, error);
}

} // namespace

// Qt ends the process when it cannot reach the display it is given, so a display that is
// plainly not there counts as none.
bool HasDisplay() {
    if (IsSet("QT_QPA_PLATFORM"))
        return true;
    if (IsSet("WAYLAND_DISPLAY") && WaylandDisplayReachable(std::getenv("WAYLAND_DISPLAY")))
        return true;
    return IsSet("DISPLAY") && XDisplayReachable(std::getenv("DISPLAY"));
}

int RunWithMainFrame(int& argc, char** argv, CVantoraApp& app,
                     const std::function<void(CMainFrameWindow&)>& attachView) {
    QApplication qt(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName("Vantora");
    auto prompter = std::make_shared<CQtPrompter>();
    UserPrompt::SetPrompter(prompter);

    auto window = std::make_shared<CMainFrameWindow>(app.GetCommandLine().IsQuiet());
    g_closeWindow = window;
    g_closePrompter = prompter;
    SetCloseTarget(&qt);
    WatchTerminationSignals(OnTerminationSignal);

    int code = 0;
    if (app.InitInstance(window)) {
        // The messages of start-up wait in the event loop until the view is there to take them.
        if (attachView)
            attachView(*window);
        prompter->SetParent(window->GetFrame());
        std::fprintf(stderr,
                     "vantora: started as instance %d (pid %d) with its window; the Exit command, "
                     "SIGINT or SIGTERM closes it\n",
                     g_InstanceNumber.load(), static_cast<int>(getpid()));
        std::fprintf(stderr, "vantora: window \"%s\"\n",
                     window->GetFrame()->windowTitle().toStdString().c_str());
        // The application holds the window from here on; shut-down releases it.
        window.reset();
        code = app.Run();
    } else {
        window.reset();
        code = static_cast<int>(app.GetFailure());
    }
    // Questions of the close have been asked; nothing is shown once the window is gone.
    prompter->SetParent(nullptr);
    app.Shutdown();
    SetCloseTarget(nullptr);
    prompter->Close();
    UserPrompt::SetPrompter(nullptr);
    return code;
}
