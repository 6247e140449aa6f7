#pragma once

#include "platform/com/ComTypes.h"

#include <atomic>
#include <new>

// Helpers for the server side of an in-process class: the module's count of live objects and
// factory locks, a reference-counted object base, and a class factory for one class.

// Live objects and factory locks of one server module; the module may be unloaded at zero.
class ComModule {
public:
    void Lock() { m_locks.fetch_add(1, std::memory_order_relaxed); }
    void Unlock() { m_locks.fetch_sub(1, std::memory_order_acq_rel); }
    long LockCount() const { return m_locks.load(std::memory_order_acquire); }
    bool CanUnload() const { return LockCount() == 0; }

private:
    std::atomic<long> m_locks{0};
};

// The reference count of one object, which holds its module while it lives.
class ComRefCount {
public:
    explicit ComRefCount(ComModule& module) : m_module(module) { m_module.Lock(); }
    ~ComRefCount() { m_module.Unlock(); }
    ComRefCount(const ComRefCount&) = delete;
    ComRefCount& operator=(const ComRefCount&) = delete;

    uint32_t Increment() { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Decrement() { return m_count.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
    ComModule& m_module;
    std::atomic<uint32_t> m_count{1};
};

// The IUnknown part of an object that offers one interface besides IUnknown: `Iid` names it.
// The object holds its module while it lives and deletes itself at the last Release.
template <class Interface, const Guid& Iid>
class ComObject : public Interface {
public:
    explicit ComObject(ComModule& module) : m_refs(module) {}
    virtual ~ComObject() = default;

    HRESULT QueryInterface(const Guid& iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != Iid)
            return E_NOINTERFACE;
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override {
        uint32_t left = m_refs.Decrement();
        if (left == 0)
            delete this;
        return left;
    }

private:
    ComRefCount m_refs;
};

// The class factory of `T`, which must be constructible from its module. Aggregation is not
// offered.
template <class T>
class ComClassFactory final : public ComObject<IClassFactory, IID_IClassFactory> {
public:
    explicit ComClassFactory(ComModule& module) : ComObject(module), m_module(module) {}

    HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        T* object = new (std::nothrow) T(m_module);
        if (!object)
            return E_OUTOFMEMORY;
        HRESULT hr = object->QueryInterface(iid, out);
        object->Release(); // the caller's reference, if any, keeps it alive
        return hr;
    }
    HRESULT LockServer(bool lock) override {
        if (lock)
            m_module.Lock();
        else
            m_module.Unlock();
        return S_OK;
    }

private:
    ComModule& m_module;
};

// Hands out a new factory of `T` for DllGetClassObject.
template <class T>
HRESULT ComGetClassObject(ComModule& module, const Guid& iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    auto* factory = new (std::nothrow) ComClassFactory<T>(module);
    if (!factory)
        return E_OUTOFMEMORY;
    HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

// What DllRegisterServer and DllUnregisterServer of a one-class server do: record the
// library holding `addressInModule` (its absolute path, as the loader knows it) for the class
// in the registry file, or remove the class. A null or empty file name means the default file.
HRESULT ComRegisterModule(const Guid& clsid, const void* addressInModule, const char* registryFile);
HRESULT ComUnregisterModule(const Guid& clsid, const char* registryFile);
