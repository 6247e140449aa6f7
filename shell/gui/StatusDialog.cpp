#include "shell/gui/StatusDialog.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressDialog>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

// What the worker and the window share: the window (gone with its parent) and the cancel.
struct CStatusDlg::Shared {
    std::mutex lock;
    // Cleared on the user-interface thread when the window goes; read there without the lock.
    QProgressDialog* dialog = nullptr; // written under `lock`
    std::atomic<bool> cancelled{false};
    std::string title;  // user-interface thread only
    std::string detail; // user-interface thread only

    void ShowText() {
        if (!dialog)
            return;
        dialog->setLabelText(
            QString::fromStdString(detail.empty() ? title : title + "\n" + detail));
    }
};

namespace {} // namespace

// Runs `work` on the window's thread when the window is still there; a window that goes later
// drops the work with its other events.
template <class Work>
static void OnWindow(const std::shared_ptr<CStatusDlg::Shared>& shared, Work work) {
    std::lock_guard lock(shared->lock);
    if (shared->dialog)
        QMetaObject::invokeMethod(shared->dialog, std::move(work), Qt::QueuedConnection);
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
            std::lock_guard lock(state->lock);
            state->dialog = nullptr;
        }
    });
    m_shared->dialog = dialog;
}

CStatusDlg::~CStatusDlg() {
    std::lock_guard lock(m_shared->lock);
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
