#include "calls/AddressFilterText.h"

#include <array>
#include <cstdint>
#include <optional>

namespace {

struct DottedGroups {
    int count = 0;
    std::array<uint32_t, 4> values{};

    // The groups as an address, missing ones as 0 ("192.168" is 192.168.0.0).
    uint32_t Address() const {
        uint32_t address = 0;
        for (size_t i = 0; i < values.size(); ++i)
            address = (address << 8) | values[i];
        return address;
    }
    bool IsFull() const { return count == 4; }
    bool Is(uint32_t a, uint32_t b, uint32_t c, uint32_t d) const {
        return IsFull() && values == std::array<uint32_t, 4>{a, b, c, d};
    }
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number of one to `digits` digits and nothing else.
std::optional<uint32_t> ReadNumber(std::string_view text, size_t digits) {
    if (text.empty() || text.size() > digits)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
}

// "a", "a.b", "a.b.c" or "a.b.c.d", exactly: no empty group, no trailing dot.
std::optional<DottedGroups> ReadGroups(std::string_view text) {
    DottedGroups groups;
    while (true) {
        if (groups.count == 4)
            return std::nullopt;
        const size_t dot = text.find('.');
        const std::optional<uint32_t> value = ReadNumber(text.substr(0, dot), 3);
        if (!value || *value > 255)
            return std::nullopt;
        groups.values[static_cast<size_t>(groups.count++)] = *value;
        if (dot == std::string_view::npos)
            return groups;
        text.remove_prefix(dot + 1);
    }
}

bool IsRangeStart(const std::optional<DottedGroups>& groups) {
    return groups && groups->IsFull() && !groups->Is(0, 0, 0, 0) &&
           !groups->Is(255, 255, 255, 255) && !groups->Is(127, 0, 0, 1);
}

bool IsSegment(const std::optional<DottedGroups>& groups) {
    return groups && !groups->Is(0, 0, 0, 0) && !groups->Is(127, 0, 0, 1);
}

// "groups/len": the prefix covers every bit the groups set.
bool IsPrefix(std::string_view text) {
    const size_t slash = text.find('/');
    const std::optional<DottedGroups> groups = ReadGroups(text.substr(0, slash));
    const std::optional<uint32_t> length = ReadNumber(text.substr(slash + 1), 2);
    if (!IsSegment(groups) || !length || *length > 32)
        return false;
    const uint32_t hostBits = *length == 32 ? 0 : (UINT32_MAX >> *length);
    return (groups->Address() & hostBits) == 0;
}

enum class Refusal { None, Address, Range, Segment };

Refusal Check(std::string_view text) {
    const size_t hyphen = text.find('-');
    if (hyphen != std::string_view::npos) {
        const std::optional<DottedGroups> start = ReadGroups(text.substr(0, hyphen));
        if (!IsRangeStart(start))
            return Refusal::Address;
        const std::optional<uint32_t> end = ReadNumber(text.substr(hyphen + 1), 3);
        if (!end || *end < start->values[3] || *end > 255)
            return Refusal::Range;
        return Refusal::None;
    }
    if (text.find('/') != std::string_view::npos)
        return IsPrefix(text) ? Refusal::None : Refusal::Segment;
    return IsSegment(ReadGroups(text)) ? Refusal::None : Refusal::Segment;
}

} // namespace

bool IsAddressFilterText(std::string_view text) {
    return Check(text) == Refusal::None;
}

std::string AddressFilterTextWithoutBlanks(std::string_view typed) {
    std::string text;
    for (char c : typed)
        if (c != ' ' && c != '\t')
            text += c;
    return text;
}

std::string AddressFilterRefusal(std::string_view typed) {
    switch (Check(AddressFilterTextWithoutBlanks(typed))) {
    case Refusal::None:
        return {};
    case Refusal::Address:
        return "Invalid IP Address";
    case Refusal::Range:
        return "Invalid IP Address Range";
    case Refusal::Segment:
        return "Invalid IP Address or Network Segment";
    }
    return "Invalid IP Address or Network Segment";
}
