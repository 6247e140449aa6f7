#include "trapgen/VexSignalcast.h"

#include "trapgen/SnmpIpAddress.h"
#include "trapgen/SnmpMessage.h"
#include "trapgen/SnmpOid.h"
#include "trapgen/SnmpString.h"
#include "trapgen/UdpSender.h"

#include <arpa/inet.h>
#include <chrono>
#include <ctime>
#include <fstream>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sstream>
#include <time.h>
#include <unistd.h>

namespace {

std::string_view Text(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

// Seconds since the machine started at which this process started, from /proc/self/stat.
bool ProcessStartSeconds(double& seconds) {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t afterName = stat.rfind(')');
    if (afterName == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(afterName + 1));
    std::string field;
    // Fields 3 to 21 come before the start time (field 22).
    for (int i = 3; i <= 21; ++i)
        fields >> field;
    unsigned long long ticks = 0;
    if (!(fields >> ticks))
        return false;
    long perSecond = sysconf(_SC_CLK_TCK);
    if (perSecond <= 0)
        return false;
    seconds = static_cast<double>(ticks) / static_cast<double>(perSecond);
    return true;
}

const auto g_loaded = std::chrono::steady_clock::now();

} // namespace

int32_t ProcessUptimeHundredths() {
    double age = -1;
    double started = 0;
    timespec now{};
    if (ProcessStartSeconds(started) && clock_gettime(CLOCK_BOOTTIME, &now) == 0)
        age = static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9 - started;
    if (age < 0) {
        auto since = std::chrono::steady_clock::now() - g_loaded;
        age = std::chrono::duration<double>(since).count();
    }
    // TimeTicks count modulo 2^32.
    auto hundredths = static_cast<uint64_t>(age * 100.0);
    return static_cast<int32_t>(static_cast<uint32_t>(hundredths));
}

std::string DefaultSendersIp() {
    static std::once_flag once;
    static std::string address;
    std::call_once(once, [] {
        address = "240.30.20.10";
        char host[256] = {};
        if (gethostname(host, sizeof(host) - 1) != 0)
            return;
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
            return;
        char text[INET_ADDRSTRLEN] = {};
        auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text)))
            address = text;
        freeaddrinfo(found);
    });
    return address;
}

ComModule& SignalcastModule() {
    static ComModule module;
    return module;
}

CVexSignalcast::CVexSignalcast(ComModule& module)
    : ComObject(module), m_message(std::make_unique<CSnmpMessage>()),
      m_sendersOid(kDefaultSendersOid), m_sendersIp(DefaultSendersIp()),
      m_requestId(static_cast<int32_t>(std::time(nullptr))),
      m_timeStamp(ProcessUptimeHundredths()) {}

CVexSignalcast::~CVexSignalcast() = default;

HRESULT CVexSignalcast::Invalid(std::string why) {
    m_error = std::move(why);
    return E_INVALIDARG;
}

HRESULT CVexSignalcast::Succeed() {
    m_error.clear();
    return S_OK;
}

HRESULT CVexSignalcast::put_Community(const char* community) {
    std::string error;
    if (!CSnmpString::FromText(Text(community), &error))
        return Invalid("Community: " + error);
    m_community = Text(community);
    return Succeed();
}

HRESULT CVexSignalcast::put_DestinationIP(const char* destination) {
    m_destination = Text(destination);
    return Succeed();
}

HRESULT CVexSignalcast::put_DestinationPort(int32_t port) {
    m_port = port;
    return Succeed();
}

HRESULT CVexSignalcast::put_GenericType(int16_t type) {
    m_genericType = type;
    return Succeed();
}

HRESULT CVexSignalcast::put_SpecificType(int32_t type) {
    m_specificType = type;
    return Succeed();
}

HRESULT CVexSignalcast::put_RequestId(int32_t id) {
    m_requestId = id;
    return Succeed();
}

HRESULT CVexSignalcast::put_TimeStamp(int32_t hundredths) {
    m_timeStamp = hundredths;
    return Succeed();
}

HRESULT CVexSignalcast::put_SendersOID(const char* oid) {
    std::string error;
    if (!CSnmpOid::FromText(Text(oid), &error))
        return Invalid("Senders OID: " + error);
    m_sendersOid = Text(oid);
    return Succeed();
}

