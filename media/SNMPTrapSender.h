#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

class CAlertAlarm;

// Sends alerts and alarms as SNMPv1 enterprise-specific traps through the trap generator
// Signalcast (libsignalcast.so), one generator object per trap, created through platform/com.
// The generator library is loaded only from the absolute path that its registration recorded;
// when the class is not registered, the sender registers the library at the absolute path it
// was given (never through a shell, never from the working folder) and tries once more.
//
// Used by the SNMP trap thread alone, apart from the read-only getters.
class CSNMPTrapSender {
public:
    // The enterprise of every trap, and the root of its bindings.
    static constexpr const char* kEnterprise = "1.3.6.1.4.1.32473";
    // Failed creations tolerated; the next one stops trap generation for the run.
    static constexpr int kCreationFailuresTolerated = 4;

    // The user's registry file and the library beside the program.
    CSNMPTrapSender();
    CSNMPTrapSender(std::filesystem::path registryFile, std::filesystem::path library);

    // Where Signalcast is looked for: libsignalcast.so in the program's folder, else in the
    // trapgen folder beside it (the build tree's layout). Always an absolute path.
    static std::filesystem::path DefaultLibraryPath();

    const std::filesystem::path& GetRegistryFile() const { return m_registryFile; }
    const std::filesystem::path& GetLibraryPath() const { return m_library; }

    // Whether the generator can be reached at all: registered at an existing file, or present
    // at the library path. When it cannot, trap generation stops for the run (logged).
    bool FindLibrary();

    // Sends one record: 0 on success, -1 when no generator object could be had, the number of
    // the failing step otherwise (1: destination, sending; 5 to 26: the trap's fields).
    // A trap refused for its destination is counted; only the first refusal after each change
    // of "SNMP Send Address" is logged, so that a wrong address does not log every alarm.
    int SendSNMPTrap(const CAlertAlarm& record);

    // Checks "SNMP Send Address" once: false, with one error line naming the setting, when
    // traps cannot go there. The traps refused for that same address then log nothing more.
    bool CheckDestination();
    // Traps refused for their destination since the sender was made.
    int64_t GetRefusedTraps() const { return m_refusedTraps.load(std::memory_order_relaxed); }

    // Set once trap generation has stopped for good; nothing clears it.
    bool IsDisabled() const { return m_disabled.load(std::memory_order_relaxed); }
    void Disable() { m_disabled.store(true, std::memory_order_relaxed); }
    int GetFailedCreations() const { return m_failedCreations.load(std::memory_order_relaxed); }

private:
    // Whether the refusal of `destination` is news: the first since the address last changed.
    bool IsNewRefusal(const std::string& destination);
    // Forgets the refused address once traps go out again.
    void AcceptDestination();

    std::filesystem::path m_registryFile;
    std::filesystem::path m_library;
    std::atomic<bool> m_disabled{false};
    std::atomic<int> m_failedCreations{0};
    std::atomic<int64_t> m_refusedTraps{0};
    std::mutex m_refusalMutex;
    std::optional<std::string> m_refusedDestination; // guarded by m_refusalMutex
};

// Hundredths of a second since the probe started, as an SNMP TimeTicks value (it wraps after
// some 497 days, as TimeTicks do).
uint32_t ProbeUptimeHundredths();

// The probe's one trap sender.
CSNMPTrapSender& SNMPTrapSender();
