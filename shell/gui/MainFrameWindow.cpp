#include "shell/gui/MainFrameWindow.h"

#include "capture/Loaders.h"
#include "core/Log.h"
#include "core/ViewMessages.h"
#include "shell/StationMessages.h"
#include "shell/VantoraDoc.h"
#include "shell/gui/MainFrame.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>

CMainFrameWindow::CMainFrameWindow(bool quiet) : m_quiet(quiet) {}

CMainFrameWindow::~CMainFrameWindow() {
    CMainFrame* frame = nullptr;
    {
        std::lock_guard lock(m_lock);
        frame = m_frame;
        m_frame = nullptr;
    }
    // Messages already queued to the frame go with it.
    delete frame;
}

bool CMainFrameWindow::Create(CVantoraDoc& document) {
    auto* frame = new CMainFrame(document, m_quiet);
    frame->SetClosedCallback([this] { OnFrameClosed(); });
    QPointer<CMainFrame> owner = frame;
    document.SetStatusDialogFactory([owner]() -> std::unique_ptr<CLoadProgress> {
        return owner ? owner->MakeStatusDialog() : nullptr;
    });
    {
        std::lock_guard lock(m_lock);
        m_frame = frame;
    }
    if (m_closeRequested.load())
        RequestClose();
    return true;
}

CMainFrame* CMainFrameWindow::GetFrame() const {
    std::lock_guard lock(m_lock);
    return m_frame;
}

void CMainFrameWindow::ShowSettingsSummary() {
    // Opened, not waited for: start-up goes on to its last steps and the event loop.
    CMainFrame* frame = GetFrame();
    if (frame == nullptr)
        return;
    LogDebug("MainFrame: Current Settings shown at start-up");
    frame->ShowSettingsSummary(false);
}

void CMainFrameWindow::Show(bool minimised) {
    CMainFrame* frame = GetFrame();
    if (frame == nullptr)
        return;
    frame->UpdateCommandStates();
    if (minimised)
        frame->showMinimized();
    else
        frame->showMaximized();
}

void CMainFrameWindow::RunUntilClosed() {
    if (GetFrame() == nullptr || m_closed)
        return;
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
}

void CMainFrameWindow::OnFrameClosed() {
    m_closed = true;
    if (m_loop)
        m_loop->quit();
}

void CMainFrameWindow::RequestClose() {
    m_closeRequested.store(true);
    std::lock_guard lock(m_lock);
    if (m_frame)
        QMetaObject::invokeMethod(
            m_frame, [frame = m_frame] { frame->close(); }, Qt::QueuedConnection);
}

void CMainFrameWindow::Deliver(ViewMessage message) {
    if (message.target == MessageTarget::MainView &&
        TakeNewAlertAlarm(message, m_viewListsAlerts.load()))
        return;
    std::lock_guard lock(m_lock);
    if (m_frame == nullptr)
        return;
    // Queued to the frame itself: should the frame go before the event is handled, the
    // message goes with it.
    m_frame->PostMessage(std::move(message));
}
