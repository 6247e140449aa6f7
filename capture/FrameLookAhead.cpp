#include "capture/FrameLookAhead.h"

#include "capture/IPLayer.h"
#include "core/Queued_Object.h"

#include <atomic>

namespace {

std::atomic<FrameLookAheadFunction> g_lookAhead{nullptr};
std::atomic<FrameLookAheadTest> g_lookAheadTest{nullptr};
std::atomic<bool> g_enabled{true};
thread_local CQueued_Object* t_analyzedFrame = nullptr;

FrameLookAheadFunction ActiveLookAhead() {
    return g_lookAhead.load(std::memory_order_acquire);
}

// The IP thread fetches the slot of the next frame's flow while it analyses a frame, and takes
// a plain frame's datagram on from its headers' facts: this thread reads the headers for both,
// so that the IP thread need not read them at all.
void NoteFlowHint(CQueued_Object& frame) {
    LookAheadIPFrame(frame);
}

} // namespace

void SetFrameLookAhead(FrameLookAheadFunction function, FrameLookAheadTest test) {
    g_lookAheadTest.store(test, std::memory_order_release);
    g_lookAhead.store(function, std::memory_order_release);
}

bool FrameMayNeedLookAheadWork(std::span<const uint8_t> frame) {
    const FrameLookAheadTest test = g_lookAheadTest.load(std::memory_order_acquire);
    return test == nullptr || test(frame);
}

void EnableFrameLookAhead(bool enabled) {
    g_enabled.store(enabled, std::memory_order_relaxed);
}

void LookAheadFrames(std::span<const std::unique_ptr<CQueued_Object>> frames) {
    if (!g_enabled.load(std::memory_order_relaxed))
        return;
    const FrameLookAheadFunction function = ActiveLookAhead();
    for (const std::unique_ptr<CQueued_Object>& frame : frames) {
        if (!frame)
            continue;
        NoteFlowHint(*frame);
        if (function != nullptr && !frame->SkipsLookAheadWork())
            function(*frame);
    }
}

void LookAheadFrame(CQueued_Object& frame) {
    if (!g_enabled.load(std::memory_order_relaxed))
        return;
    NoteFlowHint(frame);
    if (const FrameLookAheadFunction function = ActiveLookAhead();
        function != nullptr && !frame.SkipsLookAheadWork())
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
