#pragma once

#include "platform/SpinLock.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class CVoIPCall;

// Every registration followed at the moment, SIP and H.323 alike, by text key: a SIP
// registration by its full source URI, an H.323 one by "%s:%d::%s:%d" (endpoint address and
// port, gatekeeper address and port). The table refers to the registrations; the connection
// lists own them.
//
// Every member takes the table's lock, so that a lookup on the IP thread is safe against a
// registration time-out removing its key on a timer thread.
class CRegistrationTable {
public:
    static constexpr std::chrono::milliseconds kLockTimeout{2000};

    CRegistrationTable() = default;
    CRegistrationTable(const CRegistrationTable&) = delete;
    CRegistrationTable& operator=(const CRegistrationTable&) = delete;

    // 1 when entered; 0 for a null call, an empty key, a key already present (the first entry
    // stays) or a lock failure.
    int Add(std::string_view key, const std::shared_ptr<CVoIPCall>& call);
    // The entry that stood under the key, or null.
    std::shared_ptr<CVoIPCall> Remove(std::string_view key);
    // Removes the key only while `owner` holds it: an object that lost its key to a newer
    // registration must not take the newer one out.
    std::shared_ptr<CVoIPCall> Remove(std::string_view key, const CVoIPCall* owner);
    std::shared_ptr<CVoIPCall> Find(std::string_view key);
    // The pair as given, then reversed, so that a message of either direction finds it.
    std::shared_ptr<CVoIPCall> FindByAddresses(const std::string& sourceAddress, int sourcePort,
                                               const std::string& destAddress, int destPort);
    int Contains(const CVoIPCall* call);
    // Empties the table; the registrations themselves live on. 0 when the lock was not granted
    // (the table is then left alone).
    int RemoveAll();
    size_t GetCount();
    // The numbered registrations, written to the log at debug level.
    void Dump();

    // "%s:%d::%s:%d"
    static std::string AddressKey(const std::string& sourceAddress, int sourcePort,
                                  const std::string& destAddress, int destPort);

private:
    SpinLock m_lock;
    std::map<std::string, std::shared_ptr<CVoIPCall>, std::less<>> m_entries; // by m_lock
};

CRegistrationTable& RegistrationTable();
