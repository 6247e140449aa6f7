#pragma once

#include "core/ViewMessages.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

struct ThreadControl;
class CAPOList;
class CIPQueue;

// Exit codes of IPThread besides 0 (an orderly stop).
inline constexpr int kIPThreadNoControl = 1000;
inline constexpr int kIPThreadStartupFailed = 1001;
inline constexpr int kIPThreadDrained = 99;

// Capture times (microseconds) of the first and the latest frame the IP thread took; 0 until
// the first frame. They outlive the thread; the analyzer start clears them for a new session.
extern std::atomic<int64_t> g_FirstPacketTime;
extern std::atomic<int64_t> g_LastPacketTime;
// The latest of them in whole seconds, 0 before the first frame: "now" for what a replay or an
// import follows, whose times are the capture's and never the machine's clock.
int64_t LastCaptureSeconds();

// How long one wait for a frame lasts before the thread tests its stop event again.
inline constexpr std::chrono::milliseconds kIPThreadPollInterval{100};
// The most frames the thread takes from its queue at once: one hand-off per batch instead of
// per frame, small enough that a stop waits for little more than one frame would.
inline constexpr size_t kIPThreadBatch = 64;

// The IP thread: the single reader of the IP queue. Runs every frame through the IPv4 layer and
// the layers above it (all synchronously, on this thread), keeps the session's packet times and
// paces the view's refresh during replay. Sets the control record's start event once running
// and returns when its stop event is set (0); see the exit codes above for the other ends.
int IPThread(ThreadControl* control, CIPQueue& queue, CAPOList& flows);
// The same on the process's IP queue and flow list.
int IPThread(ThreadControl* control);
