#pragma once

#include "core/Dictionary.h"
#include "core/StringList.h"
#include "core/TimePiece.h"
#include "media/AlarmThresholds.h"
#include "media/SNMPSettings.h"
#include "peer/PeerMessage.h"
#include "peer/SubscriptionList.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CAlertAlarm;
class CSipMessage;

// What a notification is about (CPeerObject::Publish): the finished body (the text flag), an
// alert or alarm record whose element the body carries, or the file names of an update order.
// Nothing here is kept past the call.
struct PeerNotifyPayload {
    const std::string* text = nullptr;
    CAlertAlarm* event = nullptr;
    const std::string* files = nullptr;
};

// What a peer is: the values the peer file keeps and the settings page edits.
struct PeerIdentity {
    std::string displayName;
    std::string id;
    std::string address;
    int port = 0;
    int type = 0;
    int lifespan = 0;
    int privacy = 0;
    int mode = 0;
    std::string reportingStation;

    bool operator==(const PeerIdentity&) const = default;
};

// One participant of the peer fabric: its identity and state, the link to it, what it was asked
// for or asked of us, its subscribers, and the dictionary its outgoing messages are expanded
// from. The probe holds one local peer; the peers it knows are that peer's members, which it
// owns (shared handles); every other list (remote peers, subscribers) holds weak handles, so a
// removed member leaves nothing dangling.
//
// A peer object belongs to one thread, the one that runs the peer fabric (today the program's
// main thread); only its subscription list carries a lock of its own. Texts are returned by
// value, so a caller keeps what it read whatever the owning thread changes next.
class CPeerObject : public std::enable_shared_from_this<CPeerObject> {
public:
    using Handle = std::shared_ptr<CPeerObject>;
    // What a publication of an event package reaches: installed by whatever sends the
    // notifications; without one a publication is only counted.
    using Publisher = std::function<void(CPeerObject& publisher, const std::string& package)>;

    static constexpr const char* kDefaultApplicationName = "Unidentified Application";
    static constexpr const char* kAppName = "Vantora";
    static constexpr const char* kAppVersion = "3.12.1";
    static constexpr const char* kSipVersion = "2.0";

    // Every argument may be null; a non-empty one replaces the member's default.
    explicit CPeerObject(const char* applicationName = nullptr, const char* id = nullptr,
                         const char* address = nullptr, const char* displayName = nullptr);
    ~CPeerObject();
    CPeerObject(const CPeerObject&) = delete;
    CPeerObject& operator=(const CPeerObject&) = delete;

    static Handle Create(const char* applicationName = nullptr, const char* id = nullptr,
                         const char* address = nullptr, const char* displayName = nullptr) {
        return std::make_shared<CPeerObject>(applicationName, id, address, displayName);
    }

    // ---- Identity and state. The text setters keep the dictionary's LOCAL- keys in step.
    std::string GetApplicationName() const { return m_applicationName; }
    std::string GetId() const { return m_id; }
    void SetId(const std::string& id);
    std::string GetDisplayName() const { return m_displayName; }
    void SetDisplayName(const std::string& name);
    std::string GetAddress() const { return m_address; }
    void SetAddress(const std::string& address);
    int GetPort() const { return m_port; }
    void SetPort(int port);
    std::string GetReportingStation() const { return m_reportingStation; }
    void SetReportingStation(const std::string& station);

    // These three publish the status package when the value changes on a peer with members.
    int GetStatus() const { return m_status; }
    void SetStatus(int status);
    int GetMode() const { return m_mode; }
    void SetMode(int mode);
    int GetMaxCalls() const { return m_maxCalls; }
    void SetMaxCalls(int maxCalls);

    int GetCalls() const { return m_calls; }
    void SetCalls(int calls) { m_calls = calls; }
    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    int GetLifespan() const { return m_lifespan; }
    void SetLifespan(int lifespan) { m_lifespan = lifespan; }
    int GetPrivacy() const { return m_privacy; }
    void SetPrivacy(int privacy) { m_privacy = privacy; }

    std::string GetStatusText() const;
    std::string GetTypeText() const;
    std::string GetLifespanText() const;
    std::string GetPrivacyText() const;
    std::string GetModeText() const;

    PeerIdentity GetIdentity() const;
    // Through the setters, so the dictionary follows (the mode publishes as SetMode does).
    void SetIdentity(const PeerIdentity& identity);

