// The entry points of libsignalcast.so: the class factory of the trap generator, the unload
// check, and self-registration in the probe's class registry.

#include "platform/com/ComRegistry.h"
#include "platform/com/ComServer.h"
#include "trapgen/VexSignalcast.h"

#include <dlfcn.h>
#include <filesystem>

#define SIGNALCAST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The library's own absolute path, as the loader knows it.
std::filesystem::path OwnPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnPath), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code ec;
    auto path = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::filesystem::path() : path;
}

std::filesystem::path RegistryFile(const char* registryFile) {
    if (registryFile && registryFile[0] != '\0')
        return registryFile;
    return CComRegistry::DefaultFile();
}

} // namespace

SIGNALCAST_EXPORT HRESULT DllGetClassObject(const Guid* clsid, const Guid* iid, void** out) {
    if (!clsid || !iid || !out)
        return E_POINTER;
    *out = nullptr;
    if (*clsid != CLSID_VexSignalcast)
        return CLASS_E_CLASSNOTAVAILABLE;
    return ComGetClassObject<CVexSignalcast>(SignalcastModule(), *iid, out);
}

SIGNALCAST_EXPORT HRESULT DllCanUnloadNow() {
    return SignalcastModule().CanUnload() ? S_OK : S_FALSE;
}

SIGNALCAST_EXPORT HRESULT DllRegisterServer(const char* registryFile) {
    std::filesystem::path self = OwnPath();
    if (self.empty())
        return SELFREG_E_CLASS;
    CComRegistry registry(RegistryFile(registryFile));
    return registry.Register(CLSID_VexSignalcast, self, nullptr) ? S_OK : SELFREG_E_CLASS;
}

SIGNALCAST_EXPORT HRESULT DllUnregisterServer(const char* registryFile) {
    CComRegistry registry(RegistryFile(registryFile));
    return registry.Unregister(CLSID_VexSignalcast, nullptr) ? S_OK : SELFREG_E_CLASS;
}
