#include "sip/SipText.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// The line break search gives what the standard search for the first CR or LF gives, wherever
// the break stands: before, at and past the search's 256-byte windows, CR before or after LF.
TEST(SipText, FindLineBreakFindsTheFirstCrOrLf) {
    const std::string wide(300, 'x');
    const std::string cases[] = {
        "",
        "no break",
        "\r\n",
        "\n\r",
        "line\r\nnext",
        "line\nnext\r\n",
        "line\rnext\n",
        "bare\rcr\rs\ronly",
        std::string(255, 'x') + "\r\n",
        std::string(256, 'x') + "\n",
        std::string(255, 'x') + "\n" + "\r",
        wide + "\r" + wide + "\n",
        wide + wide + "\n",
        wide + "x\n\r" + wide,
        std::string(1000, 'x'),
        std::string("nul\0in line\r\n", 14),
    };
    for (const std::string& text : cases) {
        const std::string_view view = text;
        EXPECT_EQ(siptext::FindLineBreak(view), view.find_first_of("\r\n")) << text.size();
    }
}

} // namespace
