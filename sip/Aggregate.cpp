#include "sip/Aggregate.h"

#include "sip/NumericLines.h"
#include "sip/SipHeaderTable.h"
#include "sip/SipMessageParser.h"
#include "sip/SipText.h"

#include <algorithm>

namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
// How many limits of unread text the accumulator holds before it gives up on its reader.
constexpr std::size_t kBufferedLimits = 4;

// The length of the header block at the start of `text`, its empty line included; 0 when the
// empty line has not arrived.
std::size_t HeaderLength(std::string_view text) {
    const std::size_t end = text.find(kHeaderEnd);
    return end == std::string_view::npos ? 0 : end + kHeaderEnd.size();
}

bool StartsContinuation(std::string_view text) {
    return !text.empty() && (text.front() == ' ' || text.front() == '\t');
}

} // namespace

std::size_t ReadContentLength(std::string_view headers) {
    std::string_view rest = headers;
    bool first = true;
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        const bool startLine = first;
        first = false;
        if (startLine || !IsSipHeader(line, "Content-Length", "l"))
            continue;
        // A folded value continues on the lines that start with white space.
        std::string text(line);
        while (StartsContinuation(rest)) {
            const std::size_t next = rest.find("\r\n");
            text.append(rest.substr(0, next));
            rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 2);
        }
        CContentLengthLine contentLength;
        contentLength.ParseLine(text);
        return static_cast<std::size_t>(std::max(contentLength.GetContentLength(), 0));
    }
    return 0;
}

CAggregate::CAggregate(std::size_t maxMessageLength)
    : m_maxMessageLength(std::max<std::size_t>(maxMessageLength, kHeaderEnd.size() + 1)) {}

void CAggregate::Clear() {
    m_text.clear();
    m_skip = 0;
}

void CAggregate::DropLeadingWhiteSpace() {
    const std::size_t keep = siptext::TrimLeft(m_text).size();
    m_text.erase(0, m_text.size() - keep);
}

int CAggregate::Append(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        ++m_faults.nulBytes;
    const std::size_t skipped = std::min(m_skip, text.size());
    m_skip -= skipped;
    text.remove_prefix(skipped);
    DropLeadingWhiteSpace();
    if (m_text.size() + text.size() > kBufferedLimits * m_maxMessageLength) {
        ++m_faults.overflow;
        m_text.clear();
    }
    m_text.append(text);
    return 1;
}

std::size_t CAggregate::GetNextMessage(std::string& message) {
    for (;;) {
        DropLeadingWhiteSpace();
        const std::size_t headerLength = HeaderLength(m_text);
        if (headerLength == 0) {
            if (m_text.size() > m_maxMessageLength) {
                ++m_faults.oversized;
                m_text.clear();
            }
            return 0;
        }
        const std::string_view headers(m_text.data(), headerLength);
        const std::size_t total = headerLength + ReadContentLength(headers);
        if (total > m_maxMessageLength) {
            ++m_faults.oversized;
            const std::size_t dropped = std::min(total, m_text.size());
            m_skip = std::min(total - dropped, m_maxMessageLength);
            m_text.erase(0, dropped);
            continue;
        }
        if (m_text.size() < total)
            return 0;
        if (CSipMessageParser::ClassifyMethod(headers) == 0) {
            // Only this message goes; the complete messages behind it are still good.
            ++m_faults.unknownMethod;
            m_text.erase(0, total);
            continue;
        }
        message.assign(m_text, 0, total);
        m_text.erase(0, total);
        return total;
    }
}

std::string_view SplitSipMessages(std::string_view text, std::string& message) {
    const std::string_view trimmed = siptext::TrimLeft(text);
    const std::size_t skipped = text.size() - trimmed.size();
    std::size_t length = HeaderLength(trimmed);
    if (length == 0 || length == trimmed.size()) {
        length = trimmed.size();
    } else {
        // The body is counted from right after the empty line, as its sender counted it.
        const std::string_view headers = trimmed.substr(0, length);
        if (CSipMessageParser::ClassifyMethod(headers) != 0)
            length += std::min(ReadContentLength(headers), trimmed.size() - length);
    }
    message.assign(trimmed.substr(0, length));
    return text.substr(skipped + length);
}
