#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>

// Where a message goes: the main view's window or the main frame's.
enum class MessageTarget { MainView, MainFrame };

// One window message from the analyzer to the user interface: the message number, a small
// integer argument and the object concerned (a call, a registration, an alert, a text...).
struct ViewMessage {
    MessageTarget target = MessageTarget::MainView;
    unsigned id = 0;
    std::int64_t wParam = 0;
    std::shared_ptr<void> object;
    const std::type_info* objectType = nullptr;

    // The object as a T, or null when there is none or it was posted as another type: the
    // receiver reads it as the very type it was posted with (post a SIP call as the base call
    // type when the receiver expects that).
    template <class T>
    std::shared_ptr<T> Object() const {
        if (!object || !objectType || *objectType != typeid(T))
            return nullptr;
        return std::static_pointer_cast<T>(object);
    }
};

// Receives the messages. It is called on the posting thread and must not block; the GUI's sink
// hands each message to its event loop.
class ViewMessageSink {
public:
    virtual ~ViewMessageSink() = default;
    virtual void Deliver(ViewMessage message) = 0;
};

// The analyzer's only way to the user interface. Any thread may post; with no sink installed
// (no window yet, quiet tools, most tests) a message is dropped.
class MessageBus {
public:
    template <class T>
    static bool PostViewMessage(unsigned id, std::shared_ptr<T> object) {
        return Post(Make(MessageTarget::MainView, id, 0, std::move(object)));
    }
    template <class T>
    static bool PostViewMessage(unsigned id, std::int64_t wParam, std::shared_ptr<T> object) {
        return Post(Make(MessageTarget::MainView, id, wParam, std::move(object)));
    }
    static bool PostViewMessage(unsigned id, std::int64_t wParam = 0);

    template <class T>
    static bool PostFrameMessage(unsigned id, std::shared_ptr<T> object) {
        return Post(Make(MessageTarget::MainFrame, id, 0, std::move(object)));
    }
    template <class T>
    static bool PostFrameMessage(unsigned id, std::int64_t wParam, std::shared_ptr<T> object) {
        return Post(Make(MessageTarget::MainFrame, id, wParam, std::move(object)));
    }
    static bool PostFrameMessage(unsigned id, std::int64_t wParam = 0);

    // Hands the message to the sink; false when there is none and the message was dropped.
    static bool Post(ViewMessage message);

    // Installs the sink (null removes it) and returns the one it replaces.
    static std::shared_ptr<ViewMessageSink> SetSink(std::shared_ptr<ViewMessageSink> sink);
    // Whether anyone listens: lets a poster skip building a message nobody will read.
    static bool HasSink();

private:
    template <class T>
    static ViewMessage Make(MessageTarget target, unsigned id, std::int64_t wParam,
                            std::shared_ptr<T> object) {
        static_assert(!std::is_const_v<T>, "post objects as non-const");
        ViewMessage message{target, id, wParam, std::move(object), nullptr};
        if (message.object)
            message.objectType = &typeid(T);
        return message;
    }
};

// Installs a sink for the life of the object, then puts the previous one back.
class ScopedViewMessageSink {
public:
    explicit ScopedViewMessageSink(std::shared_ptr<ViewMessageSink> sink)
        : m_previous(MessageBus::SetSink(std::move(sink))) {}
    ~ScopedViewMessageSink() { MessageBus::SetSink(std::move(m_previous)); }
    ScopedViewMessageSink(const ScopedViewMessageSink&) = delete;
    ScopedViewMessageSink& operator=(const ScopedViewMessageSink&) = delete;

private:
    std::shared_ptr<ViewMessageSink> m_previous;
};
