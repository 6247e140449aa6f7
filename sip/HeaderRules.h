#pragma once

// The header rule table: for each line type, where the header may stand, its encryption and
// end-to-end columns, and one letter per method (ACK to PRACK) saying whether it is mandatory,
// optional, not applicable, conditional or copied into responses. COMET has no letter.
//
// Walks take a position (a row index) in and out: each returns the line type of the row it
// accepts and moves the position past it; at the end of the table it sets the position to 0
// and returns LINE_END_OF_RULES. Callers loop while the result is not LINE_END_OF_RULES and the
// position is not 0.

// Codes of the method letters.
enum RuleCode : int {
    RULE_NO_ROW = 0,            // no row for the line type
    RULE_NOT_APPLICABLE = 1,    // '-'
    RULE_OPTIONAL = 2,          // 'o'
    RULE_MANDATORY = 3,         // 'm'
    RULE_CONDITIONAL = 4,       // 'c'
    RULE_BODY_REQUIRED = 5,     // '*': required when the message has a body
    RULE_REQUESTS_ONLY = 6,     // 'R'
    RULE_RESPONSES_ONLY = 7,    // 'r'
    RULE_COPIED = 8,            // 'z'
    RULE_UNDOCUMENTED = 9,      // '?': treated as optional
    RULE_NO_METHOD_LETTER = 10, // a status-code row read for a method without a letter
    RULE_UNDEFINED = 11,        // any other letter
};

int RuleLetterCode(char letter);
int RuleEncryptionCode(char letter);
int RuleHopCode(char letter);

// The number of rows of the table.
int GetRuleCount();

// The rule code of a line of `lineType` in a message of `method`, `kind` (1 request,
// 2 response) and `statusCode` (0 for requests).
int LookupRule(int method, int lineType, int kind, int statusCode);
// The next line type that is mandatory for the message.
int NextRequiredLineType(int& position, int method, int kind, int statusCode);
// The next line type that a response formatted from a message of `method` copies.
int NextCopiedLineType(int& position, int method);
// The where text of the next row of `lineType`, or null.
const char* NextRuleOfType(int& position, int lineType);
// The encryption and end-to-end codes of the first row of the type that applies, or 0.
int LookupRuleEncryption(int lineType, int kind, int statusCode);
int LookupRuleHop(int lineType, int kind, int statusCode);
