#include "sip/HeaderRules.h"

#include "sip/SipTypes.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace {

struct HeaderRule {
    int lineType;
    const char* where; // "R", "r", "g", "gc", "c", "e", or a status code such as 415, 2xx, 18x
    char encryption;
    char hop;
    const char* letters; // one per method, ACK (1) to PRACK (13)
};

// clang-format off
constexpr std::array<HeaderRule, 88> kRules = {{
    {0, "e", ' ', 'e', "ooooooooooooo"},
    {1, "R", ' ', 'e', "-ooooooo-oo--"},
    {1, "2xx", ' ', 'e', "-oo--o-o-o--o"},
    {1, "415", ' ', 'e', "-oo--o-o-o--o"},
    {1, "r", ' ', 'e', "-------o-o---"},
    {2, "R", ' ', 'e', "-ooooooo-oooo"},
    {2, "2xx", ' ', 'e', "-oo--o-o-o---"},
    {2, "415", ' ', 'e', "-oo--o-o-o---"},
    {3, "R", ' ', 'e', "-ooooooo-oooo"},
    {3, "2xx", ' ', 'e', "-ooooooo-oooo"},
    {3, "415", ' ', 'e', "-oo--o-o-o---"},
    {4, "gc", 'n', 'e', "mmmmmmmmmmmmm"},
    {5, "R", ' ', 'e', "-----o-o-o---"},
    {5, "180", ' ', 'e', "-----o-o-o---"},
    {6, "R", ' ', 'e', "-----o-o-o--o"},
    {6, "2xx", ' ', 'e', "-----o-o-o--o"},
    {6, "405", ' ', 'e', "mmmoomoomooom"},
    {6, "r", ' ', 'e', "-----o-o-o--o"},
    {9, "2xx", ' ', 'e', "-o-oooooooooo"},
    {10, "R", ' ', 'e', "ooooooooooooo"},
    {11, "gc", 'n', 'e', "mmmmmmmmmmmmm"},
    {12, "e", ' ', 'e', "-----o-o-o---"},
    {13, "R", ' ', 'e', "o---oomooomoo"},
    {13, "1xx", ' ', 'e', "-----ooo--moo"},
    {13, "2xx", ' ', 'e', "-----ooooomoo"},
    {13, "3xx", ' ', 'e', "-o---ooooomoo"},
    {13, "485", ' ', 'e', "-o---oooooooo"},
    {14, "e", ' ', 'e', "oo---o-o-o---"},
    {15, "e", ' ', 'e', "oo-ooooo-oooo"},
    {16, "e", ' ', 'e', "?????????????"},
    {18, "c", ' ', 'e', "mmmoomomomooo"},
    {19, "e", ' ', 'e', "**-*****-**oo"},
    {20, "gc", 'n', 'e', "mmmmmmmmmmmmm"},
    {22, "g", ' ', 'e', "ooooooooooooo"},
    {23, "g", 'n', 'e', "ooooooooooooo"},
    {24, "3xx", ' ', 'e', "-oooooooooooo"},
    {24, "4xx", ' ', 'e', "-oooooooooooo"},
    {24, "5xx", ' ', 'e', "-oooooooooooo"},
    {24, "6xx", ' ', 'e', "-oooooooooooo"},
    {26, "g", ' ', 'e', "---oooo-Roooo"},
    {27, "gc", 'n', 'e', "mmmmmmmmmmmmm"},
    {28, "R", 'n', 'h', "ooooooooooooo"},
    {29, "R", 'e', 'e', "-----o-------"},
    {30, "R", 'n', 'e', "ooooooooooooo"},
    {31, "g", 'n', 'e', "ooo??o?o?o???"},
    {32, "423", 'n', 'e', "---------m---"},
    {33, "R", 'n', 'e', "---o-o-------"},
    {33, "422", 'n', 'e', "---m-m-------"},
    {34, "g", 'c', 'h', "---oooooooooo"},
    {35, "R", 'c', 'h', "---oooo---ooo"},
    {36, "401", 'n', 'h', "-oooooooooooo"},
    {36, "407", 'n', 'h', "-m---m-m----m"},
    {37, "R", 'n', 'h', "ooooooooooooo"},
    {38, "R", 'n', 'h', "ooooooooooooo"},
    {39, "R", ' ', 'e', "------------m"},
    {40, "R", ' ', 'h', "ozooozooooooz"},
    {40, "18x", ' ', 'h', "ooooooooooooo"},
    {40, "2xx", ' ', 'h', "ooooooooooooo"},
    {40, "401", ' ', 'h', "ooo--o-o-o---"},
    {40, "484", ' ', 'h', "ooo--o-o-o---"},
    {45, "R", 'n', 'e', "ooooooooooooo"},
    {47, "R", 'c', 'e', "---------o---"},
    {47, "404", 'c', 'e', "ooooooooooooo"},
    {47, "413", 'c', 'e', "oooo-o-o-o---"},
    {47, "480", 'c', 'e', "ooooooooooooo"},
    {47, "486", 'c', 'e', "ooooooooooooo"},
    {47, "500", 'c', 'e', "ooo--o-o-o---"},
    {47, "503", 'c', 'e', "ooooooooooooo"},
    {47, "600", 'c', 'e', "ooooooooooooo"},
    {47, "603", 'c', 'e', "ooooooooooooo"},
    {46, "R", 'c', 'e', "-oooooooooooo"},
    {48, "R", ' ', 'h', "ooooooooooooo"},
    {49, "1xx", ' ', 'e', "-----o-------"},
    {50, "r", ' ', 'h', "ooooooooooooo"},
    {51, "R", ' ', 'e', "---o-o-------"},
    {51, "2xx", ' ', 'e', "---o-o-------"},
    {52, "R", 'c', 'e', "---oooo---ooo"},
    {53, "g", 'c', 'e', "-oooooooooooo"},
    {54, "g", ' ', 'e', "ooooooooooooo"},
    {55, "gc", 'n', 'e', "mmmmmmmmmmmmm"},
    {56, "R", ' ', 'e', "ooo??o?o?o???"},
    {56, "420", ' ', 'e', "-o-oooooooooo"},
    {57, "g", 'c', 'e', "ooooooooooooo"},
    {58, "gc", 'n', 'e', "mmmmmmmmmmmmm"},
    {59, "r", ' ', 'e', "ooooooooooooo"},
    {60, "R", 'c', 'e', "oooo?o?o?o???"},
    {60, "401", 'c', 'e', "-m-oomomomoom"},
    {60, "407", 'c', 'e', "-o-oooooooooo"},
}};
// clang-format on

