#pragma once

#include "platform/MessageBus.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace testkit {

// A message-bus sink that keeps every message it receives, for tests. Install it with
// ScopedViewMessageSink:
//     auto sink = std::make_shared<testkit::RecordingSink>();
//     ScopedViewMessageSink installed(sink);
class RecordingSink : public ViewMessageSink {
public:
    void Deliver(ViewMessage message) override;

    // A copy of what has arrived so far, in arrival order.
    std::vector<ViewMessage> Messages() const;
    size_t Count() const;
    // How many messages with this number have arrived.
    size_t Count(unsigned id) const;
    // The ids in arrival order (handy for comparing a whole sequence at once).
    std::vector<unsigned> Ids() const;
    // Waits until at least `count` messages have arrived; false when the time runs out.
    bool WaitForCount(size_t count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<ViewMessage> m_messages; // guarded by m_mutex
};

} // namespace testkit
