#pragma once

#include "platform/com/ComServer.h"
#include "platform/com/IVexSignalcast.h"

#include <memory>
#include <string>
#include <string_view>

class CSnmpMessage;
class CSnmpValue;

// The trap generator object. It keeps the trap's settings and a pending message whose varbind
// list collects the bindings; each send fills in the PDU from the settings and sends the
// message through a UDP sender of its own.
//
// Like every COM object of the apartment model it is used by one thread at a time.
class CVexSignalcast final : public ComObject<IVexSignalcast, IID_IVexSignalcast> {
public:
    explicit CVexSignalcast(ComModule& module);
    ~CVexSignalcast() override;

    HRESULT put_Community(const char* community) override;
    HRESULT put_DestinationIP(const char* destination) override;
    HRESULT put_DestinationPort(int32_t port) override;
    HRESULT put_GenericType(int16_t type) override;
    HRESULT put_SpecificType(int32_t type) override;
    HRESULT put_RequestId(int32_t id) override;
    HRESULT put_TimeStamp(int32_t hundredths) override;
    HRESULT put_SendersOID(const char* oid) override;
    HRESULT put_SendersIP(const char* address) override;

    HRESULT AddStringVarbind(const char* oid, const char* value) override;
    HRESULT AddIpAddressVarbind(const char* oid, const char* value) override;
    HRESULT AddOidVarbind(const char* oid, const char* value) override;
    HRESULT AddOctetVarbind(const char* oid, const char* value) override;
    HRESULT AddCounterVarbind(const char* oid, int32_t value) override;
    HRESULT AddGaugeVarbind(const char* oid, int32_t value) override;
    HRESULT AddIntegerVarbind(const char* oid, int32_t value) override;
    HRESULT AddTimetickVarbind(const char* oid, int32_t value) override;

    HRESULT SendV1Trap() override;
    HRESULT SendV2cTrap() override;

    const char* ErrorText() override { return m_error.c_str(); }

private:
    HRESULT Invalid(std::string why);
    HRESULT Succeed();
    HRESULT AddVarbind(const char* oid, std::unique_ptr<CSnmpValue> value,
                       const std::string& valueError);
    HRESULT Send();

    std::unique_ptr<CSnmpMessage> m_message;
    std::string m_community = "public";
    std::string m_sendersOid;
    std::string m_sendersIp;
    std::string m_destination;
    int32_t m_port = 162;
    int32_t m_requestId;
    int32_t m_timeStamp;
    int32_t m_genericType = 6;
    int32_t m_specificType = 1;
    std::string m_error;
};

// The module of the library: its live objects and factory locks.
ComModule& SignalcastModule();

// The enterprise of traps whose sender set none.
inline constexpr const char* kDefaultSendersOid = "1.3.6.1.4.1.32473";
// This host's first IPv4 address, looked up once per process; "240.30.20.10" when the host
// name cannot be resolved.
std::string DefaultSendersIp();
// The hosting process's age in hundredths of a second, as SNMP's TimeTicks count it.
int32_t ProcessUptimeHundredths();