constexpr int kRowCount = static_cast<int>(kRules.size());
constexpr int kLettersPerRow = 13;

// The method's letter of a row; COMET and ids outside the table have none.
char LetterFor(const HeaderRule& rule, int method) {
    if (method < 1 || method > kLettersPerRow)
        return '\0';
    return rule.letters[method - 1];
}

bool HasMethodLetter(int method) {
    return method >= 1 && method <= kLettersPerRow;
}

bool IsDigitWhere(const HeaderRule& rule) {
    return rule.where[0] >= '0' && rule.where[0] <= '9';
}

// The where text read as a number, as far as it has digits ("18x" reads 18).
int WhereNumber(const HeaderRule& rule) {
    return std::atoi(rule.where);
}

// Status codes in a hundred ("2xx"), a ten ("18x") or one exact code ("415").
bool MatchesCode(const HeaderRule& rule, int statusCode, bool tens) {
    const std::string_view where = rule.where;
    if (where.size() == 3 && where[1] == 'x')
        return statusCode / 100 == where[0] - '0';
    if (tens && where.size() == 3 && where[2] == 'x')
        return statusCode / 10 == WhereNumber(rule);
    return statusCode == WhereNumber(rule);
}

bool AppliesToKind(const HeaderRule& rule, int kind) {
    const std::string_view where = rule.where;
    return (where == "R" && kind == MESSAGE_KIND_REQUEST) ||
           (where == "r" && kind == MESSAGE_KIND_RESPONSE);
}

bool IsValidPosition(int position) {
    return position >= 0 && position < kRowCount;
}

int FirstRowOfType(int lineType) {
    for (int row = 0; row < kRowCount; ++row) {
        if (kRules[row].lineType == lineType)
            return row;
    }
    return -1;
}

// The row of `lineType` whose encryption and end-to-end columns apply, or -1.
int RowForColumns(int lineType, int kind, int statusCode) {
    for (int row = 0; row < kRowCount; ++row) {
        const HeaderRule& rule = kRules[row];
        if (rule.lineType != lineType)
            continue;
        if (AppliesToKind(rule, kind))
            return row;
        if (kind == MESSAGE_KIND_RESPONSE && IsDigitWhere(rule)) {
            if (MatchesCode(rule, statusCode, false))
                return row;
            continue;
        }
        if (rule.where[0] == 'g' || rule.where[0] == 'e')
            return row;
    }
    return -1;
}

} // namespace

