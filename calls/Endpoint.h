#pragma once

#include "calls/MediaKeys.h"
#include "core/InstanceCounters.h"
#include "platform/SpinLock.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CVoIPCall;
class CEndpointList;

// One finished call as one of its endpoints saw it.
struct CCallHistory : InstanceCounted<InstanceCounter::CallHistoriesCreated,
                                      InstanceCounter::CallHistoriesDeleted> {
    int direction = 0; // 0 placed, 1 received
    int result = 0;    // 1 succeeded
    std::string peerAddress;
    std::string peerName;
    std::string protocol = "Unknown";
    int64_t start = 0;
    int64_t end = 0;
    int64_t duration = 0;
};

// One signalling party: a SIP user (keyed by its URI without scheme and port) or an H.323
// terminal (keyed by its party name), with its call counts, call time and recent calls.
//
// Attached to one call at a time; the call's end hands the call back through CallSucceeded or
// CallFailed. The endpoint keeps the attached call only as an identity, never dereferences it.
//
// The IP thread changes an endpoint while the window shows it: a view reads what it shows
// through GetViewFacts, a copy taken under the endpoint's own lock, which every change of those
// fields takes too. The IP thread, and whoever reads an endpoint once the analyzer stopped (the
// reports), read the fields themselves.
class CEndpoint
    : public std::enable_shared_from_this<CEndpoint>,
      InstanceCounted<InstanceCounter::EndpointsCreated, InstanceCounter::EndpointsDeleted> {
public:
    explicit CEndpoint(int64_t discovered = 0);

    // What a list row of the endpoint shows, all of it of one moment.
    struct ViewFacts {
        bool active = false;
        int kind = 0;
        std::string address;
        std::string mac;
        std::string description;
        std::string registeredWith;
        int placed = 0;
        int received = 0;
        int successful = 0;
        int failed = 0;
        uint64_t kBytes = 0;
    };
    ViewFacts GetViewFacts() const;

    // Marks the endpoint active for `call` and moves it to the newest end of its list; null
    // detaches it. The active flag.
    int Attach(const CVoIPCall* call);
    void CallSucceeded(CVoIPCall* call) { Finish(call, 1); }
    void CallFailed(CVoIPCall* call) { Finish(call, 0); }
    void CountPlacedCall();
    void CountReceivedCall();
    // Seconds since discovery; 0 while a replay runs or without a discovery time. For an
    // endpoint of a replay or an import "now" stays the capture's last frame read.
    int64_t GetLastActivity() const;
    // Whether the endpoint was discovered while a capture file was replayed or imported.
    bool IsReplayed() const { return m_replayed; }
    // "Now" for the endpoint's times: the capture's last frame read for an endpoint of a
    // replay, the system clock otherwise.
    int64_t CurrentSeconds() const;

    bool IsActive() const { return m_active != 0; }
    int GetKind() const { return m_direction; }
    const CVoIPCall* GetCurrentCall() const { return m_call; }
    const std::string& GetKey() const { return m_key; }
    const std::string& GetAddress() const { return m_address; }
    void SetAddress(const std::string& text) {
        std::lock_guard lock(m_viewLock);
        m_address = text;
    }
    const std::string& GetID() const { return m_id; }
    void SetID(const std::string& text) { m_id = text; }
    void SetMACAddress(const std::string& text) {
        std::lock_guard lock(m_viewLock);
        m_mac = text;
    }
    const std::string& GetMACAddress() const { return m_mac; }
    void SetDescription(const std::string& text) {
        std::lock_guard lock(m_viewLock);
        m_description = text;
    }
    const std::string& GetDescription() const { return m_description; }
    void SetRegisteredWith(const std::string& text) {
        std::lock_guard lock(m_viewLock);
        m_registeredWith = text;
    }
    const std::string& GetRegisteredWith() const { return m_registeredWith; }
    void SetProtocol(const std::string& text) { m_protocol = text; }
    const std::string& GetProtocol() const { return m_protocol; }
    int GetCalls() const { return m_calls; }
    int GetPlaced() const { return m_placed; }
    int GetReceived() const { return m_received; }
    int GetSuccessful() const { return m_successful; }
    int GetFailed() const { return m_failed; }
    int GetLastResult() const { return m_lastResult; }
    int64_t GetDiscovered() const { return m_discovered; }
    int64_t GetTotalCallTime() const { return m_placedTime + m_receivedTime; }
    int64_t GetPlacedCallTime() const { return m_placedTime; }
    int64_t GetReceivedCallTime() const { return m_receivedTime; }
    // The media bytes of the finished calls, added by the media roll-up.
    void AddMediaBytes(uint64_t audio, uint64_t video);
    uint64_t GetKBytes() const { return (m_audioBytes + m_videoBytes) / 1024; }
    // The last calls, newest first, at most "EP History Size".
    const std::deque<CCallHistory>& GetHistory() const;

private:
    friend class CEndpointList;
    void Finish(CVoIPCall* call, int result);
    void AddHistory(CVoIPCall& call);

    // Taken by every change of what GetViewFacts copies, and by the copy.
    mutable SpinLock m_viewLock;
    CEndpointList* m_list = nullptr; // the list holding it, set while it stands there
    // Its place in that list's activity order (by the list's lock), so that a touch or a
    // removal never walks the list.
    std::list<std::shared_ptr<CEndpoint>>::iterator m_orderAt;
    const CVoIPCall* m_call = nullptr;
    std::string m_key;
    std::string m_address;
    std::string m_mac;
    std::string m_id;
    std::string m_description;
    std::string m_registeredWith;
    std::string m_protocol = "Unknown";
    int m_calls = 0;
    int m_placed = 0;
    int m_received = 0;
    int m_successful = 0;
    int m_failed = 0;
    uint64_t m_audioBytes = 0;
    uint64_t m_videoBytes = 0;
    int m_active = 0;
    int m_direction = 0;
    int m_lastResult = 0;
    bool m_replayed = false;
    int64_t m_discovered = 0;
    int64_t m_lastStart = 0;
    int64_t m_lastEnd = 0;
    int64_t m_placedTime = 0;
    int64_t m_receivedTime = 0;
    // Made with the first finished call: an endpoint in its first call has no history yet, and
    // an empty deque would already hold a block for its entries.
    std::unique_ptr<std::deque<CCallHistory>> m_history;
};

