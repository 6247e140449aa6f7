// A minimal in-process server: one class, its factory, and self-registration.

#include "platform/com/ComRegistry.h"
#include "platform/com/ComServer.h"
#include "tests/platform/com/module/TestCounter.h"

#include <dlfcn.h>
#include <filesystem>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

ComModule g_module;

class CTestCounter final : public ITestCounter {
public:
    explicit CTestCounter(ComModule& module) : m_refs(module) {}

    HRESULT QueryInterface(const Guid& iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_ITestCounter)
            return E_NOINTERFACE;
        *out = static_cast<ITestCounter*>(this);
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
    int Increment() override { return ++m_count; }

private:
    ~CTestCounter() = default;

    ComRefCount m_refs;
    int m_count = 0;
};

std::filesystem::path OwnPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnPath), &info) == 0 || !info.dli_fname)
        return {};
    return std::filesystem::canonical(info.dli_fname);
}

} // namespace

TEST_EXPORT HRESULT DllGetClassObject(const Guid* clsid, const Guid* iid, void** out) {
    if (!clsid || !iid || !out)
        return E_POINTER;
    *out = nullptr;
    if (*clsid != CLSID_TestCounter)
        return CLASS_E_CLASSNOTAVAILABLE;
    return ComGetClassObject<CTestCounter>(g_module, *iid, out);
}

TEST_EXPORT HRESULT DllCanUnloadNow() {
    return g_module.CanUnload() ? S_OK : S_FALSE;
}

TEST_EXPORT HRESULT DllRegisterServer(const char* registryFile) {
    CComRegistry registry(registryFile);
    return registry.Register(CLSID_TestCounter, OwnPath(), nullptr) ? S_OK : SELFREG_E_CLASS;
}

TEST_EXPORT HRESULT DllUnregisterServer(const char* registryFile) {
    CComRegistry registry(registryFile);
    return registry.Unregister(CLSID_TestCounter, nullptr) ? S_OK : SELFREG_E_CLASS;
}
