#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>

class CappedText;
class CClock_Time;
class CH323Call;
class CVoIPCall;
struct PacketDetailCall;

namespace asn1 {
class Value;
class World;
} // namespace asn1

// The report-access mutex: the H.323 detail texts share the print worlds, so one prints at a
// time. The texts take it themselves; it is recursive so that a caller that waits for it with
// a bound of its own (and says so in its log when the wait fails) may hold it around them.
std::recursive_timed_mutex& ReportAccessMutex();

// What the packet detail header shows of an H.323 call: its aliases and identifiers.
void FillH323DetailCall(const CH323Call& call, PacketDetailCall& detail);

// Empties `out` and, with `header` 1, begins it with the packet detail block of `call`: the
// aliases and identifiers of an H.323 call, the addresses and ports of any packet.
void BeginH323DetailText(const CVoIPCall* call, std::string& out, const CClock_Time& captureTime,
                         const std::string& sourceAddress, const std::string& destAddress,
                         int sourcePort, int destPort, int header);

// Appends the value notation of `value` (PDU `pdu` of the world's module), line by line.
void AppendValueNotation(asn1::World& world, int pdu, const asn1::Value& value, CappedText& text);

// The runtime's error text from its seventh character on (after the six-character code).
std::string ErrorTextAfterCode(const asn1::World& world);

// The stored bytes of a message as a span; empty for null bytes or a length below 1.
inline std::span<const uint8_t> MessageOctets(const uint8_t* bytes, int length) {
    return bytes != nullptr && length > 0
               ? std::span<const uint8_t>(bytes, static_cast<size_t>(length))
               : std::span<const uint8_t>();
}
