#pragma once

#include <memory>
#include <string_view>

class CSipMessage;

// Turns the text of one SIP message into a message of the class of the method named in its
// CSeq line. How much is read depends on the level:
//   1 or less  nothing (the message stays empty)
//   2          the start line only
//   3          every line into a line object; the lines the message reads are validated
//   4          as 3, every header line validated as added (failures dropped), then the
//              mandatory-line check decides the result
//   5 and more as 3, then the mandatory-line check decides the result
// Every caller that follows traffic uses level 3. The parser keeps no state between calls.
class CSipMessageParser {
public:
    static constexpr int kDefaultLevel = 3;

    // Null only when the text names no known method in its CSeq line. Parse, then Report.
    std::unique_ptr<CSipMessage> ParseBuffer(std::string_view text, int level);

    // The message alone: the same message as ParseBuffer's, without its report. What the
    // parse itself logs (a broken party line) is still logged.
    static std::unique_ptr<CSipMessage> Parse(std::string_view text, int level);
    // The error lines that ParseBuffer writes about a message that Parse made of `text` and
    // found invalid (under the budget of such lines); nothing for a valid or null message.
    static void Report(CSipMessage* message, std::string_view text);

    // The method id of the first "CSeq:" line's method (written as the method's name, in upper
    // case); 0 when there is none.
    static int ClassifyMethod(std::string_view text);
};