int RuleLetterCode(char letter) {
    switch (letter) {
    case '-':
        return RULE_NOT_APPLICABLE;
    case 'o':
        return RULE_OPTIONAL;
    case 'm':
        return RULE_MANDATORY;
    case 'c':
        return RULE_CONDITIONAL;
    case '*':
        return RULE_BODY_REQUIRED;
    case 'R':
        return RULE_REQUESTS_ONLY;
    case 'r':
        return RULE_RESPONSES_ONLY;
    case 'z':
        return RULE_COPIED;
    case '?':
        return RULE_UNDOCUMENTED;
    default:
        return RULE_UNDEFINED;
    }
}

int RuleEncryptionCode(char letter) {
    switch (letter) {
    case 'n':
        return 1;
    case ' ':
        return 2;
    case 'e':
        return 3;
    case 'c':
        return 4;
    default:
        return 5;
    }
}

int RuleHopCode(char letter) {
    switch (letter) {
    case 'e':
        return 1;
    case 'h':
        return 2;
    default:
        return 3;
    }
}

int GetRuleCount() {
    return kRowCount;
}

int LookupRule(int method, int lineType, int kind, int statusCode) {
    const int first = FirstRowOfType(lineType);
    if (first < 0)
        return RULE_NO_ROW;
    for (int row = first; row < kRowCount && kRules[row].lineType == lineType; ++row) {
        const HeaderRule& rule = kRules[row];
        const char head = rule.where[0];
        if (AppliesToKind(rule, kind) || head == 'g' || head == 'c' || head == 'e')
            return RuleLetterCode(LetterFor(rule, method));
        if (kind == MESSAGE_KIND_RESPONSE && IsDigitWhere(rule) &&
            MatchesCode(rule, statusCode, true)) {
            if (!HasMethodLetter(method))
                return RULE_NO_METHOD_LETTER;
            return RuleLetterCode(LetterFor(rule, method));
        }
    }
    return RULE_NOT_APPLICABLE;
}

int NextRequiredLineType(int& position, int method, int kind, int statusCode) {
    for (int row = IsValidPosition(position) ? position : kRowCount; row < kRowCount; ++row) {
        const HeaderRule& rule = kRules[row];
        const char head = rule.where[0];
        bool applies = AppliesToKind(rule, kind) || head == 'g' || head == 'e';
        bool byCode = false;
        if (!applies && kind == MESSAGE_KIND_RESPONSE && IsDigitWhere(rule)) {
            byCode = MatchesCode(rule, statusCode, false);
            applies = byCode;
        }
        if (!applies)
            continue;
        if (byCode && !HasMethodLetter(method)) {
            position = row + 1;
            return LINE_END_OF_RULES;
        }
        if (LetterFor(rule, method) == 'm') {
            position = row + 1;
            return rule.lineType;
        }
    }
    position = 0;
    return LINE_END_OF_RULES;
}

int NextCopiedLineType(int& position, int method) {
    for (int row = IsValidPosition(position) ? position : kRowCount; row < kRowCount; ++row) {
        const HeaderRule& rule = kRules[row];
        if (std::string_view(rule.where).find('c') != std::string_view::npos ||
            LetterFor(rule, method) == 'z') {
            position = row + 1;
            return rule.lineType;
        }
    }
    position = 0;
    return LINE_END_OF_RULES;
}

const char* NextRuleOfType(int& position, int lineType) {
    for (int row = IsValidPosition(position) ? position : kRowCount; row < kRowCount; ++row) {
        if (kRules[row].lineType == lineType) {
            position = row + 1;
            return kRules[row].where;
        }
    }
    position = 0;
    return nullptr;
}

int LookupRuleEncryption(int lineType, int kind, int statusCode) {
    const int row = RowForColumns(lineType, kind, statusCode);
    return row < 0 ? 0 : RuleEncryptionCode(kRules[row].encryption);
}

int LookupRuleHop(int lineType, int kind, int statusCode) {
    const int row = RowForColumns(lineType, kind, statusCode);
    return row < 0 ? 0 : RuleHopCode(kRules[row].hop);
}
