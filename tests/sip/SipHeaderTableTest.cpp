#include "sip/SipHeaderTable.h"

#include "sip/SipMessageLine.h"
#include "sip/SipTypes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(SipHeaderTable, EveryEntryBuildsItsOwnType) {
    std::set<int> types;
    for (const SipHeaderEntry& entry : GetSipHeaderTable()) {
        EXPECT_STREQ(GetLineTypeName(entry.lineType), entry.longName);
        EXPECT_TRUE(types.insert(entry.lineType).second) << entry.longName;
        auto line = entry.create(std::string(entry.longName) + ": x");
        ASSERT_NE(line, nullptr) << entry.longName;
        EXPECT_EQ(line->GetType(), entry.lineType) << entry.longName;
        EXPECT_FALSE(line->IsParsed()) << entry.longName;
        auto again = CreateSipLine(entry.lineType, "x");
        ASSERT_NE(again, nullptr) << entry.longName;
        EXPECT_STREQ(again->GetClassName(), line->GetClassName());
    }
    EXPECT_EQ(types.size(), 57u);
}

TEST(SipHeaderTable, FindsLongAndCompactNamesInAnyCase) {
    struct Case {
        const char* line;
        int lineType; // 0: no known header
    };
    const Case cases[] = {
        {"Call-ID: a", LINE_CALL_ID},
        {"i: a", LINE_CALL_ID},
        {"I : a", LINE_CALL_ID},
        {"Acme-Call-ID: x", LINE_ACME_CALL_ID},
        {"m: <sip:a>", LINE_CONTACT},
        {"e: gzip", LINE_CONTENT_ENCODING},
        {"l: 0", LINE_CONTENT_LENGTH},
        {"c: application/sdp", LINE_CONTENT_TYPE},
        {"f: <sip:a>", LINE_FROM},
        {"r: <sip:a>", LINE_REFER_TO},
        {"b: <sip:a>", LINE_REFERRED_BY},
        {"x: 90", LINE_SESSION_EXPIRES},
        {"s: hi", LINE_SUBJECT},
        {"k: timer", LINE_SUPPORTED},
        {"t: <sip:a>", LINE_TO},
        {"v: SIP/2.0/UDP h", LINE_VIA},
        {"VIA: SIP/2.0/UDP h", LINE_VIA},
        {"www-authenticate: Digest", LINE_WWW_AUTHENTICATE},
        {"X-Info: 1", 0},
        {"Remote-Party-ID: <sip:a>", 0},
        {"no colon", 0},
        {"Event: presence", LINE_EVENT},
    };
    for (const Case& c : cases) {
        const SipHeaderEntry* entry = FindSipHeader(c.line);
        EXPECT_EQ(entry == nullptr ? 0 : entry->lineType, c.lineType) << c.line;
    }
}

// Every name of the table, long or compact, in any case and with blanks around it, finds its own
// entry; a name one character off any of them finds none.
TEST(SipHeaderTable, EveryNameFindsItsEntryAndNearMissesNone) {
    auto upper = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    for (const SipHeaderEntry& entry : GetSipHeaderTable()) {
        std::vector<std::string> names = {entry.longName};
        if (entry.compactName != nullptr)
            names.emplace_back(entry.compactName);
        for (const std::string& name : names) {
            for (const std::string& line :
                 {name + ": x", upper(name) + ":x", " \t" + name + " \t: x", name + ":"}) {
                const SipHeaderEntry* found = FindSipHeader(line);
                ASSERT_NE(found, nullptr) << line;
                EXPECT_EQ(found->lineType, entry.lineType) << line;
            }
            for (const std::string& line : {name + "s: x", name.substr(1) + ": x",
                                            name.substr(0, name.size() - 1) + "\xe9: x",
                                            "X-" + name + ": x", name + " x: y"}) {
                const SipHeaderEntry* found = FindSipHeader(line);
                EXPECT_TRUE(found == nullptr || found->lineType != entry.lineType) << line;
            }
        }
    }
    EXPECT_EQ(FindSipHeader(": x"), nullptr);
    EXPECT_EQ(FindSipHeader(std::string(300, 'A') + ": x"), nullptr);
}

