#include "shell/gui/QtPrompter.h"

#include "core/Log.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <optional>
#include <utility>

namespace {

QMessageBox::Icon BoxIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

// The box's buttons and the answers they stand for, both ways.
constexpr std::pair<QMessageBox::StandardButton, PromptAnswer> kAnswerButtons[] = {
    {QMessageBox::Ok, PromptAnswer::Ok},
    {QMessageBox::Cancel, PromptAnswer::Cancel},
    {QMessageBox::Yes, PromptAnswer::Yes},
    {QMessageBox::No, PromptAnswer::No},
};

PromptAnswer AnswerOf(int button, const PromptRequest& request) {
    for (const auto& [standard, answer] : kAnswerButtons) {
        if (button == standard)
            return answer;
    }
    // Closed without choosing.
    return UserPrompt::UnattendedAnswer(PromptRequest{{}, {}, request.buttons, request.icon, {}});
}

int ButtonOf(PromptAnswer answer) {
    for (const auto& [standard, its] : kAnswerButtons) {
        if (its == answer)
            return standard;
    }
    return QMessageBox::NoButton;
}

bool OnUserInterfaceThread() {
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

QMessageBox* MakeBox(QWidget* parent, const PromptRequest& request) {
    auto* box =
        new QMessageBox(BoxIcon(request.icon), QString::fromStdString(request.caption),
                        QString::fromStdString(request.text), BoxButtons(request.buttons), parent);
    box->setObjectName("PromptBox");
    return box;
}

} // namespace

struct CQtPrompter::Pending {
    std::optional<PromptAnswer> answer; // guarded by the prompter's lock
};

CQtPrompter::CQtPrompter() = default;

CQtPrompter::~CQtPrompter() {
    Close();
}

void CQtPrompter::SetParent(QWidget* parent) {
    m_parent = parent;
}

void CQtPrompter::Close() {
    {
        std::lock_guard lock(m_lock);
        m_closed = true;
    }
    m_answered.notify_all();
}

PromptAnswer CQtPrompter::Ask(const PromptRequest& request) {
    {
        std::lock_guard lock(m_lock);
        if (m_closed || QCoreApplication::instance() == nullptr)
            return UserPrompt::UnattendedAnswer(request);
    }
    return OnUserInterfaceThread() ? AskHere(request) : AskFromWorker(request);
}

PromptAnswer CQtPrompter::AskHere(const PromptRequest& request) {
    QMessageBox* box = MakeBox(m_parent, request);
    m_open.push_back({box, request});
    const int button = box->exec();
    std::erase_if(m_open, [box](const OpenBox& open) { return open.box == box; });
    delete box;
    return AnswerOf(button, request);
}

void CQtPrompter::Dismiss() {
    Close();
    // Each box gives the answer it would give nobody, the innermost first: each returns to the
    // one it was asked from.
    const std::vector<OpenBox> open = m_open;
    for (auto at = open.rbegin(); at != open.rend(); ++at) {
        if (!at->box)
            continue;
        const PromptAnswer answer = UserPrompt::UnattendedAnswer(at->request);
        LogInfo("Message box \"%s\" closed by a termination signal (answered %s)",
                at->request.caption.c_str(), PromptAnswerName(answer));
        at->box->done(ButtonOf(answer));
    }
}

PromptAnswer CQtPrompter::AskFromWorker(const PromptRequest& request) {
    QCoreApplication* application = QCoreApplication::instance();
    std::weak_ptr<CQtPrompter> self = weak_from_this();
    // A notice is shown without a local loop: the worker goes on at once.
    const bool notice = request.buttons == PromptButtons::Ok;
    auto pending = notice ? nullptr : std::make_shared<Pending>();
    {
        std::lock_guard lock(m_lock);
        m_posted.push_back({request, pending});
    }
    QMetaObject::invokeMethod(application, [self] {
        if (auto prompter = self.lock())
            prompter->ShowPosted();
    });
    if (notice)
        return PromptAnswer::Ok;
    std::unique_lock lock(m_lock);
    m_answered.wait(lock, [this, &pending] { return pending->answer.has_value() || m_closed; });
    return pending->answer.value_or(UserPrompt::UnattendedAnswer(request));
}

void CQtPrompter::ShowPosted() {
    Posted posted;
    {
        std::lock_guard lock(m_lock);
        if (m_posted.empty())
            return;
        posted = std::move(m_posted.front());
        m_posted.pop_front();
    }
    if (!posted.pending) {
        QMessageBox* box = MakeBox(m_parent, posted.request);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
        return;
    }
    const PromptAnswer answer = AskHere(posted.request);
    {
        std::lock_guard lock(m_lock);
        posted.pending->answer = answer;
    }
    m_answered.notify_all();
}
