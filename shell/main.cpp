// The probe: with a display its main window, else (and always with -q or -beacon) without one.
// Start-up, the analyzer as the options say, and the close sequence on the window's Exit, on
// SIGINT, SIGTERM or SIGHUP (or when a command-line run's session time is up).
//
// Usage: vantora [-q] [-beacon@HOST:PORT INSTANCE] [OPTIONS-FILE]
#include "shell/AppGlobals.h"
#include "shell/HeadlessWindow.h"
#include "shell/TerminationSignals.h"
#include "shell/VantoraApp.h"
#include "shell/gui/GuiProgram.h"
#include "ui/mainview/MainViewFrame.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

int RunHeadless(CVantoraApp& app) {
    auto window = std::make_shared<CHeadlessWindow>();
    std::weak_ptr<CHeadlessWindow> closing = window;
    WatchTerminationSignals([closing](int) {
        if (auto target = closing.lock())
            target->RequestClose();
    });
    if (!app.InitInstance(window))
        return static_cast<int>(app.GetFailure());
    std::fprintf(stderr, "vantora: started as instance %d (pid %d); SIGINT or SIGTERM closes it\n",
                 g_InstanceNumber.load(), static_cast<int>(getpid()));
    window.reset();
    return app.Run();
}

} // namespace

int main(int argc, char** argv) {
    // Before any thread exists, so that only the watcher takes the signals.
    BlockTerminationSignals();
    std::vector<std::string> arguments(argv + 1, argv + argc);

    CVantoraApp app(std::move(arguments));
    const bool quiet = app.GetCommandLine().quiet || app.GetCommandLine().beacon;
    if (!quiet && HasDisplay())
        return RunWithMainFrame(argc, argv, app, AttachMainView);
    if (!quiet)
        std::fprintf(stderr, "vantora: no display to open the window on; running without one, with "
                             "the options of an attended start. Run `vantora -q` for quiet mode "
                             "without a window.\n");
    return RunHeadless(app);
}
