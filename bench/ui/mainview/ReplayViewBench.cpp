// The cost of the window to a replay: the whole analyzer imports a capture as fast as it goes,
// once with nobody listening to its messages and once with the main view attached (offscreen),
// taking every message on the user-interface thread while the import runs, as the window does.
//
// The capture is $VANTORA_CALLS_CAPTURE, else build/calls-1000.pcap (make it with
// scripts/make-calls-capture -c 1000 build/calls-1000.pcap). Compare the frames per second of
// the two runs.
#include "capture/Loaders.h"
#include "capture/NetworkStatistics.h"
#include "capture/PacketAnalyzer.h"
#include "core/Configuration.h"
#include "core/ViewMessages.h"
#include "platform/MessageBus.h"
#include "platform/UserPrompt.h"
#include "shell/FrameMessages.h"
#include "shell/GlobalObjects.h"
#include "shell/VantoraDoc.h"
#include "ui/mainview/MainView.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

std::string CapturePath() {
    if (const char* path = std::getenv("VANTORA_CALLS_CAPTURE"))
        return path;
    return std::string(VANTORA_BUILD_DIR) + "/calls-1000.pcap";
}

void EnsureApp() {
    if (QApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "ReplayViewBench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Frame messages are the frame's; the import's end is seen by the import call returning.
class DropSink : public ViewMessageSink {
public:
    void Deliver(ViewMessage) override {}
};

// Imports the capture on a thread of its own while the user-interface thread turns its event
// loop; returns the frames the analyzer took.
int64_t Import(CVantoraDoc& doc, const std::string& path) {
    std::atomic<bool> done{false};
    std::thread loader([&] {
        doc.ImportCaptureFile(path, nullptr);
        doc.StopAnalyzer(false);
        done = true;
    });
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    loader.join();
    QApplication::processEvents();
    return NetPackets(NetRow::Processed);
}

void Run(benchmark::State& state, bool withView) {
    const std::string path = CapturePath();
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(("no capture at " + path).c_str());
        return;
    }
    EnsureApp();
    UserPrompt::SetQuiet(true);
    Configuration.SetDefaults();
    RegisterViewConnectionLists();
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetCaptureCounters();
        auto view = std::make_unique<CMainView>();
        view->resize(1400, 900);
        view->OnInitialUpdate();
        view->show();
        std::shared_ptr<ViewMessageSink> sink =
            withView ? view->MakeSink() : std::make_shared<DropSink>();
        ScopedViewMessageSink scoped(sink);
        CVantoraDoc doc;
        QApplication::processEvents();
        state.ResumeTiming();
        frames += Import(doc, path);
        view->DrainMessages();
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(frames);
    state.counters["frames"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
}

void BM_ReplayWithoutView(benchmark::State& state) {
    Run(state, false);
}
BENCHMARK(BM_ReplayWithoutView)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReplayWithView(benchmark::State& state) {
    Run(state, true);
}
BENCHMARK(BM_ReplayWithView)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
