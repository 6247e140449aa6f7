// A minimal in-process server: one class, its factory, and self-registration.

#include "platform/com/ComServer.h"
#include "tests/platform/com/module/TestCounter.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

ComModule g_module;

class CTestCounter final : public ComObject<ITestCounter, IID_ITestCounter> {
public:
    explicit CTestCounter(ComModule& module) : ComObject(module) {}

    int Increment() override { return ++m_count; }

private:
    int m_count = 0;
};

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
    return ComRegisterModule(CLSID_TestCounter, reinterpret_cast<const void*>(&DllRegisterServer),
                             registryFile);
}

TEST_EXPORT HRESULT DllUnregisterServer(const char* registryFile) {
    return ComUnregisterModule(CLSID_TestCounter, registryFile);
}
