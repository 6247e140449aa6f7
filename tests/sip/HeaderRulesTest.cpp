#include "sip/HeaderRules.h"

#include "sip/SipTypes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> CopiedTypes(int method) {
    std::vector<int> types;
    int position = 0;
    for (int guard = 0; guard < 100; ++guard) {
        const int type = NextCopiedLineType(position, method);
        if (type == LINE_END_OF_RULES || position == 0)
            break;
        types.push_back(type);
    }
    return types;
}

std::vector<int> RequiredTypes(int method, int kind, int code) {
    std::vector<int> types;
    int position = 0;
    for (int guard = 0; guard < 100; ++guard) {
        const int type = NextRequiredLineType(position, method, kind, code);
        if (type == LINE_END_OF_RULES || position == 0)
            break;
        types.push_back(type);
    }
    return types;
}

TEST(HeaderRules, TableHasItsRows) {
    EXPECT_EQ(GetRuleCount(), 88);
}

TEST(HeaderRules, LookupRule) {
    struct Case {
        int method;
        int lineType;
        int kind;
        int code;
        int rule;
    };
    const Case cases[] = {
        // The 18x row applies to a 183 after the request row is skipped.
        {METHOD_INVITE, LINE_RECORD_ROUTE, MESSAGE_KIND_RESPONSE, 183, RULE_OPTIONAL},
        {METHOD_BYE, LINE_RECORD_ROUTE, MESSAGE_KIND_REQUEST, 0, RULE_COPIED},
        {METHOD_INVITE, LINE_RECORD_ROUTE, MESSAGE_KIND_RESPONSE, 404, RULE_NOT_APPLICABLE},
        // Expires is optional in REGISTER requests and responses; the "requests only" letter
        // of its row stands in the REFER column.
        {METHOD_REGISTER, LINE_EXPIRES, MESSAGE_KIND_RESPONSE, 200, RULE_OPTIONAL},
        {METHOD_REGISTER, LINE_EXPIRES, MESSAGE_KIND_REQUEST, 0, RULE_OPTIONAL},
        {METHOD_REFER, LINE_EXPIRES, MESSAGE_KIND_RESPONSE, 202, RULE_REQUESTS_ONLY},
        {METHOD_ACK, LINE_EXPIRES, MESSAGE_KIND_REQUEST, 0, RULE_NOT_APPLICABLE},
        {METHOD_INVITE, LINE_ORGANIZATION, MESSAGE_KIND_REQUEST, 0, RULE_OPTIONAL},
        {METHOD_ACK, LINE_ORGANIZATION, MESSAGE_KIND_REQUEST, 0, RULE_NOT_APPLICABLE},
        {METHOD_INVITE, LINE_EVENT, MESSAGE_KIND_REQUEST, 0, RULE_NO_ROW},
        {METHOD_INVITE, LINE_WARNING, MESSAGE_KIND_REQUEST, 0, RULE_NOT_APPLICABLE},
        {METHOD_INVITE, LINE_WARNING, MESSAGE_KIND_RESPONSE, 606, RULE_OPTIONAL},
        {METHOD_INVITE, LINE_ACCEPT, MESSAGE_KIND_RESPONSE, 415, RULE_OPTIONAL},
        {METHOD_ACK, LINE_ACCEPT, MESSAGE_KIND_RESPONSE, 415, RULE_NOT_APPLICABLE},
        {METHOD_INVITE, LINE_CONTENT_TYPE, MESSAGE_KIND_REQUEST, 0, RULE_BODY_REQUIRED},
        {METHOD_INFO, LINE_MIME_VERSION, MESSAGE_KIND_REQUEST, 0, RULE_UNDOCUMENTED},
        {METHOD_PRACK, LINE_RACK, MESSAGE_KIND_REQUEST, 0, RULE_MANDATORY},
        {METHOD_BYE, LINE_ALLOW, MESSAGE_KIND_RESPONSE, 405, RULE_MANDATORY},
        {METHOD_REGISTER, LINE_MIN_EXPIRES, MESSAGE_KIND_RESPONSE, 423, RULE_MANDATORY},
        {METHOD_REGISTER, LINE_MIN_EXPIRES, MESSAGE_KIND_RESPONSE, 200, RULE_NOT_APPLICABLE},
        // COMET has no letter: 11 from a general or kind row, 10 from a status-code row.
        {METHOD_COMET, LINE_CALL_ID, MESSAGE_KIND_REQUEST, 0, RULE_UNDEFINED},
        {METHOD_COMET, LINE_ACCEPT, MESSAGE_KIND_REQUEST, 0, RULE_UNDEFINED},
        {METHOD_COMET, LINE_ACCEPT, MESSAGE_KIND_RESPONSE, 200, RULE_NO_METHOD_LETTER},
        // Method ids outside the table read no letter at all.
        {METHOD_UNKNOWN, LINE_CALL_ID, MESSAGE_KIND_REQUEST, 0, RULE_UNDEFINED},
        {-7, LINE_ACCEPT, MESSAGE_KIND_RESPONSE, 200, RULE_NO_METHOD_LETTER},
        {METHOD_INVITE, 999, MESSAGE_KIND_REQUEST, 0, RULE_NO_ROW},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupRule(c.method, c.lineType, c.kind, c.code), c.rule)
            << "method " << c.method << " type " << c.lineType << " code " << c.code;
}