    int GetCallStatusMode() const { return m_callStatusMode; }
    void SetCallStatusMode(int mode) { m_callStatusMode = mode; }
    int GetCallStatusFrequency() const { return m_callStatusFrequency; }
    void SetCallStatusFrequency(int seconds) { m_callStatusFrequency = seconds; }
    int GetCallStatusDepth() const { return m_callStatusDepth; }
    void SetCallStatusDepth(int depth) { m_callStatusDepth = depth; }

    CAlarmThresholds& GetAlarmThresholds() { return m_alarmThresholds; }
    CSNMPSettings& GetSNMPSettings() { return m_snmpSettings; }
    CStringList& GetWatchList() { return m_watchList; }
    std::vector<std::string>& GetAccumulatingBuffer() { return m_accumulatingBuffer; }
    CDictionary& GetDictionary() { return m_dictionary; }
    const CDictionary& GetDictionary() const { return m_dictionary; }

    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    int IsHeartbeatAlive() const { return m_heartbeatAlive; }
    void SetHeartbeatAlive(int alive) { m_heartbeatAlive = alive; }

    // ---- The link. Up records the time it came up; down the time it went down and counts it;
    // a call that does not change the state changes nothing.
    void SetConnected(int up);
    int IsConnected() const { return m_linkUp; }
    int64_t GetCreatedTime() const { return m_created; }
    int64_t GetConnectedTime() const { return m_connectedAt; }
    int64_t GetDisconnectedTime() const { return m_disconnectedAt; }
    int GetDisconnectCount() const { return m_disconnectCount; }

    int IsTCPLink() const { return m_tcpLink; }
    void SetTCPLink(int tcp) { m_tcpLink = tcp; }
    // The contact address and port while the link is TCP, else the peer's own.
    std::string GetContactAddress() const;
    int GetContactPort() const;
    void SetContactAddress(const std::string& address) { m_contactAddress = address; }
    void SetContactPort(int port) { m_contactPort = port; }
    std::string GetLocalSocketAddress() const { return m_localSocketAddress; }
    int GetLocalSocketPort() const { return m_localSocketPort; }
    void SetLocalSocketAddress(const std::string& address) { m_localSocketAddress = address; }
    void SetLocalSocketPort(int port) { m_localSocketPort = port; }

    // Identity, status and counts of the other peer, into the members only (the dictionary is
    // not touched, nothing is published); sets the changed flag.
    void CopyFrom(const CPeerObject& other);

    // ---- The member list (owned) and the remote list (weak).
    // 1 when added at the tail; 0 for null, this peer itself or a peer already listed.
    int AddMember(const Handle& peer);
    // 1 when it was a member: it leaves every subscription of this peer and the list.
    int RemoveMember(const Handle& peer);
    void RemoveAllMembers();
    Handle FindMemberById(const std::string& id) const;
    // The first member with status Disconnected whose contact address is `address`.
    Handle FindDisconnectedMember(const std::string& address) const;
    bool IsMember(const CPeerObject* peer) const;
    const std::vector<Handle>& GetMembers() const { return m_members; }
    size_t GetMemberCount() const { return m_members.size(); }

    int AddRemotePeer(const Handle& peer);
    int RemoveRemotePeer(const Handle& peer);
    // The remote peers still alive, in order.
    std::vector<Handle> GetRemotePeers() const;
    int GetRemoteCount() const;

    // ---- Remote control and the other direct requests (PeerObjectRemote.cpp). Each goes to
    // its target's contact address at once through the action queue and is traced as outgoing;
    // a target the member's rule skips gets nothing. The pauses the receivers need after a BYE
    // and a REGISTER are kept by the peer-send queue, never by the caller's thread.
    static constexpr int kStopRemotePauseMs = 500;
    static constexpr int kUnregisterPauseMs = 100;
    // INVITE to each peer that is Online; the peer joins the remote list.
    void StartRemote(const std::vector<Handle>& peers);
    // BYE to each member that is Remote; the peer leaves the remote list.
    void StopRemote(const std::vector<Handle>& peers);
    void StopAllRemote();
    // COMET "opmode" carrying each target's own status document (its mode as just set); 0 for
    // an empty list, else 1.
    int SendOpMode(const std::vector<Handle>& peers);
    // INFO "online" to every member.
    void SendOnline();
    // MESSAGE with the text as its body; 0 for an empty text or list, else 1.
    int SendMessage(const std::string& text, const std::vector<Handle>& peers);
    // Goes Offline, ends every member's subscriptions, sends each member a REGISTER with
    // Expires 0 and empties the subscription list.
    void Unregister();
    // COMET "stop recording" carrying this peer's status to an aggregator, always naming TCP
    // (whatever the link), its request URI at the command port. False when it was not made or
    // not queued (no address to reach the aggregator at).
    bool SignalRecordingStop(CPeerObject& aggregator);
    // The base name of the archives of the recording in progress; may be empty.
    std::string GetCaptureArchiveName() const { return m_captureArchiveName; }
    void SetCaptureArchiveName(const std::string& name) { m_captureArchiveName = name; }

