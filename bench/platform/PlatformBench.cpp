// What the analyzer pays per call for its timers and view messages.
#include "platform/Event.h"
#include "platform/MessageBus.h"
#include "platform/TimerQueue.h"

#include <benchmark/benchmark.h>

using namespace std::chrono_literals;

namespace {

// Every call arms a startup timer and deletes its timers when it ends.
void TimerCreateAndCancel(benchmark::State& state) {
    TimerQueue queue("Bench");
    for (auto _ : state) {
        TimerQueue::TimerId id = queue.CreateTimer(30s, 0ms, [] {});
        benchmark::DoNotOptimize(queue.CancelNoWait(id));
    }
}
BENCHMARK(TimerCreateAndCancel);

// Timer creation with many calls' timers armed at once.
void TimerCreateAmongMany(benchmark::State& state) {
    TimerQueue queue("Bench");
    for (int64_t i = 0; i < state.range(0); ++i)
        queue.CreateTimer(std::chrono::milliseconds(60000 + i), 1000ms, [] {});
    for (auto _ : state) {
        TimerQueue::TimerId id = queue.CreateTimer(45s, 0ms, [] {});
        queue.CancelNoWait(id);
    }
}
BENCHMARK(TimerCreateAmongMany)->Arg(1000)->Arg(100000);

class DiscardingSink : public ViewMessageSink {
public:
    void Deliver(ViewMessage message) override { benchmark::DoNotOptimize(message.id); }
};

struct Call {
    int state = 0;
};

void PostViewMessageToSink(benchmark::State& state) {
    ScopedViewMessageSink installed(std::make_shared<DiscardingSink>());
    auto call = std::make_shared<Call>();
    for (auto _ : state)
        MessageBus::PostViewMessage(1126, call);
}
BENCHMARK(PostViewMessageToSink);

void PostViewMessageWithoutSink(benchmark::State& state) {
    auto call = std::make_shared<Call>();
    for (auto _ : state)
        MessageBus::PostViewMessage(1126, call);
}
BENCHMARK(PostViewMessageWithoutSink);

void EventSetAndWait(benchmark::State& state) {
    Event event(Event::Mode::AutoReset);
    for (auto _ : state) {
        event.Set();
        benchmark::DoNotOptimize(event.Wait(0ms));
    }
}
BENCHMARK(EventSetAndWait);

} // namespace