TEST(HeaderRules, CopiedLineTypes) {
    const std::vector<int> common = {LINE_ACME_CALL_ID, LINE_CALL_ID, LINE_CONTENT_LENGTH,
                                     LINE_CSEQ,         LINE_FROM,    LINE_TO,
                                     LINE_VIA};
    std::vector<int> withRoute = common;
    withRoute.insert(withRoute.begin() + 5, LINE_RECORD_ROUTE);
    for (int method = METHOD_ACK; method <= METHOD_COMET; ++method) {
        const bool routes =
            method == METHOD_BYE || method == METHOD_INVITE || method == METHOD_PRACK;
        EXPECT_EQ(CopiedTypes(method), routes ? withRoute : common) << GetSipMethodName(method);
    }
}

TEST(HeaderRules, RequiredLineTypes) {
    const std::vector<int> always = {LINE_ACME_CALL_ID, LINE_CALL_ID, LINE_CSEQ,
                                     LINE_FROM,         LINE_TO,      LINE_VIA};
    EXPECT_EQ(RequiredTypes(METHOD_INVITE, MESSAGE_KIND_REQUEST, 0), always);

    std::vector<int> notify = always;
    notify.insert(notify.begin() + 2, LINE_CONTACT);
    EXPECT_EQ(RequiredTypes(METHOD_NOTIFY, MESSAGE_KIND_REQUEST, 0), notify);

    std::vector<int> prack = always;
    prack.insert(prack.begin() + 4, LINE_RACK);
    EXPECT_EQ(RequiredTypes(METHOD_PRACK, MESSAGE_KIND_REQUEST, 0), prack);

    std::vector<int> register423 = always;
    register423.insert(register423.begin() + 4, LINE_MIN_EXPIRES);
    EXPECT_EQ(RequiredTypes(METHOD_REGISTER, MESSAGE_KIND_RESPONSE, 423), register423);

    std::vector<int> invite407 = always;
    invite407.insert(invite407.begin() + 4, LINE_PROXY_AUTHENTICATE);
    EXPECT_EQ(RequiredTypes(METHOD_INVITE, MESSAGE_KIND_RESPONSE, 407), invite407);

    std::vector<int> invite401 = always;
    invite401.push_back(LINE_WWW_AUTHENTICATE);
    EXPECT_EQ(RequiredTypes(METHOD_INVITE, MESSAGE_KIND_RESPONSE, 401), invite401);

    std::vector<int> subscribe200 = always;
    subscribe200.insert(subscribe200.begin() + 2, LINE_CONTACT);
    EXPECT_EQ(RequiredTypes(METHOD_SUBSCRIBE, MESSAGE_KIND_RESPONSE, 200), subscribe200);

    // A Content-Length row ("c") never applies; COMET is never asked for anything.
    EXPECT_TRUE(RequiredTypes(METHOD_COMET, MESSAGE_KIND_REQUEST, 0).empty());
    EXPECT_TRUE(RequiredTypes(METHOD_COMET, MESSAGE_KIND_RESPONSE, 405).empty());
}

