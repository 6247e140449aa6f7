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

ComPtr<IVexSignalcast> SignalcastLibrary::CreateExample(int port) {
    auto object = Create();
    if (!object)
        return object;
    EXPECT_EQ(object->put_DestinationIP("127.0.0.1"), S_OK);
    EXPECT_EQ(object->put_DestinationPort(port), S_OK);
    EXPECT_EQ(object->put_Community("public"), S_OK);
    EXPECT_EQ(object->put_SendersOID("1.3.6.1.4.1.32473"), S_OK);
    EXPECT_EQ(object->put_SendersIP("192.0.2.10"), S_OK);
    EXPECT_EQ(object->put_GenericType(6), S_OK);
    EXPECT_EQ(object->put_SpecificType(1), S_OK);
    EXPECT_EQ(object->put_TimeStamp(12345), S_OK);
    EXPECT_EQ(object->put_RequestId(1), S_OK);
    return object;
}

} // namespace testkit
