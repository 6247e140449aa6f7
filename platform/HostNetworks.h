#pragma once

#include <cstdint>

// Whether `address` (host order) is a directed broadcast address of one of this host's IPv4
// networks: the one an interface names, or the one its address and mask make (a host route,
// /31 or /32, has none). Something sent there would reach every host of that network, so
// neither a trap destination nor a target a peer names may be one.
bool IsBroadcastOfThisHost(uint32_t address);

// The address-and-mask part of the test for one network: `address` is the broadcast address
// that `host` with `mask` (both host order) makes.
bool IsBroadcastOfNetwork(uint32_t address, uint32_t host, uint32_t mask);
