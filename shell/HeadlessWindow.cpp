#include "shell/HeadlessWindow.h"

#include "shell/FrameMessages.h"
#include "shell/StationMessages.h"
#include "shell/VantoraDoc.h"

#include <chrono>

namespace {

// The flow-control tick of a run; the main view's one-second timer gives it in the GUI.
constexpr auto kTick = std::chrono::seconds(1);

} // namespace

bool CHeadlessWindow::Create(CVantoraDoc& document) {
    m_document = &document;
    return true;
}

void CHeadlessWindow::Deliver(ViewMessage message) {
    if (m_listener)
        m_listener->Deliver(message);
    if (message.target == MessageTarget::MainView && TakeNewAlertAlarm(message, false))
        return;
    {
        std::lock_guard lock(m_lock);
        m_messages.push_back(std::move(message));
    }
    m_wake.notify_one();
}

void CHeadlessWindow::RequestClose() {
    {
        std::lock_guard lock(m_lock);
        m_closeRequested = true;
    }
    m_wake.notify_one();
}

size_t CHeadlessWindow::GetPendingCount() const {
    std::lock_guard lock(m_lock);
    return m_messages.size();
}

void CHeadlessWindow::RunUntilClosed() {
    auto nextTick = std::chrono::steady_clock::now() + kTick;
    std::unique_lock lock(m_lock);
    while (!m_closeRequested) {
        if (m_messages.empty())
            m_wake.wait_until(lock, nextTick,
                              [this] { return m_closeRequested || !m_messages.empty(); });
        if (!m_messages.empty()) {
            ViewMessage message = std::move(m_messages.front());
            m_messages.pop_front();
            lock.unlock();
            Handle(message);
            lock.lock();
        }
        if (std::chrono::steady_clock::now() >= nextTick) {
            nextTick = std::chrono::steady_clock::now() + kTick;
            lock.unlock();
            if (m_document && m_document->IsRunning())
                m_document->CheckInputQueue();
            if (m_document)
                m_document->UpdatePeerCalls();
            lock.lock();
        }
    }
}

void CHeadlessWindow::Handle(const ViewMessage& message) {
    if (message.target == MessageTarget::MainFrame) {
        if (HandleFrameMessage(m_document, message) == FrameAction::Close)
            RequestClose();
        return;
    }
    HandleStationMessage(m_document, message);
}
