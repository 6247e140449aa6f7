#include "calls/H323CallList.h"

#include "calls/DataConnection.h"
#include "calls/VoIPCall.h"
#include "core/Log.h"

#include <algorithm>
#include <vector>

int CH323CallList::Add(const std::shared_ptr<CVoIPCall>& call, std::string_view key) {
    if (!call) {
        LogWarning("H323CallList: Error on add - NULL Call");
        return 0;
    }
    std::unique_lock lock(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("H323CallList: Error acquiring lock for add");
        return 0;
    }
    return AddUnlocked(call, key);
}

int CH323CallList::AddUnlocked(const std::shared_ptr<CVoIPCall>& call, std::string_view key) {
    if (key.empty()) {
        LogDebug("H323CallList: Empty key not added");
        return 0;
    }
    const auto [entry, added] = m_calls.emplace(std::string(key), call);
    if (!added)
        return 0;
    m_keys[call.get()].push_front(entry->first);
    return 1;
}

int CH323CallList::AddByAddresses(const std::shared_ptr<CVoIPCall>& call,
                                  const std::string& srcAddress, int srcPort,
                                  const std::string& dstAddress, int dstPort) {
    Add(call, KeyBuffer::Pair(srcAddress, srcPort, dstAddress, dstPort).View());
    Add(call, KeyBuffer::Pair(dstAddress, dstPort, srcAddress, srcPort).View());
    return 1;
}

int CH323CallList::TakeOverAddresses(const std::shared_ptr<CVoIPCall>& call,
                                     const std::string& srcAddress, int srcPort,
                                     const std::string& dstAddress, int dstPort) {
    if (!call)
        return 0;
    std::vector<std::shared_ptr<CVoIPCall>> previous; // let go of after the lock
    std::unique_lock lock(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("H323CallList: Error acquiring lock for add");
        return 0;
    }
    for (const KeyBuffer& key : {KeyBuffer::Pair(srcAddress, srcPort, dstAddress, dstPort),
                                 KeyBuffer::Pair(dstAddress, dstPort, srcAddress, srcPort)}) {
        const auto found = m_calls.find(key.View());
        if (found != m_calls.end() && found->second != call) {
            RemoveKeyUnlocked(found->second.get(), key.View());
            previous.push_back(std::move(found->second));
            m_calls.erase(found);
        }
        AddUnlocked(call, key.View());
    }
    lock.unlock();
    return 1;
}

int CH323CallList::AddWithCallRef(const std::shared_ptr<CVoIPCall>& call,
                                  const std::string& srcAddress, int srcPort,
                                  const std::string& dstAddress, int dstPort, int callReference) {
    Add(call,
        KeyBuffer::PairWithCallRef(srcAddress, srcPort, dstAddress, dstPort, callReference).View());
    Add(call,
        KeyBuffer::PairWithCallRef(dstAddress, dstPort, srcAddress, srcPort, callReference).View());
    return 1;
}

int CH323CallList::Remove(const CVoIPCall* call) {
    if (call == nullptr) {
        LogWarning("H323CallList: Error on remove - NULL Call");
        return 0;
    }
    std::vector<std::shared_ptr<CVoIPCall>> removed; // let go of after the lock
    std::unique_lock lock(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("H323CallList: Error acquiring lock for remove");
        return 0;
    }
    const auto keys = m_keys.find(call);
    if (keys != m_keys.end()) {
        for (const auto& key : keys->second) {
            const auto found = m_calls.find(key);
            // A key is only ever entered for one call, but check: never drop another's entry.
            if (found != m_calls.end() && found->second.get() == call) {
                removed.push_back(std::move(found->second));
                m_calls.erase(found);
            }
        }
        m_keys.erase(keys);
    }
    lock.unlock();
    return 1;
}

int CH323CallList::RemoveKeyUnlocked(const CVoIPCall* call, std::string_view key) {
    const auto keys = m_keys.find(call);
    if (keys == m_keys.end())
        return 0;
    auto& list = keys->second;
    const auto found = std::find(list.begin(), list.end(), key);
    if (found == list.end())
        return 0;
    list.erase(found);
    if (list.empty())
        m_keys.erase(keys);
    return 1;
}

int CH323CallList::RemoveKeyFromCall(const CVoIPCall* call, std::string_view key) {
    if (call == nullptr)
        return 0;
    std::unique_lock lock(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("H323CallList: Error acquiring lock for remove");
        return 0;
    }
    return RemoveKeyUnlocked(call, key);
}

