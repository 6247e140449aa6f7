#pragma once

// Messages of the H.323 call in wiki__rtp_example.raw.pcap (10.1.3.143 calls 10.1.6.18), as
// `tshark -r wiki__rtp_example.raw.pcap -Y "h225 or h245" -T fields -e tcp.payload` shows them,
// without their 4-byte TPKT headers; and a helper to build variants of them.

#include <cstdint>
#include <string_view>
#include <vector>

namespace h323test {

using Bytes = std::vector<uint8_t>;

inline Bytes Hex(std::string_view text) {
    Bytes out;
    const auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(digit(text[i]) << 4 | digit(text[i + 1])));
    return out;
}

// Call signalling, 10.1.3.143:32803 <-> 10.1.6.18:1720, call reference 0x77F4.
// Frame 4: Setup (bearer capability, display "m.jemec", user-user).
inline constexpr std::string_view kSetup =
    "080277f40504038090a528086d2e6a656d6563007e00850520a8060008914a0004014006006d002e006a0065006d"
    "0065006322c00900003d1443616c6c67656e33323320706f67616373616d00000a302e39616c706861340000000a"
    "01061206b800f8fdf93ecd9ed6119ab2000476222017005d0d8007000a01038f80231100c0fef93ecd9ed6119ab2"
    "000476222017010001000100010002800100";
// Frames 6, 8, 10: Call Proceeding, Alerting, Connect (display "M.JEMEC", H.245 address
// 10.1.6.18:1232).
inline constexpr std::string_view kCallProceeding =
    "0802f7f4027e0034052180060008914a000322c0000000000333313069005200f0c01100c0fef93ecd9ed6119ab2"
    "0004762220170100010008800100";
inline constexpr std::string_view kAlerting =
    "0802f7f4017e0034052380060008914a000322c000000000033331306900520150c01100c0fef93ecd9ed6119ab2"
    "0004762220170100010008800100";
inline constexpr std::string_view kConnect =
    "0802f7f40728074d2e4a454d45437e004c0522c0060008914a0003000a01061204d022c000000000033331306900"
    "5200f8fdf93ecd9ed6119ab2000476222017170c001100c0fef93ecd9ed6119ab2000476222017010001000880010"
    "0";

inline constexpr std::string_view kCallIdentifier = "C0FEF93ECD9ED6119AB2000476222017";
inline constexpr std::string_view kConferenceId = "F8FDF93ECD9ED6119AB2000476222017";

// H.245, 10.1.3.143:32804 <-> 10.1.6.18:1232.
// Frame 28 (from .143): OLC channel 101, g711Alaw64k, RTCP 10.1.3.143:5001.
inline constexpr std::string_view kOlcFromCaller = "030000640c201d800b0d0001000a01038f138980";
// Frame 29 (from .18): OLC channel 61, RTCP 10.1.6.18:2007.
inline constexpr std::string_view kOlcFromCallee = "0300003c0c201d800a040001000a01061207d7";
// Frame 31 (from .143): OLCAck of channel 61, RTP 10.1.3.143:5000, RTCP 5001.
inline constexpr std::string_view kAckFromCaller =
    "22c0003c0280135c00000a01038f1388000a01038f1389010100";
// Frame 32 (from .18): OLCAck of channel 101, RTP 10.1.6.18:2006, RTCP 2007.
inline constexpr std::string_view kAckFromCallee =
    "22c000640480145c00000a01061207d6000a01061207d703000180";
// Frame 15 (from .18): terminalCapabilitySet; frame 26: masterSlaveDeterminationAck.
inline constexpr std::string_view kTerminalCapabilitySet =
    "0230010600088175000500801bc520401d00800000001bc5";
inline constexpr std::string_view kMasterSlaveAck = "2080";

} // namespace h323test

namespace h323test {

// ndpi__h323.pcap frame 66: Release Complete (reason undefinedReason), here with the call
// reference of the call above as the answering side sends it.
inline constexpr std::string_view kReleaseComplete =
    "0802f7f45a7e00220525c0060008914a00045808110024ab157276fa18109a58001321f0699002800100";
// ndpi__h323.pcap frame 47: a Setup whose conferenceID is sixteen zero octets, with a calling
// party number "17".
inline constexpr std::string_view kSetupZeroConference =
    "0802000105040388c0a56c04018031377e00670520a8060008914a000301400e004100420049004c0049005300"
    "20004300500058002000320030003000300080c0a8000106b8000000000000000000000000000000000000d10d80"
    "00110000000000000000000000000000000000010001000100010010800100";

} // namespace h323test
