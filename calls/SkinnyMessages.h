#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAPO;
class CSkinnyCall;

// Skinny station messages: a 12-byte little-endian header (length of identifier plus data,
// a reserved word, the identifier), then the data. Fields past the data read as absent.
namespace Skinny {

inline constexpr size_t kHeaderSize = 12;
inline constexpr uint32_t kCallState = 273;

struct Message {
    uint32_t length = 0; // identifier plus data
    uint32_t reserved = 0;
    uint32_t id = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;

    // 0 for a field beyond the data.
    uint32_t Int(size_t offset) const;
    // The zero-padded text of `size` bytes at `offset`, cut at the data's end.
    std::string Text(size_t offset, size_t size) const;
};

// Every whole message of a TCP payload, in order; a message cut off by the payload's end, or
// one whose length cannot hold an identifier, ends the walk.
std::vector<Message> Split(const uint8_t* payload, size_t length);

// The message's name as the ladder shows it; `unknownCallState` names an unlisted call state
// "CallState (unknown)" instead of "CallState".
std::string MessageName(const Message& message, bool unknownCallState = false);

// "%s::%d:%s:%d" with the call manager's side (port 2000) first; empty without one.
std::string FlowKey(const std::string& sourceAddress, int sourcePort,
                    const std::string& destAddress, int destPort);

} // namespace Skinny

// The Skinny call of a phone's connection, found in the "Skinny" list; null when absent or
// complete.
std::shared_ptr<CSkinnyCall> FindSkinnyCall(const CAPO& flow);

// The readable text of one stored message (header included); empty for a message that is not
// exactly `length` bytes, has a non-zero reserved word, or has no body to show.
std::string FormatSkinnyMessage(const uint8_t* bytes, size_t length);
