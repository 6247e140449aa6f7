#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What an accumulator had to throw away. Each count is a protocol fault of the stream.
struct AggregateFaults {
    uint64_t unknownMethod = 0; // complete messages whose CSeq names no known method
    uint64_t oversized = 0;     // messages longer than the limit, or header text without end
    uint64_t overflow = 0;      // text dropped because complete messages were not taken out
    uint64_t nulBytes = 0;      // appended pieces holding a NUL byte (kept as they are)
};

// The text accumulator of one SIP byte stream (a TCP flow, a peer socket). Pieces of the stream
// go in with Append; complete messages (headers up to the empty line, then as many bytes as the
// Content-Length line announces) come out one at a time with GetNextMessage. White space between
// messages, such as keep-alive CR LF pairs, is skipped.
//
// Nothing grows without bound: a message longer than the limit is dropped (and up to one limit
// more of its announced body is skipped as it arrives), and header text that reaches the limit
// without its empty line is dropped. The driver takes messages out after every Append.
// Used by one thread at a time.
class CAggregate {
public:
    static constexpr std::size_t kAnalyzerMessageLength = 16384;
    static constexpr std::size_t kPeerMessageLength = 65536;

    explicit CAggregate(std::size_t maxMessageLength = kAnalyzerMessageLength);

    // Adds the next piece of the stream. Returns 1.
    int Append(std::string_view text);
    // Moves the next complete message into `message` and returns its length; 0 when no
    // complete message is there yet (`message` is then left alone).
    std::size_t GetNextMessage(std::string& message);

    std::size_t GetBufferedLength() const { return m_text.size(); }
    std::size_t GetMaxMessageLength() const { return m_maxMessageLength; }
    const AggregateFaults& GetFaults() const { return m_faults; }
    // Forgets everything buffered (a new connection on the same flow).
    void Clear();

private:
    void DropLeadingWhiteSpace();

    std::size_t m_maxMessageLength;
    std::string m_text;
    std::size_t m_skip = 0; // bytes of a dropped message's body still to come
    AggregateFaults m_faults;
};

// Cuts the first message off a datagram that may hold several: leading white space is skipped,
// then the headers up to the empty line and, when the Content-Length line announces a body, up
// to that many bytes after it. `message` receives the message; the result is the text after it.
std::string_view SplitSipMessages(std::string_view text, std::string& message);

// The Content-Length value of a header block (its first Content-Length or "l" line), 0 when it
// has none or the value is no number.
std::size_t ReadContentLength(std::string_view headers);
