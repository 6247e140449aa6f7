#include "media/SNMPTrapSender.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "media/AlertAlarm.h"
#include "media/SNMPSettings.h"
#include "platform/StrFormat.h"
#include "platform/com/ComClient.h"
#include "platform/com/ComRegistry.h"
#include "platform/com/IVexSignalcast.h"

#include <chrono>
#include <ctime>
#include <limits>
#include <system_error>

namespace {

constexpr const char* kLibraryName = "libsignalcast.so";

// Taken when the program's static objects are built, before start-up runs.
const std::chrono::steady_clock::time_point g_ProbeStart = std::chrono::steady_clock::now();

std::filesystem::path ProgramFolder() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty())
        return std::filesystem::current_path(error);
    return program.parent_path();
}

bool IsExistingFile(const std::filesystem::path& path) {
    std::error_code error;
    return path.is_absolute() && std::filesystem::is_regular_file(path, error);
}

int32_t ClampToInt32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The record's time in whole seconds as local "%m/%d/%y %H:%M:%S".
std::string TrapTimeText(const CAlertAlarm& record) {
    const time_t seconds = static_cast<time_t>(record.GetTime().GetSeconds());
    tm local{};
    char text[32] = "";
    if (localtime_r(&seconds, &local) != nullptr)
        std::strftime(text, sizeof text, "%m/%d/%y %H:%M:%S", &local);
    return text;
}

const char* KindBinding(const CAlertAlarm& record, const char** kindText) {
    if (record.IsAlarm()) {
        *kindText = "Alarm";
        return ".1.2";
    }
    if (record.IsNotification()) {
        *kindText = "Notification";
        return ".1.3";
    }
    *kindText = "Alert";
    return ".1.1";
}

// One binding K.n of an event.
struct EventBinding {
    enum class Type { IpAddress, String, Integer } type;
    std::string text;
    int32_t number = 0;
};

// The sixteen bindings under K, in their order. Two of them carried nothing in the original
// layout (the probe name, which no record fills, and a second copy of the destination name);
// they carry the event's text and its call id, which a receiver needs to tell the events of
// one call and their cause apart.
void EventBindings(const CAlertAlarm& record, EventBinding (&out)[16]) {
    using Type = EventBinding::Type;
    out[0] = {Type::IpAddress, record.GetProbeAddress()};
    out[1] = {Type::String, record.GetText()};
    out[2] = {Type::Integer, {}, record.GetComponent()};
    out[3] = {Type::Integer, {}, record.GetMetric()};
    out[4] = {Type::Integer, {}, record.GetSource()};
    out[5] = {Type::IpAddress, record.GetSourceAddress()};
    out[6] = {Type::String, record.GetSourceID()};
    out[7] = {Type::String, record.GetSourceName()};
    out[8] = {Type::IpAddress, record.GetDestAddress()};
    out[9] = {Type::String, record.GetDestID()};
    out[10] = {Type::String, record.GetDestName()};
    out[11] = {Type::String, record.GetCallID()};
    out[12] = {Type::String, StrFormat("%0.2f", record.GetThreshold())};
    out[13] = {Type::String, StrFormat("%0.2f", record.GetValue())};
    out[14] = {Type::String, TrapTimeText(record)};
    out[15] = {Type::Integer, {}, ClampToInt32(record.GetDuration() / 1000)};
}

HRESULT AddBinding(IVexSignalcast& generator, const std::string& oid, const EventBinding& binding) {
    switch (binding.type) {
    case EventBinding::Type::IpAddress:
        return generator.AddIpAddressVarbind(oid.c_str(), binding.text.c_str());
    case EventBinding::Type::String:
        return generator.AddStringVarbind(oid.c_str(), binding.text.c_str());
    case EventBinding::Type::Integer:
        return generator.AddIntegerVarbind(oid.c_str(), binding.number);
    }
    return E_FAIL;
}

// Logs a failed member with the generator's reason on a line of its own.
void LogGeneratorFailure(IVexSignalcast& generator, const std::string& line) {
    LogError("%s", line.c_str());
    const char* reason = generator.ErrorText();
    if (reason != nullptr && *reason != '\0')
        LogError("SNMP Trap Generator : %s", reason);
}

} // namespace

uint32_t ProbeUptimeHundredths() {
    const auto age = std::chrono::steady_clock::now() - g_ProbeStart;
    const auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(age).count() / 10;
    return static_cast<uint32_t>(static_cast<uint64_t>(hundredths));
}

CSNMPTrapSender& SNMPTrapSender() {
    static CSNMPTrapSender sender;
    return sender;
}

CSNMPTrapSender::CSNMPTrapSender()
    : CSNMPTrapSender(CComRegistry::DefaultFile(), DefaultLibraryPath()) {}

CSNMPTrapSender::CSNMPTrapSender(std::filesystem::path registryFile, std::filesystem::path library)
    : m_registryFile(std::move(registryFile)), m_library(std::move(library)) {}

std::filesystem::path CSNMPTrapSender::DefaultLibraryPath() {
    const std::filesystem::path folder = ProgramFolder();
    const std::filesystem::path beside = folder / kLibraryName;
    if (IsExistingFile(beside))
        return beside;
    const std::filesystem::path buildTree = (folder.parent_path() / "trapgen" / kLibraryName);
    if (IsExistingFile(buildTree))
        return buildTree.lexically_normal();
    return beside;
}

bool CSNMPTrapSender::FindLibrary() {
    const auto registered = CComRegistry(m_registryFile).Find(CLSID_VexSignalcast);
    if (registered && IsExistingFile(*registered))
        return true;
    if (IsExistingFile(m_library))
        return true;
    Disable();
    LogError("SNMP Trap Generator : Cannot Find The File '%s' - Terminating SNMP Trap Generation",
             m_library.string().c_str());
    return false;
}

