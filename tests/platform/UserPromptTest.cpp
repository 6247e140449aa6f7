#include "platform/UserPrompt.h"

#include "tests/kit/RecordingPrompter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the log hook's lines for one test.
class HookLines {
public:
    HookLines() {
        UserPrompt::SetLogHook([this](const std::string& line) { m_lines.push_back(line); });
    }
    ~HookLines() { UserPrompt::SetLogHook(nullptr); }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

TEST(UserPromptTest, UnattendedBoxesTakeTheAnswerOfClosingThem) {
    struct Case {
        PromptButtons buttons;
        std::optional<PromptAnswer> unattended;
        PromptAnswer expected;
    };
    const Case cases[] = {
        {PromptButtons::Ok, std::nullopt, PromptAnswer::Ok},
        {PromptButtons::OkCancel, std::nullopt, PromptAnswer::Cancel},
        {PromptButtons::YesNo, std::nullopt, PromptAnswer::No},
        {PromptButtons::YesNo, PromptAnswer::Yes, PromptAnswer::Yes},
    };
    HookLines hook; // no prompter installed: nothing can block
    for (const Case& c : cases) {
        PromptRequest request;
        request.text = "Do you wish to continue ?";
        request.caption = "Please Confirm";
        request.buttons = c.buttons;
        request.unattendedAnswer = c.unattended;
        EXPECT_EQ(UserPrompt::MessageBox(request), c.expected);
    }
    EXPECT_EQ(hook.Lines().size(), std::size(cases));
}

TEST(UserPromptTest, QuietModeNeverAsksAndLogsTheBox) {
    auto prompter = std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter installed(prompter);
    UserPrompt::SetQuiet(true);
    HookLines hook;
    PromptAnswer answer =
        UserPrompt::MessageBox("Unable to open file.\nCheck the path.", "Validation Error",
                               PromptButtons::YesNo, PromptIcon::Error);
    UserPrompt::SetQuiet(false);
    EXPECT_EQ(answer, PromptAnswer::No);
    EXPECT_TRUE(prompter->Requests().empty());
    EXPECT_EQ(hook.Lines(),
              std::vector<std::string>{"Message box \"Validation Error\" not shown (answered No): "
                                       "Unable to open file. Check the path."});
}

TEST(UserPromptTest, InstalledPrompterIsAskedAndItsAnswerReturned) {
    auto prompter = std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter installed(prompter);
    HookLines hook;
    prompter->Script({PromptAnswer::Yes});
    EXPECT_EQ(UserPrompt::MessageBox("Append?", "Append Trace", PromptButtons::YesNo,
                                     PromptIcon::Question),
              PromptAnswer::Yes);
    EXPECT_EQ(UserPrompt::MessageBox("Done", "Info"), PromptAnswer::Ok); // script used up
    auto requests = prompter->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].text, "Append?");
    EXPECT_EQ(requests[0].caption, "Append Trace");
    EXPECT_EQ(requests[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(requests[0].icon, PromptIcon::Question);
    EXPECT_TRUE(hook.Lines().empty());
}

} // namespace
