#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

enum class PromptButtons { Ok, OkCancel, YesNo };
enum class PromptIcon { None, Error, Warning, Information, Question };
enum class PromptAnswer { Ok, Cancel, Yes, No };

// One message box: what it says, its caption, its buttons and icon, and the answer it takes
// when nobody can be asked.
struct PromptRequest {
    std::string text;
    std::string caption;
    PromptButtons buttons = PromptButtons::Ok;
    PromptIcon icon = PromptIcon::None;
    // Unset: the answer of closing the box without choosing (OK, Cancel or No).
    std::optional<PromptAnswer> unattendedAnswer;
};

// Shows a message box and returns the user's answer (the GUI's dialog; a scripted double in
// tests). Called on the thread that asks; it may block until the user answers.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual PromptAnswer Ask(const PromptRequest& request) = 0;
};

// The system's message boxes. In quiet mode, or while no prompter is installed, a box never
// blocks: its text goes to the log hook and the unattended answer comes back at once.
class UserPrompt {
public:
    static PromptAnswer MessageBox(const PromptRequest& request);
    static PromptAnswer MessageBox(const std::string& text, const std::string& caption,
                                   PromptButtons buttons = PromptButtons::Ok,
                                   PromptIcon icon = PromptIcon::None);

    // Installs the prompter (null removes it) and returns the one it replaces.
    static std::shared_ptr<Prompter> SetPrompter(std::shared_ptr<Prompter> prompter);

    static void SetQuiet(bool quiet);
    static bool IsQuiet();

    // Receives one line for every box that was answered without being shown. The core installs
    // one that writes to the log (the platform layer cannot reach the log itself).
    using LogHook = std::function<void(const std::string& line)>;
    static void SetLogHook(LogHook hook);

    // The answer a box takes when nobody is asked.
    static PromptAnswer UnattendedAnswer(const PromptRequest& request);
    // The line handed to the log hook for a box that was not shown.
    static std::string UnshownLine(const PromptRequest& request, PromptAnswer answer);
};

const char* PromptAnswerName(PromptAnswer answer);
