// The cost of the window to a replay: the whole analyzer imports a capture as fast as it goes,
// once with nobody listening to its messages and once with the main view attached (offscreen),
// taking every message on the user-interface thread while the import runs, as the window does.
//
// The capture is $VANTORA_CALLS_CAPTURE, else build/calls-1000.pcap (make it with
// scripts/make-calls-capture -c 1000 build/calls-1000.pcap). Compare the frames per second of
// the two runs, or read BM_ReplayWindowCost, which alternates the two in one run (without,
// with, without, with) with the Network Monitor on screen and gives the ratio of their
// medians. BM_NetworkMonitorLongRun feeds the Network Monitor ten minutes of refreshes and
// shows that its memory stays flat: the charts keep their windows, not every point.
#include "capture/Loaders.h"
#include "capture/NetworkStatistics.h"
#include "capture/PacketAnalyzer.h"
#include "core/Configuration.h"
#include "core/InstanceCounters.h"
#include "core/ViewMessages.h"
#include "platform/MessageBus.h"
#include "platform/UserPrompt.h"
#include "shell/FrameMessages.h"
#include "shell/GlobalObjects.h"
#include "shell/VantoraDoc.h"
#include "ui/controls/DataScope.h"
#include "ui/mainview/MainView.h"
#include "ui/mainview/NetworkMonitorPane.h"
#include "ui/model/NetworkMonitorStatistics.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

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

// One import with the window attached or not, timed on the wall clock; frames per second.
double TimedImport(const std::string& path, bool withView) {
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
    const auto start = std::chrono::steady_clock::now();
    const int64_t frames = Import(doc, path);
    view->DrainMessages();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds > 0 ? static_cast<double>(frames) / seconds : 0.0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_ReplayWindowCost(benchmark::State& state) {
    const std::string path = CapturePath();
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(("no capture at " + path).c_str());
        return;
    }
    EnsureApp();
    UserPrompt::SetQuiet(true);
    Configuration.SetDefaults();
    RegisterViewConnectionLists();
    std::vector<double> without;
    std::vector<double> with;
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            without.push_back(TimedImport(path, false));
            with.push_back(TimedImport(path, true));
        }
    }
    const double a = Median(without);
    const double b = Median(with);
    state.counters["fps_without_view"] = a;
    state.counters["fps_with_view"] = b;
    state.counters["with_over_without"] = a > 0 ? b / a : 0.0;
}
BENCHMARK(BM_ReplayWindowCost)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int64_t ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0;
    int64_t resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

// Ten minutes of a live run, one refresh a second, with traffic in every chart; the value
// histories and timelines open on screen the whole time.
void BM_NetworkMonitorLongRun(benchmark::State& state) {
    EnsureApp();
    QWidget subTabs;
    CNetworkMonitorPane pane(&subTabs);
    pane.resize(1400, 450);
    subTabs.resize(1400, 420);
    pane.show();
    subTabs.show();
    pane.FindScope(1057)->OpenTimeline(0);
    QApplication::processEvents();
    int64_t livePointsAfterTwoMinutes = 0;
    int64_t residentAfterTwoMinutes = 0;
    int64_t livePoints = 0;
    int64_t resident = 0;
    for (auto _ : state) {
        NetworkMonitorFigures figures;
        figures.replaying = false;
        figures.refreshInterval = 1.0;
        HighWaterMarks marks;
        for (int second = 1; second <= 600; ++second) {
            figures.snapshot.Take(figures.current);
            DisplayStatistics& s = figures.current;
            s.IpPackets += 5000 + second % 7;
            s.IpBytes += 900000;
            s.VoipPackets += 3000;
            s.VoipBytes += 600000;
            s.RtpPackets += 2990;
            s.RtpBytes += 590000;
            s.AudioPackets += 2990;
            s.G711UlawPackets += 2990;
            s.SipPackets += 10;
            s.OtherPackets += 2000;
            figures.runSeconds = second;
            figures.activeSipCalls = 100 + second % 10;
            pane.Update(MakeNetworkMonitorUpdate(figures, marks));
            if (second % 10 == 0)
                QApplication::processEvents();
            const int64_t points = ReadCounter(InstanceCounter::PlotPointsCreated) -
                                   ReadCounter(InstanceCounter::PlotPointsDeleted);
            if (second == 120) {
                livePointsAfterTwoMinutes = points;
                residentAfterTwoMinutes = ResidentKiB();
            }
            livePoints = points;
        }
        resident = ResidentKiB();
    }
    state.counters["plot_points_after_2_min"] = static_cast<double>(livePointsAfterTwoMinutes);
    state.counters["plot_points_after_10_min"] = static_cast<double>(livePoints);
    state.counters["rss_kib_after_2_min"] = static_cast<double>(residentAfterTwoMinutes);
    state.counters["rss_kib_after_10_min"] = static_cast<double>(resident);
}
BENCHMARK(BM_NetworkMonitorLongRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
