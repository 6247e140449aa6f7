#pragma once

#include <memory>
#include <span>
#include <string_view>

class CSipMessageLine;

// The header lines that have a class of their own, in the order in which a header line's name
// is matched against them (the first match wins), with their compact forms.
struct SipHeaderEntry {
    const char* longName;
    const char* compactName; // null when the header has none
    int lineType;
    std::unique_ptr<CSipMessageLine> (*create)(std::string_view text);
};

std::span<const SipHeaderEntry> GetSipHeaderTable();

// Whether `line`'s name (the text before its first ':', trimmed) is `longName` or the given
// compact name, without regard to case.
bool IsSipHeader(std::string_view line, std::string_view longName, const char* compactName);

// The entry whose header `line` names, or null for a line that is no known header.
const SipHeaderEntry* FindSipHeader(std::string_view line);

// A new line object of the class that carries `lineType`, holding `text` (not yet parsed);
// null for the types without a class (8, 43, the SDP types and 84). Call-ID lines get type 11.
std::unique_ptr<CSipMessageLine> CreateSipLine(int lineType, std::string_view text);