    CSubscriptionList& GetSubscriptionList() { return m_subscriptions; }
    const CSubscriptionList& GetSubscriptionList() const { return m_subscriptions; }
    bool GetSubscriptionTexts(CStringList& texts) const {
        return m_subscriptions.GetSubscriptionTexts(texts);
    }
    std::vector<std::string> GetSubscriptionsOf(const Handle& peer) const {
        return m_subscriptions.GetSubscriptionsOf(peer);
    }

    // ---- Event packages and subscriptions (PeerObjectSubscriptions.cpp). The package tests
    // compare whole names, case-sensitively, but the remote-test one, which takes any suffix.
    static bool IsCallSummaryPackage(std::string_view package);
    // The metric events a subscriber may ask for, each with the threshold row it sets, in the
    // order an alert and alarm subscription lists its subscriber for them.
    struct MetricEvent {
        const char* name;
        AlarmRow row;
    };
    static std::span<const MetricEvent> MetricEvents();
    static bool IsEventPackage(std::string_view package);
    static bool IsEventAlertPackage(std::string_view package);
    static bool IsEventAlarmPackage(std::string_view package);
    static bool IsRemoteTestPackage(std::string_view package);
    static bool IsStatusPackage(std::string_view package);
    static bool IsRemoteUpdatesPackage(std::string_view package);
    static bool IsOfferedPackage(std::string_view package);

    // The peer subscribes to the package of this peer (added once) or no longer does.
    int AddSubscriber(const std::string& package, const Handle& peer);
    int Unsubscribe(const std::string& package, const Handle& peer);
    // This peer subscribes at the other one: the other peer's own list records it.
    int SubscribeAt(const std::string& package, const Handle& peer);
    int UnsubscribeAt(const std::string& package, const Handle& peer);
    // The packages of status, call, watch and error summaries, alert.alarm, remote updates and
    // heartbeat the peer subscribes to here, in that order; false when there is none.
    bool GetSubscriptionsOf(CStringList& out, const Handle& peer) const;
    // For each peer in turn, the packages this peer subscribes to there (remote test too).
    bool GetSubscriptions(CStringList& out, const std::vector<Handle>& peers) const;

    // SUBSCRIBE senders, to a member: Expires 3600 (60 for the heartbeat), 0 to end. 1 when the
    // request was queued; 0 for an empty package, a target that is no member, or a request
    // that could not be made.
    int Subscribe(const std::string& package, const std::string& body, const Handle& target);
    int EndSubscription(const std::string& package, const std::string& body, const Handle& target);
    // Ends, with the status document as body, every subscription held at a live member.
    int EndAllSubscriptions();
    // The request itself, as the senders make it.
    CPeerMessage BuildSubscribeRequest(const std::string& package, const std::string& body,
                                       const CPeerObject& target, const std::string& expires);
    // The content type of a subscription's body to the package.
    static const char* SubscriptionContentType(std::string_view package);

    // Subscription documents about `peer` (a member or this peer itself; otherwise empty): its
    // SNMP settings and thresholds; its call-status mode, depth and frequency; its watches.
    const std::string& BuildAlertAlarmSubscription(std::string& out, const CPeerObject* peer);
    const std::string& BuildCallSummarySubscription(std::string& out, const CPeerObject* peer);
    const std::string& BuildWatchSubscription(std::string& out, const CPeerObject* peer);

    // An alert and alarm subscription received by this peer, the publisher: with `subscribe` its
    // thresholds go into `thresholds`, its SNMP settings to the subscriber, and the subscriber
    // to each metric's package; without, the named metrics are withdrawn. A trap target that
    // is no single host's address is not taken: `refusedTrapTarget` then names it. Always
    // false, as the walkers it runs.
    bool ApplyEventsDocument(const std::string& text, const Handle& subscriber,
                             CAlarmThresholds& thresholds, bool subscribe,
                             std::string* refusedTrapTarget = nullptr);
    // A call report request: this peer's call-status mode, frequency and depth, as the walker
    // CPeerFabric::ApplyCallStatus takes them (a request that changes them sets the changed
    // flag). True when the changed flag is set afterwards.
    bool ApplyCallStatusDocument(const std::string& text);

