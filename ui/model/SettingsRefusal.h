#pragma once

#include "platform/UserPrompt.h"

#include <string>

// A message of a settings page or dialog: the control it is about (the focus goes there), the
// box's caption and text, and its icon. A refusal keeps the page or dialog open.
struct SettingsRefusal {
    int field = 0;
    std::string caption;
    std::string text;
    PromptIcon icon = PromptIcon::Error;

    bool operator==(const SettingsRefusal&) const = default;
};
