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
    const uint8_t* bytes = nullptr; // the whole message, header first

    // Header and data.
    size_t Size() const { return kHeaderSize + dataSize; }

    // 0 for a field beyond the data.
    uint32_t Int(size_t offset) const;
    // The zero-padded text of `size` bytes at `offset`, cut at the data's end.
    std::string Text(size_t offset, size_t size) const;
};

// Message identifiers the Skinny layer acts on.
inline constexpr uint32_t kOnHook = 7;
inline constexpr uint32_t kOpenReceiveChannelAck = 34;
inline constexpr uint32_t kStartMediaTransmission = 138;
inline constexpr uint32_t kCallInfo = 143;
inline constexpr uint32_t kOpenReceiveChannel = 261;
inline constexpr uint32_t kConnectionsStatisticsReq = 263;
inline constexpr uint32_t kDialedNumber = 285;
inline constexpr uint32_t kCallInfoV2 = 330;

// Phones of protocol version 17 and later put their version in the reserved word and send every
// address as a 4-byte family (0 IPv4, 1 IPv6) followed by 16 address bytes; older ones send the
// bare 4 IPv4 bytes.
inline constexpr uint32_t kFamilyAddressVersion = 0x11;

// A media address and port carried by a message; `valid` is false for an address that is not
// IPv4 or that the message's data does not hold.
struct MediaAddress {
    std::string address;
    uint32_t port = 0;
    bool valid = false;
};

// Where the phone listens (OpenReceiveChannelAck) or where it is told to send
// (StartMediaTransmission); an invalid address for any other message.
MediaAddress ReadMediaAddress(const Message& message);

// The party texts of a CallInfoV2 message (identifier 330): zero-terminated texts after eight
// integers, in the order calling number, alternate calling number, called number, original
// called number, last redirecting number, four voice mailboxes, calling name, called name. Texts
// are read only from the first 288 bytes of the data and cut to 31 characters.
struct CallParties {
    std::string callingNumber;
    std::string calledNumber;
    std::string callingName;
    std::string calledName;
};
CallParties ReadCallInfoV2(const Message& message);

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