// The entry a line names is the one whose name equals the text before the line's first colon,
// trimmed, without regard to case: the same as a plain walk through the table, whatever blanks
// stand around or inside the name and however long it is.
TEST(SipHeaderTable, FindsWhatAPlainWalkFinds) {
    const auto plain = [](std::string_view line) -> const SipHeaderEntry* {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return nullptr;
        std::string_view name = line.substr(0, colon);
        const auto white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        while (!name.empty() && white(name.front()))
            name.remove_prefix(1);
        while (!name.empty() && white(name.back()))
            name.remove_suffix(1);
        for (const SipHeaderEntry& entry : GetSipHeaderTable()) {
            if (IsSipHeader(std::string(name) + ":", entry.longName, entry.compactName))
                return &entry;
        }
        return nullptr;
    };
    std::vector<std::string> lines = {"",
                                      ":",
                                      " :",
                                      "a",
                                      "Via",
                                      "Via:",
                                      "via :x",
                                      "V i a: x",
                                      "Call-ID;x: y",
                                      "To\t:\tx",
                                      "\tTo: x",
                                      "Reply-To: x",
                                      "Refer-To: x",
                                      "Refer-to : x",
                                      "r: x",
                                      "R : x"};
    for (const SipHeaderEntry& entry : GetSipHeaderTable()) {
        const std::string name = entry.longName;
        for (std::size_t pad = 0; pad < 24; pad += 5) {
            lines.push_back(name + std::string(pad, ' ') + ": x");
            lines.push_back(std::string(pad, ' ') + name + ":");
            lines.push_back(name + std::string(pad, 'x') + ": x");
            lines.push_back(name + std::string(pad, ' ') + "x: x");
            lines.push_back(name + std::string(pad, '-'));
        }
    }
    for (const std::string& line : lines)
        EXPECT_EQ(FindSipHeader(line), plain(line)) << "'" << line << "'";
}

TEST(SipHeaderTable, TypesWithoutAClass) {
    for (int type : {int{LINE_ANNONYMITY}, int{LINE_REMOTE_PARTY_ID}, int{LINE_SDP_MEDIA},
                     int{LINE_END_OF_RULES}, -1})
        EXPECT_EQ(CreateSipLine(type, "x"), nullptr) << type;
    EXPECT_STREQ(CreateSipLine(LINE_REQUEST, "x")->GetClassName(), "CRequestHeaderLine");
    EXPECT_STREQ(CreateSipLine(LINE_RESPONSE, "x")->GetClassName(), "CResponseHeaderLine");
    EXPECT_STREQ(CreateSipLine(LINE_DATA, "x")->GetClassName(), "CDataLine");
    EXPECT_STREQ(CreateSipLine(LINE_UNKNOWN, "x")->GetClassName(), "CSipMessageLine");
}

// Lines beyond the fixed limits are refused with an error by every class, never read.
TEST(SipHeaderTable, OverlongLinesAreRefused) {
    for (const SipHeaderEntry& entry : GetSipHeaderTable()) {
        const std::string text = std::string(entry.longName) + ": " + std::string(5000, 'a');
        auto line = entry.create(text);
        EXPECT_FALSE(line->ParseLine()) << entry.longName;
        ASSERT_GE(line->GetErrorCount(), 1u) << entry.longName;
        EXPECT_EQ(line->GetError(0)->GetCode(), 19) << entry.longName;
    }
}

// Folding a line and joining it again, as the message parser joins continuation lines, gives
// back the same text, so a folded line reads as it did before.
TEST(SipHeaderTable, FoldedLinesReadAsBefore) {
    const std::string texts[] = {
        "Via: SIP/2.0/UDP 192.0.2.4:5062;branch=z9hG4bK776asdhds;received=192.0.2.101, "
        "SIP/2.0/UDP proxy.example.com;branch=z9hG4bK77ef4c2312983.1",
        "Contact: \"A long display name for the test\" <sip:someone@192.0.2.4:5070;transport=udp>;"
        "expires=3600;q=0.5",
        "Subject: a subject that goes on and on and on and on and on and on and on and on and on",
    };
    for (const std::string& text : texts) {
        const SipHeaderEntry* entry = FindSipHeader(text);
        ASSERT_NE(entry, nullptr);
        auto folded = entry->create(text);
        folded->FoldLine();
        std::string joined = folded->GetText();
        EXPECT_NE(joined.find("\r\n "), std::string::npos) << text;
        for (std::size_t at; (at = joined.find("\r\n")) != std::string::npos;)
            joined.erase(at, 2);
        EXPECT_EQ(joined, text);
        auto line = entry->create(joined);
        EXPECT_TRUE(line->ParseLine()) << text;
    }
}

} // namespace
