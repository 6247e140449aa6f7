#include "calls/RegistrationTable.h"

#include "calls/VoIPCall.h"
#include "core/InstanceCounters.h"
#include "core/Log.h"
#include "core/Statistics.h"

#include <ctime>

namespace {

std::string ClockText(int64_t seconds) {
    const time_t value = static_cast<time_t>(seconds);
    struct tm parts {};
    if (localtime_r(&value, &parts) == nullptr)
        return std::string();
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, "%H:%M:%S", &parts));
}

} // namespace

std::string CRegistrationTable::AddressKey(const std::string& sourceAddress, int sourcePort,
                                           const std::string& destAddress, int destPort) {
    return sourceAddress + ":" + std::to_string(sourcePort) + "::" + destAddress + ":" +
           std::to_string(destPort);
}

int CRegistrationTable::Add(std::string_view key, const std::shared_ptr<CVoIPCall>& call) {
    if (key.empty() || !call)
        return 0;
    std::unique_lock lock(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogError("CRegistrationTable::Add: Couldn't aquire lock.");
        return 0;
    }
    if (!m_entries.emplace(std::string(key), call).second)
        return 0;
    BumpCounter(InstanceCounter::RegistrationsAdded);
    return 1;
}

std::shared_ptr<CVoIPCall> CRegistrationTable::Remove(std::string_view key) {
    return Remove(key, nullptr);
}

std::shared_ptr<CVoIPCall> CRegistrationTable::Remove(std::string_view key,
                                                      const CVoIPCall* owner) {
    if (key.empty())
        return nullptr;
    std::unique_lock lock(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogError("CRegistrationTable::Remove: Couldn't aquire lock.");
        return nullptr;
    }
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return nullptr;
    if (owner != nullptr && found->second.get() != owner)
        return nullptr;
    std::shared_ptr<CVoIPCall> entry = std::move(found->second);
    m_entries.erase(found);
    BumpCounter(InstanceCounter::RegistrationsRemoved);
    return entry;
}

std::shared_ptr<CVoIPCall> CRegistrationTable::Find(std::string_view key) {
    if (key.empty())
        return nullptr;
    std::unique_lock lock(m_lock, kLockTimeout);
    if (!lock.owns_lock())
        return nullptr;
    auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : found->second;
}

std::shared_ptr<CVoIPCall> CRegistrationTable::FindByAddresses(const std::string& sourceAddress,
                                                               int sourcePort,
                                                               const std::string& destAddress,
                                                               int destPort) {
    if (auto entry = Find(AddressKey(sourceAddress, sourcePort, destAddress, destPort)))
        return entry;
    return Find(AddressKey(destAddress, destPort, sourceAddress, sourcePort));
}

int CRegistrationTable::Contains(const CVoIPCall* call) {
    std::unique_lock lock(m_lock, kLockTimeout);
    if (!lock.owns_lock() || call == nullptr)
        return 0;
    for (const auto& [key, entry] : m_entries) {
        if (entry.get() == call)
            return 1;
    }
    return 0;
}

int CRegistrationTable::RemoveAll() {
    std::unique_lock lock(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogError("CRegistrationTable::RemoveAll: Couldn't aquire lock.");
        return 0;
    }
    m_entries.clear();
    return 1;
}

size_t CRegistrationTable::GetCount() {
    std::unique_lock lock(m_lock, kLockTimeout);
    return lock.owns_lock() ? m_entries.size() : 0;
}

void CRegistrationTable::Dump() {
    std::unique_lock lock(m_lock, kLockTimeout);
    if (!lock.owns_lock())
        return;
    LogDebug("==========  %d Current Registrations ===========",
             static_cast<int>(m_entries.size()));
    int number = 0;
    for (const auto& [key, entry] : m_entries) {
        if (!entry)
            continue;
        const bool h323 = entry->GetProtocol() == PROTOCOL_H323;
        if (!h323 && entry->GetProtocol() != PROTOCOL_SIP)
            continue;
        ++number;
        const std::string& address = entry->GetSourceAddress();
        const std::string& registrar = entry->GetRegistrar();
        const std::string when = ClockText(entry->GetStartTime());
        if (h323) {
            LogDebug("*********** H.323 Registration %d *************", number);
            LogDebug("Registration: E164 Alias '%s'", entry->GetRegistrationAlias().c_str());
            LogDebug("Registration: H323 ID    '%s'", entry->GetRegistrationId().c_str());
            LogDebug("Registration: E.P. IP    '%s'", address.c_str());
            LogDebug("Registration: G.K. IP    '%s'", registrar.c_str());
        } else {
            LogDebug("*********** SIP Registration %d *************", number);
            LogDebug("Registration: User ID    '%s'", entry->GetRegistrationId().c_str());
            LogDebug("Registration: User Name  '%s'", entry->GetRegistrationAlias().c_str());
            LogDebug("Registration: E.P. IP    '%s'", address.c_str());
            LogDebug("Registration: Reg. IP    '%s'", registrar.c_str());
        }
        LogDebug("Registration: Reg. Time  '%s'", when.c_str());
        LogDebug("%s", "");
    }
}

CRegistrationTable& RegistrationTable() {
    static CRegistrationTable table;
    return table;
}
