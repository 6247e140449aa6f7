// The ladder of a call of 5,000 signalling messages (a long re-INVITE storm): laying the call
// out once, and what every scroll step costs, the layout of the visible band and its paint
// (offscreen). A step walks only the rows on screen, so its cost does not grow with the call.
#include "calls/SipCall.h"
#include "capture/LayerCodes.h"
#include "capture/PacketRows.h"
#include "ui/controls/ProtocolLadderCtrl.h"
#include "ui/model/ProtocolLadder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

void EnsureApp() {
    if (QApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "ProtocolLadderBench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// The call's SIP rows: INVITE, 200 and ACK over and over between two addresses.
std::shared_ptr<CSipCall> StormCall(int messages) {
    static const char* const kTexts[] = {"INVITE sip:callee@127.0.0.2:5060", "200 OK", "ACK"};
    static const uint8_t kBytes[] = "INVITE sip:callee@127.0.0.2:5060 SIP/2.0\r\n\r\n";
    auto call = std::make_shared<CSipCall>();
    const RowAddressesRef out = RowAddresses::Make("127.0.0.1", "127.0.0.2");
    const RowAddressesRef back = RowAddresses::Make("127.0.0.2", "127.0.0.1");
    for (int i = 0; i < messages; ++i) {
        RowBytes bytes;
        bytes.assign(kBytes, kBytes + sizeof kBytes - 1);
        const bool answer = i % 3 == 1;
        call->GetPacketRows().Emplace(
            i + 1, LAYER_SIP, std::move(bytes), RowDescription(kTexts[i % 3]), answer ? back : out,
            5060, 5060, CClock_Time(static_cast<uint32_t>(i), 0), CPacketRow::kImportAdapter);
    }
    return call;
}

constexpr int kMessages = 5000;

void BM_LadderSetCall(benchmark::State& state) {
    const auto call = StormCall(kMessages);
    for (auto _ : state) {
        CProtocolLadder ladder;
        ladder.SetCall(call);
        benchmark::DoNotOptimize(ladder.Rows().size());
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_LadderSetCall)->Unit(benchmark::kMillisecond);

void BM_LadderLayoutVisibleBand(benchmark::State& state) {
    const auto call = StormCall(kMessages);
    CProtocolLadder ladder;
    ladder.SetCall(call);
    LadderViewport viewport{800, 600, 0, 16};
    const int max = ladder.ScrollMax(viewport);
    int scroll = 0;
    for (auto _ : state) {
        viewport.scroll = scroll;
        benchmark::DoNotOptimize(ladder.Layout(viewport).arrows.size());
        scroll = (scroll + 977) % (max + 1);
    }
}
BENCHMARK(BM_LadderLayoutVisibleBand);

void BM_LadderPaintScrolled(benchmark::State& state) {
    EnsureApp();
    const auto call = StormCall(kMessages);
    CProtocolLadderCtrl ctrl(1102);
    ctrl.resize(800, 600);
    ctrl.SetCall(call);
    QImage image(ctrl.size(), QImage::Format_RGB32);
    const int max = ctrl.ScrollBar()->maximum();
    int scroll = 0;
    for (auto _ : state) {
        ctrl.ScrollBar()->setValue(scroll);
        ctrl.render(&image);
        scroll = (scroll + 977) % (max + 1);
    }
    state.counters["arrows on screen"] =
        static_cast<double>(ctrl.Ladder().Layout(ctrl.Viewport()).arrows.size());
}
BENCHMARK(BM_LadderPaintScrolled)->Unit(benchmark::kMicrosecond);

} // namespace
