#include "tests/trapgen/SignalcastLibrary.h"

#include "platform/com/ComClient.h"

#include <gtest/gtest.h>

namespace testkit {

SignalcastLibrary::SignalcastLibrary() : m_registry(m_dir / "com-classes.reg") {
    std::string error;
    HRESULT hr = ComRegisterServer(SIGNALCAST_LIBRARY, m_registry, &error);
    EXPECT_EQ(hr, S_OK) << error;
}

ComPtr<IVexSignalcast> SignalcastLibrary::Create() {
    ComPtr<IVexSignalcast> object;
    std::string error;
    HRESULT hr =
        ComCreateInstance(m_registry, CLSID_VexSignalcast, IID_IVexSignalcast, object, &error);
    EXPECT_EQ(hr, S_OK) << error;
    return object;
}

} // namespace testkit
