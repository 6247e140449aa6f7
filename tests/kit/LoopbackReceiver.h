#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

// A UDP socket bound to an ephemeral port of 127.0.0.1 that collects datagrams.
class LoopbackReceiver {
public:
    LoopbackReceiver();
    ~LoopbackReceiver();
    LoopbackReceiver(const LoopbackReceiver&) = delete;
    LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;

    int Port() const { return m_port; }
    // The next datagram, or nothing when none comes within the wait.
    std::optional<std::vector<uint8_t>>
    Receive(std::chrono::milliseconds wait = std::chrono::milliseconds(5000));

private:
    int m_socket = -1;
    int m_port = 0;
};

// Sends `count` datagrams holding `payload` to `port` of 127.0.0.1; false when one did not go.
bool SendLoopbackUdp(int port, const std::string& payload, int count);

} // namespace testkit
