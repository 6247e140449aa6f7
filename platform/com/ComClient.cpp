#include "platform/com/ComClient.h"

#include "platform/StrFormat.h"
#include "platform/com/ComRegistry.h"

#include <dlfcn.h>
#include <map>
#include <mutex>

namespace fs = std::filesystem;

namespace {

// Libraries stay loaded while any object of theirs may live; the map is process-wide because
// the dynamic loader is.
std::mutex g_modulesLock;
std::map<std::string, void*> g_modules;

HRESULT Fail(HRESULT hr, std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return hr;
}

// The loaded library at an absolute path (loaded now when it is not yet).
void* LoadModule(const fs::path& library, std::string* error) {
    if (!library.is_absolute()) {
        Fail(E_INVALIDARG, error,
             StrFormat("The library path '%s' is not absolute", library.c_str()));
        return nullptr;
    }
    std::error_code ec;
    if (!fs::is_regular_file(library, ec)) {
        Fail(E_FAIL, error, StrFormat("The library '%s' does not exist", library.c_str()));
        return nullptr;
    }
    std::lock_guard lock(g_modulesLock);
    auto found = g_modules.find(library.string());
    if (found != g_modules.end())
        return found->second;
    // A path with a slash is opened as it stands: no search path takes part.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        Fail(E_FAIL, error,
             StrFormat("Cannot load '%s': %s", library.c_str(), why ? why : "unknown error"));
        return nullptr;
    }
    g_modules.emplace(library.string(), handle);
    return handle;
}

template <class Fn>
Fn FindExport(void* module, const char* name) {
    return reinterpret_cast<Fn>(dlsym(module, name));
}

} // namespace

HRESULT ComCreateInstance(const CComRegistry& registry, const Guid& clsid, const Guid& iid,
                          void** out, std::string* error) {
    if (!out)
        return Fail(E_POINTER, error, "No place for the interface");
    *out = nullptr;
    auto library = registry.Find(clsid);
    if (!library)
        return Fail(REGDB_E_CLASSNOTREG, error,
                    StrFormat("The class %s is not registered in '%s'", clsid.ToText().c_str(),
                              registry.File().c_str()));
    void* module = LoadModule(*library, error);
    if (!module)
        return REGDB_E_CLASSNOTREG;
    auto getClassObject = FindExport<DllGetClassObjectFn>(module, "DllGetClassObject");
    if (!getClassObject)
        return Fail(CLASS_E_CLASSNOTAVAILABLE, error,
                    StrFormat("'%s' has no DllGetClassObject", library->c_str()));
    ComPtr<IClassFactory> factory;
    HRESULT hr = getClassObject(&clsid, &IID_IClassFactory, factory.Receive());
    if (FAILED(hr) || !factory)
        return Fail(FAILED(hr) ? hr : E_FAIL, error,
                    StrFormat("'%s' offers no factory for %s (0x%08X)", library->c_str(),
                              clsid.ToText().c_str(), static_cast<unsigned>(hr)));
    hr = factory->CreateInstance(nullptr, iid, out);
    if (FAILED(hr))
        return Fail(hr, error,
                    StrFormat("The factory of %s made no object with interface %s (0x%08X)",
                              clsid.ToText().c_str(), iid.ToText().c_str(),
                              static_cast<unsigned>(hr)));
    return hr;
}

namespace {

HRESULT CallRegistration(const fs::path& library, const CComRegistry& registry,
                         const char* exportName, std::string* error) {
    void* module = LoadModule(library, error);
    if (!module)
        return SELFREG_E_CLASS;
    auto entry = FindExport<DllRegisterServerFn>(module, exportName);
    if (!entry)
        return Fail(SELFREG_E_CLASS, error,
                    StrFormat("'%s' has no %s", library.c_str(), exportName));
    HRESULT hr = entry(registry.File().c_str());
    if (FAILED(hr))
        return Fail(hr, error,
                    StrFormat("%s of '%s' failed (0x%08X)", exportName, library.c_str(),
                              static_cast<unsigned>(hr)));
    return hr;
}

} // namespace

HRESULT ComRegisterServer(const fs::path& library, const CComRegistry& registry,
                          std::string* error) {
    return CallRegistration(library, registry, "DllRegisterServer", error);
}

HRESULT ComUnregisterServer(const fs::path& library, const CComRegistry& registry,
                            std::string* error) {
    return CallRegistration(library, registry, "DllUnregisterServer", error);
}

int ComFreeUnusedLibraries() {
    std::lock_guard lock(g_modulesLock);
    int unloaded = 0;
    for (auto it = g_modules.begin(); it != g_modules.end();) {
        auto canUnload = FindExport<DllCanUnloadNowFn>(it->second, "DllCanUnloadNow");
        if (canUnload && canUnload() == S_OK) {
            dlclose(it->second);
            it = g_modules.erase(it);
            ++unloaded;
        } else {
            ++it;
        }
    }
    return unloaded;
}