// Where endpoints leave their Endpoint Summary rows; the reports install one at start-up.
// Without one no rows are written.
class CEndpointReportWriter {
public:
    virtual ~CEndpointReportWriter() = default;
    virtual bool IsEndpointReportEnabled() = 0;
    virtual bool IsEndpointReportOpen() = 0;
    virtual void WriteEndpointReportRow(const CEndpoint& endpoint) = 0;
};
void SetEndpointReportWriter(std::shared_ptr<CEndpointReportWriter> writer);

// The endpoints by key and by activity, least recently attached first, bounded by "Max
// Endpoints": room is made by dropping the oldest idle endpoint, never an active one.
class CEndpointList : InstanceCounted<InstanceCounter::EndpointListsCreated,
                                      InstanceCounter::EndpointListsDeleted> {
public:
    static constexpr std::chrono::milliseconds kLockTimeout{2000};
    enum TopMode : int { TOP_CALL_TIME = 0, TOP_CALLS = 1, TOP_KBYTES = 2 };

    explicit CEndpointList(std::string name = "Endpoints") : m_name(std::move(name)) {}
    ~CEndpointList();
    CEndpointList(const CEndpointList&) = delete;
    CEndpointList& operator=(const CEndpointList&) = delete;

    std::shared_ptr<CEndpoint> Find(std::string_view key);
    // 1 when the endpoint entered under `key` and was attached to `call`.
    int Add(std::string key, const std::shared_ptr<CEndpoint>& endpoint, const CVoIPCall* call);
    int Remove(const std::string& key);
    // Removes the endpoint to make room, leaving its report row first when the Endpoint
    // Summary is selected. 1 when the key was listed.
    int Delete(const std::string& key);
    // At the program's close: one report row for every listed endpoint, when the Endpoint
    // Summary file is open. The analyzer has stopped, so nothing changes the list meanwhile.
    void WriteReportRows();
    // Marks every endpoint inactive and forgets its current call (an analyzer stop).
    void DeactivateAll();
    void BuildTopList(int mode);
    std::vector<std::shared_ptr<CEndpoint>> GetTopList();
    // Oldest first.
    std::vector<std::shared_ptr<CEndpoint>> GetOrder();
    size_t GetCount();
    // The entries of the two inner lists: the activity order and the top list last built.
    size_t GetOrderCount();
    size_t GetTopCount();
    const std::string& GetName() const { return m_name; }

private:
    friend class CEndpoint;
    // Moves the endpoint to the newest end; false when the lock was not granted.
    bool Touch(CEndpoint* endpoint);

    SpinLock m_lock;
    // Hashed: every call looks its two parties up and, once the list is full, lets the oldest
    // go, so a tree's string comparisons were paid several times per call.
    StringKeyMap<std::shared_ptr<CEndpoint>> m_map; // by m_lock
    std::list<std::shared_ptr<CEndpoint>> m_order;  // by m_lock
    std::vector<std::shared_ptr<CEndpoint>> m_top;  // by m_lock
    std::string m_name;
};

CEndpointList& EndpointList();