bool CSNMPTrapSender::IsNewRefusal(const std::string& destination) {
    std::lock_guard guard(m_refusalMutex);
    if (m_refusedDestination == destination)
        return false;
    m_refusedDestination = destination;
    return true;
}

void CSNMPTrapSender::AcceptDestination() {
    std::lock_guard guard(m_refusalMutex);
    m_refusedDestination.reset();
}

bool CSNMPTrapSender::CheckDestination() {
    const std::string destination = Configuration.GetSNMPSendAddress();
    const std::string problem = SNMPDestinationProblem(destination);
    if (problem.empty()) {
        AcceptDestination();
        return true;
    }
    IsNewRefusal(destination);
    LogError("SNMP Trap Generator : %s - no alert or alarm leaves as a trap until \"SNMP Send "
             "Address\" is changed",
             problem.c_str());
    return false;
}

int CSNMPTrapSender::SendSNMPTrap(const CAlertAlarm& record) {
    // Checked before any object is made: there is nowhere to send to.
    const std::string destination = Configuration.GetSNMPSendAddress();
    const std::string problem = SNMPDestinationProblem(destination);
    if (!problem.empty()) {
        m_refusedTraps.fetch_add(1, std::memory_order_relaxed);
        if (IsNewRefusal(destination))
            LogError("SNMP Trap Generator : %s - trap not sent; the traps that follow are counted "
                     "until \"SNMP Send Address\" is changed",
                     problem.c_str());
        return 1;
    }
    AcceptDestination();

    const CComRegistry registry(m_registryFile);
    ComPtr<IVexSignalcast> generator;
    std::string error;
    HRESULT hr =
        ComCreateInstance(registry, CLSID_VexSignalcast, IID_IVexSignalcast, generator, &error);
    if (FAILED(hr) && hr != E_NOINTERFACE) {
        std::string registerError;
        if (FAILED(ComRegisterServer(m_library, registry, &registerError)))
            LogError("SNMP Trap Generator : Cannot register %s: %s", m_library.string().c_str(),
                     registerError.c_str());
        hr =
            ComCreateInstance(registry, CLSID_VexSignalcast, IID_IVexSignalcast, generator, &error);
    }
    if (hr == E_NOINTERFACE) {
        LogError("SNMP Trap Generator : Queryinterface failed");
        return -1;
    }
    if (FAILED(hr) || !generator) {
        LogError("SNMP Trap Generator : CoCreateInstance failed - Be Sure %s exists in Vantora "
                 "folder",
                 kLibraryName);
        LogError("SNMP Trap Generator : %s", error.c_str());
        if (m_failedCreations.fetch_add(1, std::memory_order_relaxed) >=
            kCreationFailuresTolerated) {
            Disable();
            LogError("SNMP Trap Generator : CoCreateInstance failed - Terminating SNMP Trap "
                     "Generation");
        }
        return -1;
    }

    IVexSignalcast& trap = *generator;
    if (FAILED(trap.put_DestinationIP(destination.c_str()))) {
        LogGeneratorFailure(trap, "SNMP Trap Generator : put_DestinationIP failed");
        return 1;
    }
    if (FAILED(trap.put_DestinationPort(Configuration.GetSNMPSendPort()))) {
        LogGeneratorFailure(trap, "SNMP Trap Generator : put_DestinationPort failed");
        return 1;
    }
    if (FAILED(trap.put_Community(Configuration.GetSNMPSendCommunity().c_str()))) {
        LogGeneratorFailure(trap, "SNMP Trap Generator : put_Community failed");
        return 1;
    }
    if (FAILED(trap.put_SendersOID(kEnterprise))) {
        LogGeneratorFailure(trap, "SNMP Trap Generator : put_SendersOID failed (5)");
        return 5;
    }
    if (FAILED(trap.put_GenericType(6))) {
        LogGeneratorFailure(trap, "SNMP Trap Generator : put_GenericType failed (6)");
        return 6;
    }
    if (FAILED(trap.put_SpecificType(1))) {
        LogGeneratorFailure(trap, "SNMP Trap Generator : put_SpecificType failed (7)");
        return 7;
    }
    // sysUpTime of the probe, as every receiver reads a trap's time stamp.
    if (FAILED(trap.put_TimeStamp(static_cast<int32_t>(ProbeUptimeHundredths())))) {
        LogGeneratorFailure(trap, "SNMP Trap Generator : put_TimeStamp failed (8)");
        return 8;
    }

    const std::string enterprise = kEnterprise;
    if (FAILED(trap.AddStringVarbind((enterprise + ".1").c_str(), "Vantora"))) {
        LogGeneratorFailure(trap, "SNMP Trap Generator : AddStringVarbind failed (9)");
        return 9;
    }
    const char* kindText = "";
    const std::string kind = enterprise + KindBinding(record, &kindText);
    if (FAILED(trap.AddStringVarbind(kind.c_str(), kindText))) {
        LogGeneratorFailure(trap, "SNMP Trap Generator : AddStringVarbind failed (10)");
        return 10;
    }
    EventBinding bindings[16];
    EventBindings(record, bindings);
    for (int n = 1; n <= 16; ++n) {
        const std::string oid = kind + StrFormat(".%d", n);
        if (FAILED(AddBinding(trap, oid, bindings[n - 1]))) {
            LogGeneratorFailure(
                trap, StrFormat("SNMP Trap Generator : AddStringVarbind failed (%d) OID = %s",
                                n + 10, oid.c_str()));
            return n + 10;
        }
    }

    if (FAILED(trap.SendV1Trap())) {
        LogGeneratorFailure(trap, "SNMP Trap Generator : Error Sending SNMP Trap");
        return 1;
    }
    return 0;
}