HRESULT CVexSignalcast::put_SendersIP(const char* address) {
    std::string error;
    if (!CSnmpIpAddress::FromText(Text(address), &error))
        return Invalid("Senders IP: " + error);
    m_sendersIp = Text(address);
    return Succeed();
}

HRESULT CVexSignalcast::AddVarbind(const char* oid, std::unique_ptr<CSnmpValue> value,
                                   const std::string& valueError) {
    std::string error;
    auto name = CSnmpOid::FromText(Text(oid), &error);
    if (!name)
        return Invalid("Varbind name: " + error);
    if (!value)
        return Invalid("Varbind " + std::string(Text(oid)) + ": " + valueError);
    m_message->AddVarbind(std::make_unique<CSnmpVarbind>(std::move(name), std::move(value)));
    return Succeed();
}

HRESULT CVexSignalcast::AddStringVarbind(const char* oid, const char* value) {
    std::string error;
    auto made = CSnmpString::FromText(Text(value), &error);
    return AddVarbind(oid, std::move(made), error);
}

HRESULT CVexSignalcast::AddIpAddressVarbind(const char* oid, const char* value) {
    std::string error;
    auto made = CSnmpIpAddress::FromText(Text(value), &error);
    return AddVarbind(oid, std::move(made), error);
}

HRESULT CVexSignalcast::AddOidVarbind(const char* oid, const char* value) {
    std::string error;
    auto made = CSnmpOid::FromText(Text(value), &error);
    return AddVarbind(oid, std::move(made), error);
}

HRESULT CVexSignalcast::AddOctetVarbind(const char* oid, const char* value) {
    std::string error;
    auto made = CSnmpString::FromHexText(Text(value), &error);
    return AddVarbind(oid, std::move(made), error);
}

HRESULT CVexSignalcast::AddCounterVarbind(const char* oid, int32_t value) {
    return AddVarbind(oid, std::make_unique<CSnmpCounter>(value), {});
}

HRESULT CVexSignalcast::AddGaugeVarbind(const char* oid, int32_t value) {
    return AddVarbind(oid, std::make_unique<CSnmpGauge>(value), {});
}

HRESULT CVexSignalcast::AddIntegerVarbind(const char* oid, int32_t value) {
    return AddVarbind(oid, std::make_unique<CSnmpInteger>(value), {});
}

HRESULT CVexSignalcast::AddTimetickVarbind(const char* oid, int32_t value) {
    return AddVarbind(oid, std::make_unique<CSnmpTimeTick>(value), {});
}

HRESULT CVexSignalcast::Send() {
    CUdpSender sender(m_port, m_destination);
    if (sender.Send(*m_message) == 0) {
        m_error = sender.Error();
        return E_FAIL;
    }
    return Succeed();
}

HRESULT CVexSignalcast::SendV1Trap() {
    std::string error;
    CSnmpMessage& message = *m_message;
    message.SetPduType(kPduTrapV1);
    message.SetVersion(0);
    message.SetTimeStamp(m_timeStamp);
    if (!message.SetCommunity(m_community, &error) ||
        !message.SetEnterprise(m_sendersOid, &error) ||
        !message.SetAgentAddress(m_sendersIp, &error))
        return Invalid(error);
    message.SetGenericType(m_genericType);
    message.SetSpecificType(m_specificType);
    return Send();
}

HRESULT CVexSignalcast::SendV2cTrap() {
    std::string error;
    CSnmpMessage& message = *m_message;
    message.SetPduType(kPduTrapV2);
    message.SetVersion(1);
    if (!message.SetCommunity(m_community, &error))
        return Invalid(error);
    message.SetRequestId(m_requestId);
    message.SetErrorStatus(0);
    message.SetErrorIndex(0);
    if (!message.AddV2TrapVarbinds(m_timeStamp, m_sendersOid, m_genericType, m_specificType,
                                   &error))
        return Invalid(error);
    HRESULT hr = Send();
    // The leading pair belongs to this trap only: a later send builds its own.
    message.RemoveLeadingVarbinds(2);
    return hr;
}