std::shared_ptr<CVoIPCall> CH323CallList::FindUnlocked(std::string_view pair,
                                                       std::string_view reverse,
                                                       std::string_view sourceHalf,
                                                       std::string_view destHalf) {
    if (const auto found = m_calls.find(pair); found != m_calls.end())
        return found->second;
    if (const auto found = m_calls.find(reverse); found != m_calls.end())
        return found->second;
    for (const std::string_view half : {sourceHalf, destHalf}) {
        const auto found = m_calls.find(half);
        if (found == m_calls.end())
            continue;
        std::shared_ptr<CVoIPCall> call = found->second;
        m_calls.erase(found);
        RemoveKeyUnlocked(call.get(), half);
        AddUnlocked(call, pair);
        AddUnlocked(call, reverse);
        return call;
    }
    return nullptr;
}

std::shared_ptr<CVoIPCall> CH323CallList::Find(const std::string& srcAddress, int srcPort,
                                               const std::string& dstAddress, int dstPort) {
    std::unique_lock lock(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("H323CallList: Error acquiring lock for find");
        return nullptr;
    }
    return FindUnlocked(KeyBuffer::Pair(srcAddress, srcPort, dstAddress, dstPort).View(),
                        KeyBuffer::Pair(dstAddress, dstPort, srcAddress, srcPort).View(),
                        KeyBuffer::Address(srcAddress, srcPort).View(),
                        KeyBuffer::Address(dstAddress, dstPort).View());
}

std::shared_ptr<CVoIPCall> CH323CallList::FindWithCallRef(const std::string& srcAddress,
                                                          int srcPort,
                                                          const std::string& dstAddress,
                                                          int dstPort, int callReference) {
    std::unique_lock lock(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("H323CallList: Error acquiring lock for find");
        return nullptr;
    }
    const KeyBuffer pair =
        KeyBuffer::PairWithCallRef(srcAddress, srcPort, dstAddress, dstPort, callReference);
    const KeyBuffer reverse =
        KeyBuffer::PairWithCallRef(dstAddress, dstPort, srcAddress, srcPort, callReference);
    const KeyBuffer sourceHalf = KeyBuffer::AddressWithCallRef(srcAddress, srcPort, callReference);
    const KeyBuffer destHalf = KeyBuffer::AddressWithCallRef(dstAddress, dstPort, callReference);
    return FindUnlocked(pair.View(), reverse.View(), sourceHalf.View(), destHalf.View());
}

std::shared_ptr<CVoIPCall> CH323CallList::FindByKey(std::string_view key) {
    std::unique_lock lock(m_lock, kLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("H323CallList: Error acquiring lock for find: Key '%s'",
                   std::string(key).c_str());
        return nullptr;
    }
    const auto found = m_calls.find(key);
    return found == m_calls.end() ? nullptr : found->second;
}

std::deque<std::string> CH323CallList::GetKeys(const CVoIPCall* call) {
    std::unique_lock lock(m_lock, kLockTimeout);
    if (!lock.owns_lock())
        return {};
    const auto found = m_keys.find(call);
    return found == m_keys.end() ? std::deque<std::string>() : found->second;
}

size_t CH323CallList::GetCount() {
    std::unique_lock lock(m_lock, kLockTimeout);
    return lock.owns_lock() ? m_calls.size() : 0;
}

std::vector<std::shared_ptr<CVoIPCall>> CH323CallList::Snapshot() {
    std::vector<std::shared_ptr<CVoIPCall>> calls;
    std::unique_lock lock(m_lock, kLockTimeout);
    if (!lock.owns_lock())
        return calls;
    for (const auto& [key, call] : m_calls)
        if (call && std::find(calls.begin(), calls.end(), call) == calls.end())
            calls.push_back(call);
    return calls;
}

void CH323CallList::Clear() {
    StringKeyMap<std::shared_ptr<CVoIPCall>> calls;
    {
        std::unique_lock lock(m_lock, kLockTimeout);
        if (!lock.owns_lock())
            return;
        calls.swap(m_calls);
        m_keys.clear();
    }
}

CH323CallList& H323CallList() {
    KeepFlowListAlive();
    static CH323CallList list("H.323");
    return list;
}
