#pragma once

#include <cstdint>
#include <span>
#include <string>

// The bit-by-bit decodes of the well-known Q.931 information elements in a detail text: each
// appends its "      Decode :" block to `out`. `contents` are the element's contents octets
// (octet 3 on) as far as the element's length and the message both reach; a decode ends where
// they end, so it never shows the octets of the next element as its own.
void DecodeBearerCapability(std::span<const uint8_t> contents, std::string& out);
void DecodeCause(std::span<const uint8_t> contents, std::string& out);
void DecodeCallState(std::span<const uint8_t> contents, std::string& out);
void DecodeProgressIndicator(std::span<const uint8_t> contents, std::string& out);
void DecodePartyNumber(std::span<const uint8_t> contents, std::string& out);
void DecodeRedirectingNumber(std::span<const uint8_t> contents, std::string& out);
