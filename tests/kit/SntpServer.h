#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace testkit {

// A time server on a loopback UDP port the kernel picks: each request it receives is handed
// to the answer function, whose bytes go back to the sender (nothing goes back for nullopt).
// Runs on a thread of its own until the object goes away.
class SntpServer {
public:
    using Answer =
        std::function<std::optional<std::vector<uint8_t>>(const uint8_t* request, size_t length)>;

    explicit SntpServer(Answer answer);
    ~SntpServer();
    SntpServer(const SntpServer&) = delete;
    SntpServer& operator=(const SntpServer&) = delete;

    // 0 when no socket could be bound.
    int Port() const { return m_port; }
    int Requests() const { return m_requests.load(); }

    // A well-formed server reply to `request`: mode 4, `stratum`, the leap bits given, the
    // request's transmit time echoed, and receive and transmit times `offsetSeconds` from now.
    static std::vector<uint8_t> Reply(const uint8_t* request, int stratum = 2, int leap = 0,
                                      double offsetSeconds = 0);

private:
    void Serve();

    Answer m_answer;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

} // namespace testkit
