#pragma once

#include "platform/com/ComTypes.h"

// The one interface of the test server: a counter.
class ITestCounter : public IUnknown {
public:
    virtual int Increment() = 0;

protected:
    ~ITestCounter() = default;
};

inline constexpr Guid CLSID_TestCounter = MakeGuid("{1D5B0A61-3C2E-4F7A-9B8D-0E6C5A4B3F21}");
inline constexpr Guid IID_ITestCounter = MakeGuid("{7A2E9C14-58B3-4D06-A1F9-3B6E2D8C0F57}");
