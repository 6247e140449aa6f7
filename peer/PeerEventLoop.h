#pragma once

#include "platform/Thread.h"

#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <type_traits>

// The one thread of the peer fabric's network: every peer socket, the socket registry and the
// peer-send queue live on it and are touched only by the handlers it runs. Other threads hand it
// work with Post (or Call, which waits for the answer), so nothing of the network needs a lock.
class CPeerEventLoop {
public:
    CPeerEventLoop();
    // Stops the thread when it still runs.
    ~CPeerEventLoop();
    CPeerEventLoop(const CPeerEventLoop&) = delete;
    CPeerEventLoop& operator=(const CPeerEventLoop&) = delete;

    // Starts the thread ("PeerEventLoop"); false when it did not start or already runs.
    bool Start();
    // Ends the thread once the handler in hand is done; work not yet run is dropped.
    void Stop();
    bool IsRunning() const { return m_running; }

    asio::io_context& Context() { return m_context; }

    // Whether the calling thread is the loop's own.
    bool IsLoopThread() const { return std::this_thread::get_id() == m_threadId.load(); }

    // Runs `work` on the loop thread, later.
    template <class Work>
    void Post(Work&& work) {
        asio::post(m_context, std::forward<Work>(work));
    }

    // Runs `work` on the loop thread and returns its result; on the loop thread itself it runs at
    // once. Nullopt when the loop does not run (or stopped before it got to the work).
    template <class Work, class Result = std::invoke_result_t<Work>>
    std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> Call(Work&& work) {
        using Answer = std::conditional_t<std::is_void_v<Result>, bool, Result>;
        if (IsLoopThread())
            return Run<Answer>(work);
        if (!m_running)
            return std::nullopt;
        auto promise = std::make_shared<std::promise<Answer>>();
        std::future<Answer> future = promise->get_future();
        Post([promise, work = std::forward<Work>(work)]() mutable {
            promise->set_value(Run<Answer>(work));
        });
        // A loop that stops first drops the work, and with it the promise: the wait ends.
        try {
            return future.get();
        } catch (const std::future_error&) {
            return std::nullopt;
        }
    }

private:
    template <class Answer, class Work>
    static Answer Run(Work& work) {
        if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
            work();
            return true;
        } else {
            return work();
        }
    }

    asio::io_context m_context;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> m_guard;
    Thread m_thread;
    std::atomic<std::thread::id> m_threadId{};
    std::atomic<bool> m_running{false};
};
