#pragma once

#include "platform/com/ComTypes.h"

#include <utility>

// Holds one counted reference to an interface and releases it when it goes away.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr& other) : m_ptr(other.m_ptr) {
        if (m_ptr)
            m_ptr->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }

    // Takes over a reference that the caller already owns.
    static ComPtr Adopt(T* ptr) {
        ComPtr result;
        result.m_ptr = ptr;
        return result;
    }

    void Reset() {
        if (T* ptr = std::exchange(m_ptr, nullptr))
            ptr->Release();
    }
    // The slot to receive a new reference (from QueryInterface or CreateInstance).
    void** Receive() {
        Reset();
        return reinterpret_cast<void**>(&m_ptr);
    }

    T* Get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

    // Asks the held object for another interface.
    template <class U>
    HRESULT As(const Guid& iid, ComPtr<U>& out) const {
        if (!m_ptr)
            return E_POINTER;
        return m_ptr->QueryInterface(iid, out.Receive());
    }

private:
    T* m_ptr = nullptr;
};
