#include "calls/SipCallList.h"

#include "calls/DataConnection.h"
#include "calls/VoIPCall.h"
#include "core/Log.h"
#include "core/TimedLock.h"

namespace {
constexpr const char* kSourceName = "VoIPLists";
}

int CSipCallList::Add(const std::shared_ptr<CVoIPCall>& call) {
    if (!call) {
        LogWarning("SipCallList: Error on add - NULL call %05d: %s", __LINE__, kSourceName);
        return 0;
    }
    std::string callId = call->GetCallIdentifierText();
    if (callId.empty()) {
        LogDebug("SipCallList: Call without a Call ID not added");
        return 0;
    }
    auto lock = LockOrWait(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("SipList: Error acquiring lock for add (Call ID %s) %05d: %s", callId.c_str(),
                   __LINE__, kSourceName);
        return 0;
    }
    // One hold of the lock for the check and the insertion: two threads adding the same
    // Call-ID cannot both win.
    return m_calls.Insert(callId, call) ? 1 : 0;
}

int CSipCallList::Remove(const CVoIPCall* call) {
    if (call == nullptr) {
        LogWarning("SipCallList: Error on remove - NULL call %05d: %s", __LINE__, kSourceName);
        return 0;
    }
    const std::string callId = call->GetCallIdentifierText();
    AddressKeyTable::Value removed; // let go of after the lock
    auto lock = LockOrWait(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("SipList: Error acquiring lock for remove (Call ID %s) %05d: %s", callId.c_str(),
                   __LINE__, kSourceName);
        return 0;
    }
    // Only this call's entry: a call refused as a duplicate must not take the listed one out.
    const AddressKeyTable::Value* found = m_calls.Find(callId);
    if (found != nullptr && found->get() == call)
        removed = m_calls.Erase(callId);
    lock.unlock();
    return 1;
}

std::shared_ptr<CVoIPCall> CSipCallList::Find(std::string_view callId) {
    auto lock = LockOrWait(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("SipList: Error acquiring lock for find: (Call ID %s) %05d: %s",
                   std::string(callId).c_str(), __LINE__, kSourceName);
        return nullptr;
    }
    const AddressKeyTable::Value* found = m_calls.Find(callId);
    return found == nullptr ? nullptr : ShareAsCall(*found);
}

size_t CSipCallList::GetCount() {
    auto lock = LockOrWait(m_lock, kLockTimeout);
    return lock.owns_lock() ? m_calls.Size() : 0;
}

std::vector<std::shared_ptr<CVoIPCall>> CSipCallList::Snapshot() {
    std::vector<AddressKeyTable::Value> entries;
    {
        auto lock = LockOrWait(m_lock, kLockTimeout);
        if (!lock.owns_lock())
            return {};
        entries = m_calls.Values();
    }
    std::vector<std::shared_ptr<CVoIPCall>> calls;
    calls.reserve(entries.size());
    for (AddressKeyTable::Value& entry : entries)
        if (std::shared_ptr<CVoIPCall> call = ShareAsCall(std::move(entry)))
            calls.push_back(std::move(call));
    return calls;
}

void CSipCallList::Clear() {
    AddressKeyTable calls;
    {
        auto lock = LockOrWait(m_lock, kLockTimeout);
        if (!lock.owns_lock())
            return;
        std::swap(calls, m_calls);
    }
}

CSipCallList& SipCallList() {
    KeepFlowListAlive();
    static CSipCallList list("SIP");
    return list;
}
