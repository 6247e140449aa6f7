#pragma once

#include <string>
#include <string_view>

// The forms of a capture address filter entry. The capture filter builder writes an entry's text
// into the filter's "net" clause as it stands, so an entry may be nothing but an address, a
// sub-net or a range: one to four dotted groups of one to three digits (each at most 255),
// optionally followed by "/len" (0 to 32, with no address bits beyond the prefix) or, after a
// full address, by "-n" (the last octet of the range's end, from the start's last octet up to
// 255). "0.0.0.0" and "127.0.0.1" are no entries; nor is "255.255.255.255" as a range's start.

// Whether a stored entry (no blanks) has one of the forms.
bool IsAddressFilterText(std::string_view text);

// The entry as stored: the typed text without its blanks and tabs.
std::string AddressFilterTextWithoutBlanks(std::string_view typed);

// Why a typed entry is refused, "" when it is accepted: "Invalid IP Address" for a range
// whose start is not a full address, "Invalid IP Address Range" for a range whose end is
// missing, not a number or outside the start's last octet to 255, and "Invalid IP Address or
// Network Segment" for any other text. Blanks do not count.
std::string AddressFilterRefusal(std::string_view typed);
