#pragma once

#include "calls/MediaKeys.h"
#include "platform/SpinLock.h"

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CVoIPCall;

// The H.323 calls by signalling address keys: a pair "%s:%d::%s:%d" (both directions), the
// same with the Q.931 call reference "-%d", a half key "%s:%d" or "%s:%d-%d" while only one side
// is known, and the conference and call-identifier keys "%d::%s" that the analyzers add. A
// call found by a pair through its half key is promoted to the pair keys.
//
// The list remembers every key of each call, newest first, so that Remove takes them all.
class CH323CallList {
public:
    static constexpr std::chrono::milliseconds kLockTimeout{2000};

    explicit CH323CallList(std::string name = "H.323") : m_name(std::move(name)) {}
    CH323CallList(const CH323CallList&) = delete;
    CH323CallList& operator=(const CH323CallList&) = delete;

    // 1 when the key was free and now maps to the call; 0 otherwise.
    int Add(const std::shared_ptr<CVoIPCall>& call, std::string_view key);
    int AddByAddresses(const std::shared_ptr<CVoIPCall>& call, const std::string& srcAddress,
                       int srcPort, const std::string& dstAddress, int dstPort);
    // The pair keys in both directions now map to the call, taken from any call that held them:
    // several calls follow one another over the same pair of RAS addresses, and the newest one
    // is the one the pair's later messages belong to. The older call keeps its other keys.
    int TakeOverAddresses(const std::shared_ptr<CVoIPCall>& call, const std::string& srcAddress,
                          int srcPort, const std::string& dstAddress, int dstPort);
    int AddWithCallRef(const std::shared_ptr<CVoIPCall>& call, const std::string& srcAddress,
                       int srcPort, const std::string& dstAddress, int dstPort, int callReference);
    // Takes every key of the call out. 1, or 0 for null or a lock failure.
    int Remove(const CVoIPCall* call);
    // Forgets one key of the call's key list (the map keeps it). 1 when it was there.
    int RemoveKeyFromCall(const CVoIPCall* call, std::string_view key);

    std::shared_ptr<CVoIPCall> Find(const std::string& srcAddress, int srcPort,
                                    const std::string& dstAddress, int dstPort);
    std::shared_ptr<CVoIPCall> FindWithCallRef(const std::string& srcAddress, int srcPort,
                                               const std::string& dstAddress, int dstPort,
                                               int callReference);
    std::shared_ptr<CVoIPCall> FindByKey(std::string_view key);

    // The keys of the call, newest first.
    std::deque<std::string> GetKeys(const CVoIPCall* call);
    size_t GetCount();
    // The calls listed now, each once however many keys it has.
    std::vector<std::shared_ptr<CVoIPCall>> Snapshot();
    const std::string& GetName() const { return m_name; }
    void Clear();

private:
    int AddUnlocked(const std::shared_ptr<CVoIPCall>& call, std::string_view key);
    int RemoveKeyUnlocked(const CVoIPCall* call, std::string_view key);
    // Finds by the two pair keys, then by the two half keys with promotion.
    std::shared_ptr<CVoIPCall> FindUnlocked(std::string_view pair, std::string_view reverse,
                                            std::string_view sourceHalf, std::string_view destHalf);

    SpinLock m_lock;
    StringKeyMap<std::shared_ptr<CVoIPCall>> m_calls;                     // guarded by m_lock
    std::unordered_map<const CVoIPCall*, std::deque<std::string>> m_keys; // guarded by m_lock
    std::string m_name;
};

CH323CallList& H323CallList();
