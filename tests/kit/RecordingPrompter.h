#pragma once

#include "platform/UserPrompt.h"

#include <deque>
#include <mutex>
#include <vector>

namespace testkit {

// A prompter that answers from a script and keeps every box it was asked to show. With the
// script used up it gives each box's unattended answer. Install it with
// UserPrompt::SetPrompter, or with ScopedPrompter below.
class RecordingPrompter : public Prompter {
public:
    PromptAnswer Ask(const PromptRequest& request) override;

    // Answers for the next boxes, in order.
    void Script(std::vector<PromptAnswer> answers);
    std::vector<PromptRequest> Requests() const;

private:
    mutable std::mutex m_mutex;
    std::deque<PromptAnswer> m_script;     // guarded by m_mutex
    std::vector<PromptRequest> m_requests; // guarded by m_mutex
};

// Installs a prompter for the life of the object (and leaves quiet mode off meanwhile), then
// puts back what was there.
class ScopedPrompter {
public:
    explicit ScopedPrompter(std::shared_ptr<Prompter> prompter);
    ~ScopedPrompter();
    ScopedPrompter(const ScopedPrompter&) = delete;
    ScopedPrompter& operator=(const ScopedPrompter&) = delete;

private:
    std::shared_ptr<Prompter> m_previous;
    bool m_wasQuiet;
};

} // namespace testkit
