#pragma once

#include "platform/MessageBus.h"

#include <chrono>
#include <condition_variable>
#include <memory>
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
    // The objects of the messages with this number that are `T`s, in arrival order; `Posted` is
    // the type the messages were posted with (a base of `T`).
    template <class T, class Posted = T>
    std::vector<std::shared_ptr<T>> Objects(unsigned id) const {
        std::vector<std::shared_ptr<T>> objects;
        for (const ViewMessage& message : Messages()) {
            if (message.id != id)
                continue;
            if (auto object = std::dynamic_pointer_cast<T>(message.Object<Posted>()))
                objects.push_back(std::move(object));
        }
        return objects;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<ViewMessage> m_messages; // guarded by m_mutex
};

} // namespace testkit
