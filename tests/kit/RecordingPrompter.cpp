#include "tests/kit/RecordingPrompter.h"

namespace testkit {

PromptAnswer RecordingPrompter::Ask(const PromptRequest& request) {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
    if (m_script.empty())
        return UserPrompt::UnattendedAnswer(request);
    PromptAnswer answer = m_script.front();
    m_script.pop_front();
    return answer;
}

void RecordingPrompter::Script(std::vector<PromptAnswer> answers) {
    std::lock_guard lock(m_mutex);
    m_script.assign(answers.begin(), answers.end());
}

std::vector<PromptRequest> RecordingPrompter::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

ScopedPrompter::ScopedPrompter(std::shared_ptr<Prompter> prompter)
    : m_previous(UserPrompt::SetPrompter(std::move(prompter))), m_wasQuiet(UserPrompt::IsQuiet()) {
    UserPrompt::SetQuiet(false);
}

ScopedPrompter::~ScopedPrompter() {
    UserPrompt::SetQuiet(m_wasQuiet);
    UserPrompt::SetPrompter(std::move(m_previous));
}

} // namespace testkit
