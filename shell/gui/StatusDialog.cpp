#include "shell/gui/StatusDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressDialog>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

// What the worker and the window share: the window (gone with its parent) and the cancel.
struct CStatusDlg::Shared {
    std::mutex lock;
    // Cleared on the user-interface thread when the window goes; read there without the lock.
    QProgressDialog* dialog = nullptr; // written under `lock`
    std::atomic<bool> cancelled{false};
    std::string title;  // user-interface thread only
    std::string detail; // user-interface thread only
    // The steps OnWindow queued, each with the event that wakes the window for it: the step
    // goes through `lock`, not inside the event, so that a race checker sees the two threads
    // ordered (Qt's own event queue is outside its sight). Only the event's address is compared.
    std::deque<std::pair<const QEvent*, std::function<void()>>> steps; // guarded by `lock`

    void ShowText() {
        if (!dialog)
            return;
        dialog->setLabelText(
            QString::fromStdString(detail.empty() ? title : title + "\n" + detail));
    }
};

namespace {

// Takes the window's wake events, made on the user-interface thread and living in the window.
class StepRunner final : public QObject {
public:
    StepRunner(QObject* window, std::weak_ptr<CStatusDlg::Shared> shared)
        : QObject(window), m_shared(std::move(shared)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto shared = m_shared.lock();
        if (!shared)
            return QObject::eventFilter(watched, event);
        std::function<void()> step;
        {
            // Qt hands a receiver its posted events in the order they were posted.
            std::lock_guard lock(shared->lock);
            const auto found =
                std::find_if(shared->steps.begin(), shared->steps.end(),
                             [&](const auto& entry) { return entry.first == event; });
            if (found == shared->steps.end())
                return QObject::eventFilter(watched, event);
            step = std::move(found->second);
            shared->steps.erase(shared->steps.begin(), found + 1);
        }
        step();
        return true;
    }

private:
    std::weak_ptr<CStatusDlg::Shared> m_shared;
};

} // namespace

// Runs `work` on the window's thread when the window is still there; a window that goes later
// drops the work with its other events.
template <class Work>
static void OnWindow(const std::shared_ptr<CStatusDlg::Shared>& shared, Work work) {
    std::lock_guard lock(shared->lock);
    if (!shared->dialog)
        return;
    auto* wake = new QEvent(QEvent::User);
    shared->steps.emplace_back(wake, std::move(work));
    QCoreApplication::postEvent(shared->dialog, wake);
}

CStatusDlg::CStatusDlg(QWidget* parent) : m_shared(std::make_shared<Shared>()) {
    auto* dialog = new QProgressDialog(parent);
    dialog->setObjectName("StatusDialog");
    dialog->setWindowTitle("Vantora");
    dialog->setCancelButtonText("Cancel");
    dialog->setRange(0, 100);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->setModal(false);
    // Not shown until a load starts (a progress dialog shows itself on its first value).
    dialog->reset();
    dialog->hide();
    std::weak_ptr<Shared> shared = m_shared;
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, [shared] {
        if (auto state = shared.lock())
            state->cancelled.store(true);
    });
    QObject::connect(dialog, &QObject::destroyed, [shared] {
        if (auto state = shared.lock()) {
            // The steps not yet run go with the window; they hold the shared state, which
            // would otherwise hold itself through them. They go after the lock.
            std::deque<std::pair<const QEvent*, std::function<void()>>> dropped;
            std::lock_guard lock(state->lock);
            state->dialog = nullptr;
            dropped.swap(state->steps);
        }
    });
    dialog->installEventFilter(new StepRunner(dialog, shared));
    m_shared->dialog = dialog;
}

CStatusDlg::~CStatusDlg() {
    // The window goes, and the steps not yet run with it (after the lock).
    std::deque<std::pair<const QEvent*, std::function<void()>>> dropped;
    std::lock_guard lock(m_shared->lock);
    dropped.swap(m_shared->steps);
    if (m_shared->dialog)
        m_shared->dialog->deleteLater();
}

QProgressDialog* CStatusDlg::GetDialog() const {
    return m_shared->dialog;
}

void CStatusDlg::SetTitleText(const std::string& text) {
    OnWindow(m_shared, [shared = m_shared, text] {
        shared->title = text;
        shared->ShowText();
    });
}

void CStatusDlg::SetDetailText(const std::string& text) {
    OnWindow(m_shared, [shared = m_shared, text] {
        shared->detail = text;
        shared->ShowText();
    });
}

bool CStatusDlg::SetProgress(int percent) {
    const int value = std::clamp(percent, 0, 100);
    OnWindow(m_shared, [shared = m_shared, value] {
        QProgressDialog* dialog = shared->dialog;
        if (!dialog)
            return;
        dialog->setValue(value);
        if (!dialog->isVisible())
            dialog->show();
    });
    return m_shared->cancelled.load();
}

void CStatusDlg::HideProgress() {
    // The load is over: its Cancel is spent, the next load starts afresh.
    m_shared->cancelled.store(false);
    OnWindow(m_shared, [shared = m_shared] {
        if (shared->dialog)
            shared->dialog->hide();
    });
}
