#include "platform/UserPrompt.h"

#include "platform/TextEscaping.h"

#include <atomic>
#include <mutex>

namespace {

struct PromptState {
    std::mutex mutex;
    std::shared_ptr<Prompter> prompter;           // guarded by mutex
    std::shared_ptr<UserPrompt::LogHook> logHook; // guarded by mutex
    std::atomic<bool> quiet{false};
};

// Leaked on purpose: a late thread may still ask while the process's statics go away.
PromptState& State() {
    static auto* state = new PromptState;
    return *state;
}

} // namespace

const char* PromptAnswerName(PromptAnswer answer) {
    switch (answer) {
    case PromptAnswer::Ok:
        return "OK";
    case PromptAnswer::Cancel:
        return "Cancel";
    case PromptAnswer::Yes:
        return "Yes";
    case PromptAnswer::No:
        return "No";
    }
    return "?";
}

PromptAnswer UserPrompt::UnattendedAnswer(const PromptRequest& request) {
    if (request.unattendedAnswer)
        return *request.unattendedAnswer;
    switch (request.buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::OkCancel:
        return PromptAnswer::Cancel;
    case PromptButtons::YesNo:
        return PromptAnswer::No;
    }
    return PromptAnswer::Ok;
}

std::string UserPrompt::UnshownLine(const PromptRequest& request, PromptAnswer answer) {
    return "Message box \"" + EscapeLogText(request.caption) + "\" not shown (answered " +
           PromptAnswerName(answer) + "): " + EscapeLogText(request.text);
}

PromptAnswer UserPrompt::MessageBox(const PromptRequest& request) {
    PromptState& state = State();
    std::shared_ptr<Prompter> prompter;
    std::shared_ptr<LogHook> hook;
    {
        std::lock_guard lock(state.mutex);
        if (!state.quiet)
            prompter = state.prompter;
        hook = state.logHook;
    }
    if (prompter)
        return prompter->Ask(request);
    PromptAnswer answer = UnattendedAnswer(request);
    if (hook && *hook)
        (*hook)(UnshownLine(request, answer));
    return answer;
}

PromptAnswer UserPrompt::MessageBox(const std::string& text, const std::string& caption,
                                    PromptButtons buttons, PromptIcon icon) {
    PromptRequest request;
    request.text = text;
    request.caption = caption;
    request.buttons = buttons;
    request.icon = icon;
    return MessageBox(request);
}

std::shared_ptr<Prompter> UserPrompt::SetPrompter(std::shared_ptr<Prompter> prompter) {
    PromptState& state = State();
    std::lock_guard lock(state.mutex);
    state.prompter.swap(prompter);
    return prompter;
}

void UserPrompt::SetQuiet(bool quiet) {
    PromptState& state = State();
    std::lock_guard lock(state.mutex);
    state.quiet = quiet;
}

bool UserPrompt::IsQuiet() {
    return State().quiet;
}

void UserPrompt::SetLogHook(LogHook hook) {
    PromptState& state = State();
    auto shared = hook ? std::make_shared<LogHook>(std::move(hook)) : nullptr;
    std::lock_guard lock(state.mutex);
    state.logHook = std::move(shared);
}
