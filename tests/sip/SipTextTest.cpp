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

// The same at every place of every short text, whatever bytes stand around the break (the
// search reads sixteen bytes at a time, then the rest one by one).
TEST(SipText, FindLineBreakAtEveryPlaceOfShortTexts) {
    for (const char filler : {'x', '\x8d', '\x8a', '\0'}) {
        for (std::size_t size = 0; size <= 50; ++size) {
            const std::string plain(size, filler);
            EXPECT_EQ(siptext::FindLineBreak(plain), std::string_view::npos) << size;
            for (std::size_t at = 0; at < size; ++at) {
                for (const char brk : {'\r', '\n'}) {
                    std::string text = plain;
                    text[at] = brk;
                    if (at + 3 < size)
                        text[at + 3] = brk == '\r' ? '\n' : '\r';
                    const std::string_view view = text;
                    EXPECT_EQ(siptext::FindLineBreak(view), view.find_first_of("\r\n"))
                        << size << " " << at;
                    // A view that starts inside a larger text.
                    EXPECT_EQ(siptext::FindLineBreak(view.substr(1)),
                              view.substr(1).find_first_of("\r\n"))
                        << size << " " << at;
                }
            }
        }
    }
}

// White space is the blank and the five control codes from tab to CR, and no other byte; the
// trims and the case-blind comparison agree with their plain definitions on every byte.
TEST(SipText, WhiteSpaceTrimsAndCaseBlindComparisonCoverEveryByte) {
    constexpr std::string_view kWhite(" \t\n\v\f\r");
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        const bool white = kWhite.find(c) != std::string_view::npos;
        EXPECT_EQ(siptext::IsWhiteSpace(c), white) << code;
        const std::string padded = std::string(1, c) + "x" + std::string(1, c);
        EXPECT_EQ(siptext::Trim(padded), white ? std::string_view("x") : std::string_view(padded))
            << code;
        const char lower = code >= 'A' && code <= 'Z' ? static_cast<char>(code + 32) : c;
        EXPECT_TRUE(siptext::EqualsNoCase(std::string(1, c), std::string(1, lower))) << code;
        EXPECT_EQ(siptext::EqualsNoCase(std::string(1, c), "q"), lower == 'q') << code;
    }
    struct Case {
        std::string_view a;
        std::string_view b;
        bool equal;
    };
    const Case cases[] = {
        {"Content-Length", "content-length", true},
        {"CSEQ", "CSeq", true},
        {"Via", "Vib", false},
        {"Via", "Via ", false},
        {"", "", true},
        {"[", "{", false},
        {"@", "`", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(siptext::EqualsNoCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_EQ(siptext::TrimLeft(" \t\r\nx \n"), "x \n");
    EXPECT_EQ(siptext::TrimRight(" x\f\v\r\n"), " x");
    EXPECT_EQ(siptext::Trim("\t\t"), "");
}

} // namespace

namespace {

using std::string_literals::operator""s;

// The text of a datagram: a NUL byte ends it where it stands after the header lines (padding,
// a cut body) or in the start line, and when only NUL bytes follow it; one in a header line is
// read past, to the end of the header lines and their body.
TEST(SipText, PayloadTextEndsAtANulOutsideTheHeaderLines) {
    struct Case {
        std::string payload;
        std::string text;
    };
    const std::string head = "INVITE sip:a@b SIP/2.0\r\n";
    const Case cases[] = {
        {head + "CSeq: 1 INVITE\r\n\r\n", head + "CSeq: 1 INVITE\r\n\r\n"},
        {head + "CSeq: 1 INVITE\r\n\r\n\0\0\0\0"s, head + "CSeq: 1 INVITE\r\n\r\n"},
        {head + "CSeq: 1 INVITE\r\n\r\nv=0\0rest"s, head + "CSeq: 1 INVITE\r\n\r\nv=0"},
        {"\0INVITE"s, ""},
        {"INVITE sip:a\0@b SIP/2.0\r\nCSeq: 1 INVITE\r\n\r\n"s, "INVITE sip:a"},
        // A message cut short in its header lines, padded with NUL bytes.
        {head + "CSeq: 1 INVITE\r\n\0\0"s, head + "CSeq: 1 INVITE\r\n"},
        // A display name that holds a NUL byte, with and without a body, the blank line after
        // the header lines written with LF alone.
        {head + "From: \"A\0b\" <sip:a@b>\r\nCSeq: 1 INVITE\r\n\r\n\0\0"s,
         head + "From: \"A\0b\" <sip:a@b>\r\nCSeq: 1 INVITE\r\n\r\n"s},
        {head + "From: \"A\0b\" <sip:a@b>\r\n\r\nv=0\r\n\0x"s,
         head + "From: \"A\0b\" <sip:a@b>\r\n\r\nv=0\r\n"s},
        {head + "From: \"A\0\0b\" <sip:a@b>\n\nbody"s,
         head + "From: \"A\0\0b\" <sip:a@b>\n\nbody"s},
        // No end of the header lines at all: the text runs to the last byte that is not NUL.
        {head + "From: \"A\0b\" <sip:a@b>\r\n\0"s, head + "From: \"A\0b\" <sip:a@b>\r\n"s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(siptext::SipPayloadText(c.payload), c.text) << c.payload;
}

} // namespace
