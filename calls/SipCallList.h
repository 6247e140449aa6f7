#pragma once

#include "calls/AddressKeyTable.h"
#include "platform/SpinLock.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CVoIPCall;

// The SIP calls by Call-ID (the call's GetCallIdentifierText). The SIP analyzer finds the call
// of every message here; a call enters when it starts and leaves when it completes. The table is
// the address lists' own: with thousands of calls the entries are out of the cache when a call's
// next message comes, and a Call-ID that fits a slot (most do) is found in one line.
class CSipCallList {
public:
    static constexpr std::chrono::milliseconds kLockTimeout{2000};

    explicit CSipCallList(std::string name = "SIP") : m_name(std::move(name)) {}
    CSipCallList(const CSipCallList&) = delete;
    CSipCallList& operator=(const CSipCallList&) = delete;

    // Non-zero when entered; 0 for null, a Call-ID already listed (the first call keeps it),
    // an empty Call-ID or a lock failure.
    int Add(const std::shared_ptr<CVoIPCall>& call);
    // Removes the call's Call-ID when it maps to this call. Non-zero unless null or the lock
    // failed.
    int Remove(const CVoIPCall* call);
    std::shared_ptr<CVoIPCall> Find(std::string_view callId);
    size_t GetCount();
    // The calls listed now.
    std::vector<std::shared_ptr<CVoIPCall>> Snapshot();
    const std::string& GetName() const { return m_name; }
    void Clear();

private:
    SpinLock m_lock;
    AddressKeyTable m_calls; // guarded by m_lock; every entry is a CVoIPCall
    std::string m_name;
};

CSipCallList& SipCallList();
