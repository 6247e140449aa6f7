#pragma once

#include "shell/AppWindow.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

// The window of a probe without a display: it takes the analyzer's messages like the station
// view and the main frame would, on the thread that runs RunUntilClosed, and ticks the input
// flow control once a second while a run is active, the local peer's call figure always.
// Alerts and alarms go to the trap queue at once, on the posting thread, so that a close never
// leaves them behind in this queue.
class CHeadlessWindow : public CAppWindow {
public:
    bool Create(CVantoraDoc& document) override;
    void Show(bool /*minimised*/) override {}
    void RunUntilClosed() override;
    void RequestClose() override;
    void Deliver(ViewMessage message) override;

    // Messages waiting to be handled.
    size_t GetPendingCount() const;
    // Also hands every message, as it arrives and on the posting thread, to `listener` (the
    // lists of a quiet import). Set before the window is made.
    void SetListener(std::shared_ptr<ViewMessageSink> listener) {
        m_listener = std::move(listener);
    }

private:
    void Handle(const ViewMessage& message);

    CVantoraDoc* m_document = nullptr;
    std::shared_ptr<ViewMessageSink> m_listener;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<ViewMessage> m_messages; // guarded by m_lock
    bool m_closeRequested = false;      // guarded by m_lock
};