TEST(HeaderRules, WalksEndAtPositionZero) {
    int position = 87;
    EXPECT_EQ(NextCopiedLineType(position, METHOD_INVITE), LINE_END_OF_RULES);
    EXPECT_EQ(position, 0);
    position = -5;
    EXPECT_EQ(NextRequiredLineType(position, METHOD_INVITE, MESSAGE_KIND_REQUEST, 0),
              LINE_END_OF_RULES);
    EXPECT_EQ(position, 0);
    position = 500;
    EXPECT_EQ(NextRuleOfType(position, LINE_ACCEPT), nullptr);
    EXPECT_EQ(position, 0);
}

TEST(HeaderRules, RowsOfAType) {
    std::vector<std::string> wheres;
    int position = 0;
    while (const char* where = NextRuleOfType(position, LINE_RETRY_AFTER))
        wheres.emplace_back(where);
    EXPECT_EQ(wheres, (std::vector<std::string>{"R", "404", "413", "480", "486", "500", "503",
                                                "600", "603"}));
    EXPECT_EQ(position, 0);
}

TEST(HeaderRules, EncryptionAndHopColumns) {
    struct Case {
        int lineType;
        int kind;
        int code;
        int encryption;
        int hop;
    };
    const Case cases[] = {
        {LINE_CALL_ID, MESSAGE_KIND_REQUEST, 0, 1, 1},
        {LINE_ACCEPT, MESSAGE_KIND_REQUEST, 0, 2, 1},
        {LINE_IN_REPLY_TO, MESSAGE_KIND_REQUEST, 0, 3, 1},
        {LINE_ORGANIZATION, MESSAGE_KIND_RESPONSE, 200, 4, 2},
        {LINE_PROXY_AUTHENTICATE, MESSAGE_KIND_RESPONSE, 407, 1, 2},
        {LINE_PROXY_AUTHENTICATE, MESSAGE_KIND_RESPONSE, 200, 0, 0},
        {LINE_RSEQ, MESSAGE_KIND_RESPONSE, 180, 2, 1},
        {LINE_RECORD_ROUTE, MESSAGE_KIND_RESPONSE, 183, 0, 0}, // 18x is not read here
        {LINE_EVENT, MESSAGE_KIND_REQUEST, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LookupRuleEncryption(c.lineType, c.kind, c.code), c.encryption) << c.lineType;
        EXPECT_EQ(LookupRuleHop(c.lineType, c.kind, c.code), c.hop) << c.lineType;
    }
}

TEST(HeaderRules, LetterCodes) {
    const std::pair<char, int> letters[] = {{'-', 1}, {'o', 2},  {'m', 3},  {'c', 4},
                                            {'*', 5}, {'R', 6},  {'r', 7},  {'z', 8},
                                            {'?', 9}, {'x', 11}, {'\0', 11}};
    for (const auto& [letter, code] : letters)
        EXPECT_EQ(RuleLetterCode(letter), code) << letter;
    EXPECT_EQ(RuleEncryptionCode('n'), 1);
    EXPECT_EQ(RuleEncryptionCode(' '), 2);
    EXPECT_EQ(RuleEncryptionCode('e'), 3);
    EXPECT_EQ(RuleEncryptionCode('c'), 4);
    EXPECT_EQ(RuleEncryptionCode('q'), 5);
    EXPECT_EQ(RuleHopCode('e'), 1);
    EXPECT_EQ(RuleHopCode('h'), 2);
    EXPECT_EQ(RuleHopCode(' '), 3);
}

} // namespace
