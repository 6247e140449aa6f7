#include "platform/com/ComServer.h"

#include "platform/com/ComRegistry.h"

#include <dlfcn.h>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

fs::path RegistryFile(const char* registryFile) {
    if (registryFile && registryFile[0] != '\0')
        return registryFile;
    return CComRegistry::DefaultFile();
}

} // namespace

HRESULT ComRegisterModule(const Guid& clsid, const void* addressInModule,
                          const char* registryFile) {
    Dl_info info{};
    if (dladdr(addressInModule, &info) == 0 || !info.dli_fname)
        return SELFREG_E_CLASS;
    std::error_code ec;
    fs::path self = fs::canonical(info.dli_fname, ec);
    if (ec)
        return SELFREG_E_CLASS;
    CComRegistry registry(RegistryFile(registryFile));
    return registry.Register(clsid, self, nullptr) ? S_OK : SELFREG_E_CLASS;
}

HRESULT ComUnregisterModule(const Guid& clsid, const char* registryFile) {
    CComRegistry registry(RegistryFile(registryFile));
    return registry.Unregister(clsid, nullptr) ? S_OK : SELFREG_E_CLASS;
}
