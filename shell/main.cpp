// The probe: with a display its main window (in quiet and station mode the station view), else
// without one; a quiet import of a capture named on the command line always runs without one,
// as it prints its lists and ends. Start-up, the analyzer as the options say, and the close
// sequence on the window's Exit, on SIGINT, SIGTERM or SIGHUP (or when a command-line run's
// session time is up). A capture named on the command line is imported at start; with -q the
// program then prints the lists of its calls, registrations and streams and exits.
//
// Usage: vantora [-q | -beacon@HOST:PORT N] [OPTIONS-FILE] [CAPTURE-FILE]
//        vantora -h | --help | --version
#include "capture/LayerReports.h"
#include "core/LostOutputs.h"
#include "core/ProductInfo.h"
#include "peer/gui/PeerDialogs.h"
#include "platform/OutputFile.h"
#include "platform/Thread.h"
#include "shell/AppGlobals.h"
#include "shell/HeadlessWindow.h"
#include "shell/ReplayCollector.h"
#include "shell/ReplayReport.h"
#include "shell/TerminationSignals.h"
#include "shell/VantoraApp.h"
#include "shell/VantoraDoc.h"
#include "shell/gui/GuiProgram.h"
#include "ui/mainview/MainViewFrame.h"
#include "ui/mainview/StationViewFrame.h"
#include "ui/settings/SettingsDialogs.h"
#include "ui/settings/WatchesDialogs.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why a file named on the command line cannot be read, "" when it can.
std::string UnreadableReason(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return std::strerror(errno);
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return regular ? std::string() : std::string("not a regular file");
}

// Answers what needs no start-up: the usage, the version, and a command line that cannot run.
// The exit code, or -1 to start. Nothing is made or written before this.
int AnswerBeforeStart(const CCommandLine& line) {
    if (line.help) {
        std::fputs(CCommandLine::UsageText(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("vantora %s\n", kProductVersion);
        return 0;
    }
    if (const std::string problem = line.UsageProblem(); !problem.empty()) {
        std::fprintf(stderr, "vantora: %s\nTry 'vantora --help' for more information.\n",
                     problem.c_str());
        return static_cast<int>(StartupFailure::Usage);
    }
    for (const std::string& path : {line.optionsFile, line.captureFile}) {
        if (path.empty())
            continue;
        if (const std::string reason = UnreadableReason(path); !reason.empty()) {
            std::fprintf(stderr, "vantora: cannot read '%s': %s\n", path.c_str(), reason.c_str());
            return static_cast<int>(StartupFailure::MissingFile);
        }
    }
    return -1;
}

// A quiet import: once the document's import has loaded the file and the analysis has taken
// every frame, the run stops and the lists are printed, as the replay tool prints them.
int RunQuietImport(CVantoraApp& app, const std::shared_ptr<CHeadlessWindow>& window,
                   const std::shared_ptr<CReplayCollector>& collector) {
    CVantoraDoc* document = app.GetDocument();
    std::jthread closer([document, window](std::stop_token stop) {
        while (!stop.stop_requested() && !document->WaitForLoad(std::chrono::milliseconds(100))) {
        }
        window->RequestClose();
    });
    std::string failure;
    const int closed = app.Run([&] {
        closer.request_stop();
        // Closed before the load ended (a signal): the stop ends the load too.
        const bool loaded = document->WaitForLoad(std::chrono::milliseconds(0));
        document->StopAnalyzer(false);
        document->WaitForLoad(Thread::kStopTimeout);
        failure = loaded ? document->GetLoadFailure() : "the import was interrupted";
        if (!failure.empty())
            return;
        const ReplaySummaryList calls = collector->CallSummaries();
        const ReplaySummaryList registrations = collector->RegistrationSummaries();
        PrintCallSummaries(stdout, calls);
        PrintRegistrationSummaries(stdout, registrations);
        PrintMediaStreamSummaries(stdout, calls, collector->RogueStreams());
    });
    if (!failure.empty()) {
        std::fprintf(stderr, "vantora: %s\n", failure.c_str());
        return static_cast<int>(StartupFailure::Import);
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "vantora: the lists could not be written: %s\n", std::strerror(errno));
        return static_cast<int>(StartupFailure::Import);
    }
    // Counted for the whole run, the close included: it writes the reports' last rows.
    const long long rows = LostOutputsInProcess(LostOutput::ReportRows);
    const long long traces = LostOutputsInProcess(LostOutput::TraceFiles);
    if (rows > 0 || traces > 0) {
        std::fprintf(stderr,
                     "vantora: %lld report rows and %lld trace files could not be written (the "
                     "log names the files)\n",
                     rows, traces);
        return closed != 0 ? closed : static_cast<int>(StartupFailure::OutputLost);
    }
    return closed;
}

int RunHeadless(CVantoraApp& app) {
    auto window = std::make_shared<CHeadlessWindow>();
    const CCommandLine& line = app.GetCommandLine();
    std::shared_ptr<CReplayCollector> collector;
    if (line.quiet && !line.captureFile.empty()) {
        collector = std::make_shared<CReplayCollector>();
        window->SetListener(collector);
        // A capture named for its lists is analysed whole, as the replay program and the
        // window analyse it: the savings of an unattended live probe (no RAS, no registrations
        // of its own, fewer call messages) would leave calls and streams out of the lists.
        SetQuietReportingOverride(0);
    }
    std::weak_ptr<CHeadlessWindow> closing = window;
    WatchTerminationSignals([closing](int) {
        if (auto target = closing.lock())
            target->RequestClose();
    });
    if (!app.InitInstance(window))
        return static_cast<int>(app.GetFailure());
    if (collector)
        return RunQuietImport(app, window, collector);
    std::fprintf(stderr, "vantora: started as instance %d (pid %d); SIGINT or SIGTERM closes it\n",
                 g_InstanceNumber.load(), static_cast<int>(getpid()));
    window.reset();
    return app.Run();
}

} // namespace

int main(int argc, char** argv) {
    // Before any thread exists, so that only the watcher takes the signals.
    BlockTerminationSignals();
    // Whatever mask the program was started with, what it writes is not for every user.
    SetOutputUmask();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    CCommandLine line = CCommandLine::FromArguments(arguments, IsCaptureFileArgument);
    if (const int answered = AnswerBeforeStart(line); answered >= 0)
        return answered;

    CVantoraApp app(std::move(line));
    const CCommandLine& given = app.GetCommandLine();
    const bool quiet = given.IsQuiet();
    const bool quietImport = given.quiet && !given.captureFile.empty();
    if (HasDisplay() && !quietImport) {
        InstallPeerDialogs();
        if (quiet) {
            InstallWatchesDialogs();
            return RunWithMainFrame(argc, argv, app, AttachStationView);
        }
        InstallSettingsDialogs();
        InstallWatchesDialogs();
        InstallDisplayFiltersDialog();
        return RunWithMainFrame(argc, argv, app, AttachMainView);
    }
    if (!quiet)
        std::fprintf(stderr, "vantora: no display to open the window on; running without one, with "
                             "the options of an attended start. Run `vantora -q` for quiet mode "
                             "without a window.\n");
    return RunHeadless(app);
}
