#include "peer/PeerSocketStream.h"

#include "sip/SipMessageParser.h"

PeerSocketStatistics& PeerSocketCounters() {
    static PeerSocketStatistics counters;
    return counters;
}

CPeerSocketStream::CPeerSocketStream() : m_aggregate(kMaxMessageLength) {}

CPeerSocketStream::Verdict CPeerSocketStream::Append(std::string_view piece,
                                                     std::vector<std::string>& messages) {
    PeerSocketStatistics& counters = PeerSocketCounters();
    if (piece.find('\0') != std::string_view::npos) {
        ++counters.nulBytes;
        m_aggregate.Clear();
        return Verdict::Close;
    }
    const AggregateFaults before = m_aggregate.GetFaults();
    m_aggregate.Append(piece);
    std::string message;
    while (m_aggregate.GetNextMessage(message) != 0) {
        messages.push_back(std::move(message));
        message.clear();
    }
    const AggregateFaults& after = m_aggregate.GetFaults();
    counters.garbage += static_cast<int64_t>(after.unknownMethod - before.unknownMethod);
    const uint64_t lost = (after.oversized - before.oversized) + (after.overflow - before.overflow);
    if (lost == 0)
        return Verdict::Continue;
    counters.oversized += static_cast<int64_t>(lost);
    m_aggregate.Clear();
    return Verdict::Close;
}

bool CPeerSocketStream::CheckDatagram(std::string_view datagram) {
    PeerSocketStatistics& counters = PeerSocketCounters();
    if (datagram.find('\0') != std::string_view::npos) {
        ++counters.nulBytes;
        return false;
    }
    const std::string_view trimmed =
        datagram.substr(std::min(datagram.size(), datagram.find_first_not_of(" \t\r\n")));
    const std::size_t headerEnd = trimmed.find("\r\n\r\n");
    const std::size_t headerLength =
        headerEnd == std::string_view::npos ? trimmed.size() : headerEnd + 4;
    const std::string_view headers = trimmed.substr(0, headerLength);
    if (datagram.size() > kMaxMessageLength ||
        headerLength + ReadContentLength(headers) > kMaxMessageLength) {
        ++counters.oversized;
        return false;
    }
    if (CSipMessageParser::ClassifyMethod(headers) == 0) {
        ++counters.garbage;
        return false;
    }
    return true;
}
