#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/ComRegistry.h"
#include "platform/com/IVexSignalcast.h"
#include "tests/kit/TestPaths.h"

namespace testkit {

// libsignalcast.so as the probe meets it: registered in a registry file of a TempDir and
// loaded through platform/com.
class SignalcastLibrary {
public:
    SignalcastLibrary();

    const CComRegistry& Registry() const { return m_registry; }
    // A new trap generator object (null, with the reason in the test's failure, on error).
    ComPtr<IVexSignalcast> Create();
    // A new object with the settings of the worked examples, aimed at 127.0.0.1:port:
    // community "public", enterprise 1.3.6.1.4.1.32473, agent 192.0.2.10, generic type 6,
    // specific type 1, time stamp 12345, request id 1, no bindings yet.
    ComPtr<IVexSignalcast> CreateExample(int port);

private:
    TempDir m_dir;
    CComRegistry m_registry;
};

} // namespace testkit
