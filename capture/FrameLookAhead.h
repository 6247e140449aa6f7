#pragma once

#include <cstdint>
#include <memory>
#include <span>

class CQueued_Object;

// Work done on a frame before the IP thread takes it, on the thread that hands frames to the
// IP queue (the merge thread of the input queues, the loader of a native recording). The IP
// thread spends most of a call set-up parsing SIP text, which depends on nothing but the text:
// that thread has cores to spare and can parse ahead. The work it does rides with the frame as
// the frame's attachment, and the analyzer that would have done it takes it from there.
//
// The capture library does not know what the work is: the folder that does it registers its
// function at start-up (the SIP analyzer's installation does). The function must read no state
// that the IP thread changes and must not log (see LogHold); the IP thread does again whatever
// it does not find ready.
using FrameLookAheadFunction = void (*)(CQueued_Object& frame);
// The function's own first test, cheap enough for a loader to run on a frame's bytes before it
// builds the frame (the SIP look-ahead's: UDP, and a payload that begins as a start line does):
// false when the function surely finds nothing in the frame. A loader that runs it marks the
// frames it turns away (CQueued_Object::SetSkipsLookAheadWork), and they never reach the
// function; the look-ahead of the flow slot and the header facts is done on every frame all the
// same.
using FrameLookAheadTest = bool (*)(std::span<const uint8_t> frame);
void SetFrameLookAhead(FrameLookAheadFunction function, FrameLookAheadTest test = nullptr);
// The registered test on `frame`; true when there is none.
bool FrameMayNeedLookAheadWork(std::span<const uint8_t> frame);

// On unless turned off (the replay's --no-look-ahead, for comparing and measuring): off, every
// frame reaches the IP thread as it was captured.
void EnableFrameLookAhead(bool enabled);

// Notes on each frame where the flow list keeps its flow (CQueued_Object::GetFlowHint) and, for
// a plain frame, the facts of its headers (LookAheadIPFrame), and runs the registered function
// on it, if any; does nothing when it is off.
void LookAheadFrames(std::span<const std::unique_ptr<CQueued_Object>> frames);
void LookAheadFrame(CQueued_Object& frame);

// The frame the IP thread analyses now, for the analyzers that look for its attachment; null
// outside an analysis and on every other thread.
CQueued_Object* AnalyzedFrame();

// Makes `frame` the analysed frame of this thread while it lives.
class CAnalyzedFrameScope {
public:
    explicit CAnalyzedFrameScope(CQueued_Object& frame);
    ~CAnalyzedFrameScope();
    CAnalyzedFrameScope(const CAnalyzedFrameScope&) = delete;
    CAnalyzedFrameScope& operator=(const CAnalyzedFrameScope&) = delete;

private:
    CQueued_Object* m_previous;
};
