#pragma once

#include <cstdint>
#include <string>

class CPeerObject;

// The per-request identifiers of peer messages. Their random parts come from a generator seeded
// by the system's entropy source (one per thread), never from the C library's rand(): a branch,
// tag or Call-ID another host can guess lets it pose as this probe's transactions.

// A number in low..high, uniformly.
int PeerRandomInRange(int low, int high);

// "z9hG4bK" then, in lower-case hexadecimal without padding or separators, a number for the
// peer's address, its port, the millisecond tick count and three random numbers in 1..65535
// (the last drawn first).
std::string MakeBranchParam(const CPeerObject& peer);
// Four random numbers in 1..65535 as "%04x-%04x-%04x-%04x", in the order drawn.
std::string MakeLocalTag();
// "%04x-%08d-%04x-%s": a random number, the local time of day in milliseconds, a second random
// number (drawn first) and the target's id.
std::string MakeCallId(const std::string& targetId);
std::string MakeCallId(const std::string& targetId, uint32_t millisecondsOfDay);

// The 32-bit value that stands for a peer's address in its branches: a dotted IPv4 address as
// its number, any other text as a hash of it (the same for the same text).
uint32_t PeerAddressValue(const std::string& address);
