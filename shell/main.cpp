// The probe without a window: start-up, the analyzer as the options say, and the close
// sequence on SIGINT, SIGTERM or SIGHUP (or when a command-line run's session time is up).
//
// Usage: vantora [-q] [-beacon@HOST:PORT INSTANCE] [OPTIONS-FILE]
#include "shell/AppGlobals.h"
#include "shell/HeadlessWindow.h"
#include "shell/TerminationSignals.h"
#include "shell/VantoraApp.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv) {
    // Before any thread exists, so that only the watcher takes the signals.
    BlockTerminationSignals();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    auto window = std::make_shared<CHeadlessWindow>();
    std::weak_ptr<CHeadlessWindow> closing = window;
    WatchTerminationSignals([closing](int) {
        if (auto target = closing.lock())
            target->RequestClose();
    });

    CVantoraApp app(std::move(arguments));
    if (!app.GetCommandLine().quiet && !app.GetCommandLine().beacon)
        std::fprintf(stderr, "vantora: this build has no window yet; running without one "
                             "(as with -q, but with the options of an attended start)\n");
    if (!app.InitInstance(window))
        return static_cast<int>(app.GetFailure());
    std::fprintf(stderr, "vantora: started as instance %d (pid %d); SIGINT or SIGTERM closes it\n",
                 g_InstanceNumber.load(), static_cast<int>(getpid()));
    window.reset();
    return app.Run();
}
