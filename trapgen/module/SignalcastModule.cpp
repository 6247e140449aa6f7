// The entry points of libsignalcast.so: the class factory of the trap generator, the unload
// check, and self-registration in the probe's class registry.

#include "platform/com/ComServer.h"
#include "trapgen/VexSignalcast.h"

#define SIGNALCAST_EXPORT extern "C" __attribute__((visibility("default")))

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
    return ComRegisterModule(CLSID_VexSignalcast, reinterpret_cast<const void*>(&DllRegisterServer),
                             registryFile);
}

SIGNALCAST_EXPORT HRESULT DllUnregisterServer(const char* registryFile) {
    return ComUnregisterModule(CLSID_VexSignalcast, registryFile);
}
