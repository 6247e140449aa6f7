// What the packet path pays for a filtered log call and for a time stamp's text.
#include "core/Clock_Time.h"
#include "core/Log.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

static void FilteredTraceCall(benchmark::State& state) {
    std::string name =
        "/tmp/vantora-bench-" + std::to_string(::getpid()) + ".log"; // one per process
    if (state.thread_index() == 0)
        OpenLogFile(name, true, LOG_WARNING);
    for (auto _ : state)
        LogTrace("packet %d from %s", 42, "10.0.0.1");
    if (state.thread_index() == 0) {
        CloseLogFile();
        std::remove(name.c_str());
    }
}
BENCHMARK(FilteredTraceCall)->Threads(1)->Threads(4);

static void WrittenLine(benchmark::State& state) {
    std::string name = "/tmp/vantora-bench-w-" + std::to_string(::getpid()) + ".log";
    OpenLogFile(name, true, LOG_TRACE);
    SetLogConstraint(LOG_ROLL_NONE, 0);
    for (auto _ : state)
        LogInfo("packet %d from %s", 42, "10.0.0.1");
    CloseLogFile();
    std::remove(name.c_str());
}
BENCHMARK(WrittenLine);

static void TimeOfDayText(benchmark::State& state) {
    CClock_Time time;
    time = 1000000000250001LL;
    char text[32];
    for (auto _ : state) {
        time.FormatTimeOfDay(text, sizeof text);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(TimeOfDayText);
