#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class CAPO;
class CClock_Time;
class CPacket;
class CVoIPCall;

// Process-wide SIP traffic figures and the faults the analyzer met, zeroed with the other
// statistics. Any thread may read them; the IP thread raises them.
struct SipAnalyzerStatistics {
    std::atomic<int64_t> tcpPackets{0}; // SIP messages over TCP
    std::atomic<int64_t> tcpBytes{0};
    std::atomic<int64_t> udpPackets{0}; // SIP messages over UDP
    std::atomic<int64_t> udpBytes{0};
    std::atomic<int64_t> signallingBytes{0}; // every SIP message's length
    // Faults: text in which no SIP method could be found, messages of dialogs or registrations
    // that are not followed (and that may not start one), messages with parse errors, new calls
    // refused by the limits or the call filter, payloads too long to take, and messages read
    // despite a malformed header (a NUL byte in a header line).
    std::atomic<int64_t> notSip{0};
    std::atomic<int64_t> unknownDialog{0};
    std::atomic<int64_t> parseErrors{0};
    std::atomic<int64_t> refusedByLimit{0};
    std::atomic<int64_t> refusedByFilter{0};
    std::atomic<int64_t> oversized{0};
    std::atomic<int64_t> malformed{0};

    void Reset();
};

SipAnalyzerStatistics& SipStatistics();

// The longest SIP message the analyzer takes: any UDP payload fits. Over TCP the stream
// reassembly refuses messages longer than its own limit before they get here.
inline constexpr int kMaxSipMessageLength = 65535;

// The SIP layer. The UDP layer calls it with every datagram of a SIP flow (the packet's data is
// the UDP payload); the SIP stream layer calls it with every complete message of a SIP flow over
// TCP. Parses the message, finds or creates its call or registration, records the packet in it,
// reads its session description, applies the transaction rules and ends the call when a
// transaction ends it. Returns -1 when the message made the flow the signalling flow of a new
// call, else 0. Text that is no SIP, messages of unknown dialogs and refused calls are counted
// faults (SipStatistics), never errors of the IP thread. IP thread only.
short SIP_Analyzer(CPacket* packet, CAPO* flow);

// Installs SIP_Analyzer as the UDP layer's entry for SIP flows (which the SIP stream layer of
// the TCP layer hands its messages to as well), its statistics reset, and the parse of SIP
// datagrams ahead of the IP thread (SipLookAhead.h).
void InstallSipAnalyzer();

// The trace text of one SIP packet for the call trace files: with `withDetail` the packet detail
// header first, then CR LF, at most `length` bytes of `text` and "** eom **" CR LF. The output is
// at most kSipTraceTextLength bytes (the text is cut to fit).
inline constexpr size_t kSipTraceTextLength = 65536;
void FormatSipTraceText(const CVoIPCall* connection, const std::string& sourceAddress,
                        const std::string& destAddress, int sourcePort, int destPort,
                        const char* text, int length, std::string& out,
                        const CClock_Time& captureTime, int withDetail);
