// The inbound path of a peer link without its socket: the stream cutter fed read by read (each
// byte 0xFF ends a read), every message it yields handled as the command thread handles it
// (parsed, and posted when it names this probe), and the whole input as one datagram. The first
// byte's low bit makes the input arrive as a datagram only.
// No crash, nothing held past the message limit, the link closed whenever the cutter says so.
#include "peer/InboundPeerMessage.h"
#include "peer/PeerSocketStream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (size > 0 && (data[0] & 1) != 0) {
        if (CPeerSocketStream::CheckDatagram(input.substr(1)))
            HandlePeerQueueData(
                CPeerQueueData(1, std::string(input.substr(1)), CPeerQueueData::kMessage));
        return 0;
    }
    CPeerSocketStream stream;
    std::string_view rest = input;
    while (!rest.empty()) {
        const std::size_t cut = rest.find('\xff');
        std::vector<std::string> messages;
        const CPeerSocketStream::Verdict verdict = stream.Append(rest.substr(0, cut), messages);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        for (const std::string& message : messages) {
            if (message.size() > CPeerSocketStream::kMaxMessageLength)
                __builtin_trap();
            HandlePeerQueueData(CPeerQueueData(2, message, CPeerQueueData::kMessage));
        }
        if (stream.GetBufferedLength() > 4 * CPeerSocketStream::kMaxMessageLength)
            __builtin_trap();
        if (verdict == CPeerSocketStream::Verdict::Close)
            break;
    }
    HandlePeerQueueData(CPeerQueueData(2, std::string(), CPeerQueueData::kSocketClosed));
    return 0;
}
