#include "platform/MessageBus.h"

#include <mutex>

namespace {

// Both are leaked on purpose: a thread may still post while the process's statics go away.
std::mutex& SinkMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Guarded by SinkMutex(). A poster takes its own reference, so a sink replaced while it
// delivers lives until that delivery is over.
std::shared_ptr<ViewMessageSink>& Sink() {
    static auto* sink = new std::shared_ptr<ViewMessageSink>;
    return *sink;
}

std::shared_ptr<ViewMessageSink> CurrentSink() {
    std::lock_guard lock(SinkMutex());
    return Sink();
}

} // namespace

bool MessageBus::PostViewMessage(unsigned id, std::int64_t wParam) {
    return Post(ViewMessage{MessageTarget::MainView, id, wParam, nullptr, nullptr});
}

bool MessageBus::PostFrameMessage(unsigned id, std::int64_t wParam) {
    return Post(ViewMessage{MessageTarget::MainFrame, id, wParam, nullptr, nullptr});
}

bool MessageBus::Post(ViewMessage message) {
    auto sink = CurrentSink();
    if (!sink)
        return false;
    sink->Deliver(std::move(message));
    return true;
}

std::shared_ptr<ViewMessageSink> MessageBus::SetSink(std::shared_ptr<ViewMessageSink> sink) {
    std::lock_guard lock(SinkMutex());
    Sink().swap(sink);
    return sink;
}

bool MessageBus::HasSink() {
    return CurrentSink() != nullptr;
}
