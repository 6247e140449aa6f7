#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/ComRegistry.h"
#include "tests/kit/TestPaths.h"
#include "trapgen/IVexSignalcast.h"

namespace testkit {

// libsignalcast.so as the probe meets it: registered in a registry file of a TempDir and
// loaded through platform/com.
class SignalcastLibrary {
public:
    SignalcastLibrary();

    const CComRegistry& Registry() const { return m_registry; }
    // A new trap generator object (null, with the reason in the test's failure, on error).
    ComPtr<IVexSignalcast> Create();

private:
    TempDir m_dir;
    CComRegistry m_registry;
};

} // namespace testkit