    // ---- Notifications (PeerObjectNotify.cpp). Publish notifies the package's subscribers;
    // 0 when the package is not offered or has none, else Notify's result. The selector is
    // the lowest call-status mode a call summary needs, or 1 for an alarm (else an alert), or
    // non-zero for the "get" of an update order. Every publication is counted and shown to the
    // installed publisher (an observer) first.
    int Publish(const std::string& package, int selector = 0,
                const PeerNotifyPayload& payload = {});
    // One NOTIFY per subscriber onto the action queue (type 53); 0 for no subscribers or when a
    // subscriber is no member (later ones get nothing), else 1.
    int Notify(const std::vector<Handle>& subscribers, const std::string& package, int selector,
               const PeerNotifyPayload& payload);
    int NotifyPeer(const Handle& peer, const std::string& package, int selector,
                   const PeerNotifyPayload& payload);
    int NotifyPeerById(const std::string& id, const std::string& package, int selector,
                       const PeerNotifyPayload& payload);
    int GetPublicationCount() const { return m_publications; }
    static void SetPublisher(Publisher publisher);

    // ---- Documents, written by the peerxml elements (PeerObjectDocuments.cpp).
    const std::string& BuildStatusXml(std::string& out) const;
    // The site summary for one subscriber: the calls since the summary before, then the
    // subscriber's snapshots and stopwatch start again.
    const std::string& BuildSiteSummaryXml(CPeerObject& subscriber, std::string& out) const;
    // The root's peer id of the message's body; false when the body is no document.
    static bool GetMessagePeerId(const CSipMessage* message, std::string& out);
    bool ApplyStatusMessage(const CSipMessage* message);
    // Applies a status document's one `status` element (and the root's peer id) to this peer;
    // true when the changed flag is set afterwards.
    bool ApplyStatusDocument(const std::string& text);
    // A watch subscription (`subscribe`) or its withdrawal: the watches this peer placed at
    // this probe (CPeerFabric::ApplyWatches); true when the changed flag is set afterwards.
    bool ApplyWatchesDocument(const std::string& text, bool subscribe);

    // ---- The peer file (PeerObjectFile.cpp): section "Instance <n>" of an INI file.
    int LoadPeerFile(const std::string& path, int instance);
    int SavePeerFile(const std::string& path, int instance) const;
    // "name\tid\taddress\tport\ttype\tlifespan\tprivacy\n"; true when name and address are set.
    bool FormatPeerLine(std::string& out) const;
    bool ParsePeerLine(const std::string& text);

private:
    void PublishStatusWhenGrouped();
    struct DirectRequest;
    // Builds the request for one target, queues it for the target's contact address and traces
    // it; false when it was not made or not queued.
    bool SendDirect(CPeerObject& target, const DirectRequest& request);
    // Counts a publication and shows it to the installed publisher.
    void CountPublication(const std::string& package);
    // Queues one peer message to `target` on the action queue (type 53) and traces it.
    bool QueuePeerMessage(const CPeerObject& target, const CPeerMessage& message,
                          const std::string& package);

    std::string m_applicationName = kDefaultApplicationName;
    std::string m_id;
    std::string m_displayName;
    std::string m_address;
    int m_port = 0;
    std::string m_reportingStation;
    int m_status = 0;
    int m_type = 100;
    int m_lifespan = 0;
    int m_privacy = 1;
    int m_mode = 999;
    int m_maxCalls = 10;
    int m_calls = 0;

    CStringList m_watchList;
    // The site summaries' bookkeeping for this peer as a subscriber of the local one.
    CTimePiece m_stopwatch;
    int64_t m_totalCallsSnapshot = 0;
    int64_t m_completedCallsSnapshot = 0;
    int64_t m_activeCallsSnapshot = 0;

    int m_linkUp = 0;
    int64_t m_created = 0;
    int64_t m_connectedAt = 0;
    int64_t m_disconnectedAt = 0;
    int m_disconnectCount = 0;
    std::vector<std::string> m_accumulatingBuffer;
    int m_heartbeatAlive = 1;
    bool m_changed = false;
    int m_publications = 0;

    std::vector<Handle> m_members;
    std::vector<std::weak_ptr<CPeerObject>> m_remotePeers;
    CSubscriptionList m_subscriptions;
    CDictionary m_dictionary;

    int m_callStatusMode = 1;
    int m_callStatusFrequency = 0;
    int m_callStatusDepth = 1;
    std::string m_localSocketAddress;
    int m_localSocketPort = 0;
    std::string m_contactAddress;
    int m_contactPort = 0;
    int m_tcpLink = 0;
    std::string m_captureArchiveName;
    CAlarmThresholds m_alarmThresholds;
    CSNMPSettings m_snmpSettings;
};
