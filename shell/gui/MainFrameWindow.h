#pragma once

#include "shell/AppWindow.h"

#include <atomic>
#include <mutex>

class CMainFrame;
class QEventLoop;

// The program's window with a display: the main frame as start-up and the close see it. It is
// the message bus's sink: each message is handed to the user-interface thread's event loop, and
// a message that arrives once the frame is gone is dropped. New alerts and alarms go to the trap
// queue at once, on the posting thread, as the headless window sends them.
class CMainFrameWindow final : public CAppWindow {
public:
    explicit CMainFrameWindow(bool quiet);
    // User-interface thread: the frame goes with it.
    ~CMainFrameWindow() override;

    bool Create(CVantoraDoc& document) override;
    void Show(bool minimised) override;
    void RunUntilClosed() override;
    void RequestClose() override;
    void Deliver(ViewMessage message) override;
    void ShowSettingsSummary() override;

    // User-interface thread; null before Create.
    CMainFrame* GetFrame() const;
    // Set once a main view lists the alerts and alarms: it queues their traps itself, so the
    // window leaves them alone (each record goes out once).
    void SetViewListsAlerts(bool lists) { m_viewListsAlerts.store(lists); }
    bool IsClosed() const { return m_closed; }

private:
    void OnFrameClosed();

    const bool m_quiet;
    mutable std::mutex m_lock;
    CMainFrame* m_frame = nullptr; // written under m_lock on the user-interface thread
    std::atomic<bool> m_closeRequested{false};
    std::atomic<bool> m_viewListsAlerts{false};
    bool m_closed = false;        // user-interface thread
    QEventLoop* m_loop = nullptr; // user-interface thread
};
