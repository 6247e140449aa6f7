#include "capture/FrameLookAhead.h"

#include "core/Queued_Object.h"

#include <atomic>

namespace {

std::atomic<FrameLookAheadFunction> g_lookAhead{nullptr};
std::atomic<bool> g_enabled{true};
thread_local CQueued_Object* t_analyzedFrame = nullptr;

FrameLookAheadFunction ActiveLookAhead() {
    if (!g_enabled.load(std::memory_order_relaxed))
        return nullptr;
    return g_lookAhead.load(std::memory_order_acquire);
}

} // namespace

void SetFrameLookAhead(FrameLookAheadFunction function) {
    g_lookAhead.store(function, std::memory_order_release);
}

void EnableFrameLookAhead(bool enabled) {
    g_enabled.store(enabled, std::memory_order_relaxed);
}

bool IsFrameLookAheadEnabled() {
    return g_enabled.load(std::memory_order_relaxed);
}

void LookAheadFrames(std::span<const std::unique_ptr<CQueued_Object>> frames) {
    const FrameLookAheadFunction function = ActiveLookAhead();
    if (function == nullptr)
        return;
    for (const std::unique_ptr<CQueued_Object>& frame : frames) {
        if (frame)
            function(*frame);
    }
}

void LookAheadFrame(CQueued_Object& frame) {
    if (const FrameLookAheadFunction function = ActiveLookAhead())
        function(frame);
}

CQueued_Object* AnalyzedFrame() {
    return t_analyzedFrame;
}

CAnalyzedFrameScope::CAnalyzedFrameScope(CQueued_Object& frame) : m_previous(t_analyzedFrame) {
    t_analyzedFrame = &frame;
}

CAnalyzedFrameScope::~CAnalyzedFrameScope() {
    t_analyzedFrame = m_previous;
}
