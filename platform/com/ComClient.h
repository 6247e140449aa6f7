#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/ComTypes.h"

#include <filesystem>
#include <string>

class CComRegistry;

// Creates an object of a registered class: finds the class's library in the registry, loads it
// (once per process) from its absolute path, asks it for its class factory and the factory for
// the object, and returns the interface `iid` in *out. On failure *out is null and *error, when
// given, says why.
HRESULT ComCreateInstance(const CComRegistry& registry, const Guid& clsid, const Guid& iid,
                          void** out, std::string* error = nullptr);

template <class T>
HRESULT ComCreateInstance(const CComRegistry& registry, const Guid& clsid, const Guid& iid,
                          ComPtr<T>& out, std::string* error = nullptr) {
    return ComCreateInstance(registry, clsid, iid, out.Receive(), error);
}

// Lets the library at `library` (an absolute path) register itself in the registry: it is
// loaded and its DllRegisterServer is called with the registry's file. Nothing runs through a
// shell. A relative path is refused.
HRESULT ComRegisterServer(const std::filesystem::path& library, const CComRegistry& registry,
                          std::string* error = nullptr);
HRESULT ComUnregisterServer(const std::filesystem::path& library, const CComRegistry& registry,
                            std::string* error = nullptr);

// Unloads the loaded libraries whose DllCanUnloadNow agrees. Returns how many were unloaded.
int ComFreeUnusedLibraries();
