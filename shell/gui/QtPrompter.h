#pragma once

#include "platform/UserPrompt.h"

#include <QMessageBox>
#include <QPointer>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class QWidget;

// The message boxes of the program with a window. A box asked for on the user-interface thread
// is modal there. A box asked for by a worker thread is shown on the user-interface thread: a
// plain notice (OK only) does not hold the worker up; a question waits for its answer, until
// Close gives it the unattended answer, so that no worker waits on a window that is gone.
class CQtPrompter final : public Prompter, public std::enable_shared_from_this<CQtPrompter> {
public:
    CQtPrompter();
    ~CQtPrompter() override;

    PromptAnswer Ask(const PromptRequest& request) override;

    // The window that owns the boxes (null: none). User-interface thread only.
    void SetParent(QWidget* parent);
    // From now on nothing is shown: waiting and later questions take their unattended answer.
    void Close();
    // A termination signal came and nobody is left to answer: every box open on the
    // user-interface thread closes with its unattended answer, and nothing is shown from then
    // on (Close). User-interface thread only.
    void Dismiss();

private:
    struct Pending;

    PromptAnswer AskHere(const PromptRequest& request);
    PromptAnswer AskFromWorker(const PromptRequest& request);
    // Shows the oldest box a worker posted (user-interface thread, one call per post).
    void ShowPosted();

    QWidget* m_parent = nullptr; // user-interface thread only
    // The boxes that AskHere holds open with their questions, innermost last.
    // User-interface thread only.
    struct OpenBox {
        QPointer<QMessageBox> box;
        PromptRequest request;
    };
    std::vector<OpenBox> m_open;
    std::mutex m_lock;
    std::condition_variable m_answered;
    bool m_closed = false; // guarded by m_lock
    // The boxes workers asked for, handed to the user-interface thread under m_lock rather than
    // inside the queued call that wakes it, where only Qt's event queue orders them. A notice
    // has no pending answer.
    struct Posted {
        PromptRequest request;
        std::shared_ptr<Pending> pending;
    };
    std::deque<Posted> m_posted; // guarded by m_lock
};
