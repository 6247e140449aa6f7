#pragma once

#include <cstdint>
#include <string_view>

// Objects the probe did not follow because a limit of the options was reached: calls
// ("Maximum Calls"), registrations ("Maximum Registrations") and rogue streams (twice "Maximum
// Calls"). Each refused object is counted once per run, however many of its packets come after
// the refusal, and the first refusal of each limit in a run is logged, so that an operator who
// sees fewer calls than the network carries learns why. The counts are reset with the other
// statistics (ResetStatistics). Any thread may count.
enum class RefusingLimit : int { Calls, Registrations, RogueStreams, kCount };

// The object's key: a call's Call-ID, a registration's address of record, a rogue stream's
// addresses and ports; the same key refused again in the run is not counted again.
void CountLimitRefusal(RefusingLimit limit, int value, std::string_view key);
// The same for a key made of a flow's two ends.
void CountLimitRefusal(RefusingLimit limit, int value, std::string_view sourceAddress,
                       int sourcePort, std::string_view destAddress, int destPort);

// The objects refused by the limit since the last reset.
int64_t LimitRefusals(RefusingLimit limit);

// A new run: zero counts, keys forgotten, and the next refusal of each limit logged again.
void ResetLimitRefusals();
