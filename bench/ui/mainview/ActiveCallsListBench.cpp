// The Active Calls list under load: 10,000 rows put in, then 1,000 of them rewritten per round
// the way the one-second refresh does, with the list shown (offscreen) and painted each round.
#include "ui/mainview/MainView.h"
#include "ui/mainview/TabListCtrl.h"
#include "ui/model/ListIds.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabBar>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Call {
    int number;
};

constexpr int kRows = 10000;
constexpr int kUpdatedRows = 1000;

void EnsureApp() {
    if (QApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "ActiveCallsListBench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

std::unique_ptr<CMainView> ShownView() {
    auto view = std::make_unique<CMainView>();
    view->resize(1400, 900);
    view->OnInitialUpdate();
    view->MainTabBar()->setCurrentIndex(1);
    view->show();
    QApplication::processEvents();
    return view;
}

void AddCall(CListRows& rows, int number) {
    const int row =
        rows.InsertRow(0, RowObject::Of(std::make_shared<Call>(Call{number})), "Connected", 0);
    rows.SetText(row, 1, "SIP");
    rows.SetText(row, 2, "10:00:00");
    rows.SetText(row, 5, "127.0.0.1");
    rows.SetText(row, 6, "sip:caller" + std::to_string(number) + "@127.0.0.1");
    rows.SetText(row, 8, "127.0.0.2");
    rows.SetText(row, 9, "sip:callee@127.0.0.2");
    rows.SetText(row, 11, std::to_string(number) + "@127.0.0.1");
}

void BM_FillActiveCalls(benchmark::State& state) {
    EnsureApp();
    for (auto _ : state) {
        state.PauseTiming();
        auto view = ShownView();
        CListRows& rows = view->Lists().Find(kActiveCallList)->Rows();
        state.ResumeTiming();
        for (int i = 0; i < kRows; ++i)
            AddCall(rows, i);
        QApplication::processEvents();
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FillActiveCalls)->Unit(benchmark::kMillisecond);

void BM_UpdateThousandOfTenThousandCalls(benchmark::State& state) {
    EnsureApp();
    auto view = ShownView();
    CListRows& rows = view->Lists().Find(kActiveCallList)->Rows();
    for (int i = 0; i < kRows; ++i)
        AddCall(rows, i);
    QApplication::processEvents();
    int second = 0;
    for (auto _ : state) {
        ++second;
        const std::string duration = "00:00:" + std::to_string(second % 60);
        // Every tenth row: a spread like that of calls changing across the list.
        for (int i = 0; i < kUpdatedRows; ++i) {
            const int row = (i * (kRows / kUpdatedRows) + second) % kRows;
            const void* call = rows.GetObject(row).Key();
            const int found = rows.FindRow(call);
            rows.SetText(found, 3, duration);
            rows.SetIcon(found, second % 2 ? 0 : 3);
        }
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kUpdatedRows);
}
BENCHMARK(BM_UpdateThousandOfTenThousandCalls)->Unit(benchmark::kMillisecond);

} // namespace
