#pragma once

#include "capture/FlowKey.h"
#include "capture/FlowState.h"
#include "capture/HalfOpenConnections.h"
#include "capture/PacketRows.h"
#include "core/InstanceCounters.h"
#include "platform/SpinLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CAPO;
class CAPOList;
class CClock_Time;
class CPacketParameters;
class CVoIPCall;

// A user of flows: a call or media channel that took a flow's packet rows. The flow calls back
// to take itself out of the user's own flow list when the user is removed.
class CAPOUser {
public:
    virtual ~CAPOUser() = default;
    virtual void ForgetFlow(CAPO* flow) = 0;
    // The user as a call, null for any other user: the media analyzers ask it for every
    // datagram, which a virtual call answers far cheaper than a cast across the hierarchy.
    virtual CVoIPCall* AsVoIPCall() { return nullptr; }
};

// Flow type codes: the type chooses the analyzer of a flow's payload.
enum FlowType : uint8_t {
    FLOW_RAS = 1,
    FLOW_RTP = 3,
    FLOW_RTCP = 5,
    FLOW_MGCP = 7,
    FLOW_SIP = 9,
    FLOW_H225 = 11,
    FLOW_H245 = 13,
    FLOW_POP3 = 15,
    FLOW_HTTP = 17,
    FLOW_HTTPS = 19,
    FLOW_SMTP = 21,
    FLOW_AIM = 23,
    FLOW_1503 = 25,
    FLOW_FTP = 29,
    FLOW_SNMP = 33,
    FLOW_NTP = 35,
    FLOW_MEGACO = 37,
    FLOW_TELNET = 43,
    FLOW_SKINNY = 49,
    FLOW_UNTYPED = 255,
};

// The eight traffic counters of a flow, in the order a connection adds them to its own.
struct FlowTraffic {
    uint64_t ipDatagrams = 0;
    uint64_t frameBytes = 0;
    uint64_t udpDatagrams = 0;
    uint64_t udpBytes = 0;
    uint64_t tcpSegments = 0;
    uint64_t tcpBytes = 0;
    uint64_t tpktMessages = 0;
    uint64_t tpktBytes = 0;
};

// The consecutive successful detections per protocol.
struct DetectionRuns {
    int32_t ras = 0;
    int32_t h225 = 0;
    int32_t h245 = 0;
    int32_t rtp = 0;
    int32_t rtcp = 0;

    // Counts one more success. Runs are compared with thresholds of a few, and a flow whose
    // datagrams alternate between two protocols extends both runs without end: a run stops at
    // the largest count it holds instead of overflowing.
    static void Extend(int32_t& run) {
        if (run < std::numeric_limits<int32_t>::max())
            ++run;
    }
};

// One direction of one IPv4 conversation (source address and port, destination address and
// port, IP protocol), with the state the layers keep for it.
//
// Threads: the IP thread creates flows and runs the layers on them; everything but the users,
// the owner and the busy flag is the IP thread's alone. Calls and media channels release their
// flows from other threads, so the users are guarded by the flow's own lock; the busy flag is
// an atomic that the IP thread sets and clears per datagram without the lock, and that exactly
// one side clears when a release meets a datagram in hand.
// Flows are held by std::shared_ptr: by the flow list, by the IP thread for the datagram in
// hand and by their users; the last holder frees the flow.
// State that a layer above the TCP layer keeps per flow.
class CFlowStream {
public:
    virtual ~CFlowStream() = default;
};

// The row counts of a flow's last datagrams, oldest first: a ring of fixed size, as the late
// window never holds more, so that a flow allocates nothing for it.
class LateRowCounts {
public:
    static constexpr size_t kCapacity = 16;

    bool empty() const { return m_count == 0; }
    size_t size() const { return m_count; }
    uint32_t& front() { return m_counts[m_first]; }
    uint32_t& back() { return m_counts[(m_first + m_count - 1) % kCapacity]; }
    // The caller keeps the ring below its capacity (the flow trims it first).
    void push_back(uint32_t count) { m_counts[(m_first + m_count++) % kCapacity] = count; }
    void pop_front() {
        m_first = (m_first + 1) % kCapacity;
        --m_count;
    }
    void clear() { m_first = m_count = 0; }

private:
    // The two bytes first: clearing an empty ring, as every datagram of a media stream past its
    // first rows does, touches the line they lie on, not the counts.
    uint8_t m_first = 0;
    uint8_t m_count = 0;
    uint32_t m_counts[kCapacity] = {};
};

// A layer handed the raw flow reaches the flow's owners through weak_from_this(): a flow that is
// not held by a std::shared_ptr (a test's local one) gives an empty pointer.
class CAPO : public std::enable_shared_from_this<CAPO>,
             private InstanceCounted<InstanceCounter::ApoObjectsCreated,
                                     InstanceCounter::ApoObjectsDeleted> {
public:
    CAPO(std::string sourceAddress, int sourcePort, std::string destAddress, int destPort,
         uint8_t protocol, const CPacketParameters* parameters);
    // The flow of a datagram's binary 5-tuple; its address texts are made once, here.
    CAPO(const FlowKey& key, const CPacketParameters* parameters);
    ~CAPO();
    CAPO(const CAPO&) = delete;
    CAPO& operator=(const CAPO&) = delete;

    // "%s:%d::%s:%d::%d": source address and port, destination address and port, protocol.
    static std::string MakeKey(const std::string& sourceAddress, int sourcePort,
                               const std::string& destAddress, int destPort, int protocol);
    // Made when asked (logs and sorted listings ask for it), not kept in every flow.
    std::string GetKey() const {
        return MakeKey(GetSourceAddress(), m_sourcePort, GetDestAddress(), m_destPort,
                       m_flowKey.protocol);
    }
    // The binary 5-tuple the flow list finds the flow by.
    const FlowKey& GetFlowKey() const { return m_flowKey; }
    // True when the address texts are the key's addresses written out (a flow the IP layer
    // made): equal keys then mean equal texts, which a caller may compare without reading them.
    bool TextsFollowKey() const { return m_textsFollowKey; }

    // The address texts live in the flow's own row address block, which its rows share.
    const std::string& GetSourceAddress() const { return m_rowAddresses->source; }
    const std::string& GetDestAddress() const { return m_rowAddresses->dest; }
    // The block naming the flow's own addresses: what RowAddressesFor gives for them unless both
    // are empty.
    const RowAddressesRef& GetRowAddresses() const { return m_rowAddresses; }
    int GetSourcePort() const { return m_sourcePort; }
    int GetDestPort() const { return m_destPort; }
    uint8_t GetProtocol() const { return m_flowKey.protocol; }
    const CPacketParameters* GetParameters() const { return m_parameters; }

    const std::string& GetSourceMAC() const { return m_sourceMAC; }
    const std::string& GetDestMAC() const { return m_destMAC; }
    void SetMACs(std::string sourceMAC, std::string destMAC);
    // A number that names the MAC texts the flow holds, never given to other texts (0 before
    // the first SetMACs): a connection that labelled these texts knows them again by it,
    // without comparing them for every datagram.
    uint64_t GetMACsStamp() const { return m_macsStamp; }

    uint8_t GetType() const { return m_type; }
    void SetType(uint8_t type) { m_type = type; }
    bool IsUntyped() const { return m_type == FLOW_UNTYPED; }
    // A layer above the TCP layer took a whole message out of the flow's stream (a SIP
    // message, a TPKT message, a Skinny message): the connection is no longer half-open. IP
    // thread.
    void NoteWholeMessage() {
        if (m_wholeMessage == WholeMessage::None)
            m_wholeMessage = WholeMessage::Carried;
    }
    // True once, at the first call after the flow's first whole message: the flow list then
    // takes the flow out of its half-open connections. IP thread.
    bool TakeFirstWholeMessage() {
        if (m_wholeMessage != WholeMessage::Carried)
            return false;
        m_wholeMessage = WholeMessage::Taken;
        return true;
    }
    bool HasCarriedWholeMessage() const { return m_wholeMessage != WholeMessage::None; }
    bool IsFirstPacket() const { return m_firstPacket; }
    void SetFirstPacket(bool first) { m_firstPacket = first; }
    uint8_t GetTypeOfService() const { return m_typeOfService; }
    void SetTypeOfService(uint8_t tos) { m_typeOfService = tos; }
    bool IsTunnelledH245() const { return m_tunnelledH245; }
    void SetTunnelledH245(bool tunnelled) { m_tunnelledH245 = tunnelled; }
    uint16_t GetTunnelCallReference() const { return m_tunnelCallReference; }
    void SetTunnelCallReference(uint16_t reference) { m_tunnelCallReference = reference; }
    uint32_t GetLastRtpSsrc() const { return m_lastRtpSsrc; }
    void SetLastRtpSsrc(uint32_t ssrc) { m_lastRtpSsrc = ssrc; }

    // Calendar seconds at creation; never updated.
    int64_t GetCreationTime() const { return m_creationTime; }
    // The flow list's clock, in seconds, at the flow's last datagram: what the purge measures
    // idleness by.
    int64_t GetLastActivity() const { return m_lastActivity.load(std::memory_order_relaxed); }
    void Touch(int64_t seconds) { m_lastActivity.store(seconds, std::memory_order_relaxed); }

    // The counters, the detection runs and the reassembly and stream state are the layers' own:
    // they are declared below, among the flow's other state.

    // A flow keeps the rows of its first kRowDatagrams datagrams until a call or channel takes
    // them; after those, only the rows of its last kLateRowDatagrams datagrams, so a connection
    // that lives for days without handing its rows on holds a bounded number of them. The late
    // window still covers the datagram in hand (what an analyzer hands to its call or records)
    // and a message that TCP reassembly gathered from several segments.
    static constexpr uint64_t kRowDatagrams = 100;
    static constexpr size_t kLateRowDatagrams = LateRowCounts::kCapacity;
    // The rows AddDatagramRow keeps waiting at most (the IP and the UDP row).
    static constexpr size_t kPendingRows = 2;

    // Appends a packet row (sequence number = rows before it). Null bytes or length 0: warning,
    // nothing stored, 0. Type 0: warning, stored all the same. 1 when stored. Past the flow's
    // first kRowDatagrams datagrams (counted in totalDatagrams), the first row of a datagram
    // drops the untaken rows of the datagram kLateRowDatagrams back.
    int AddPacket(const uint8_t* bytes, int length, int packetType, const char* description,
                  const std::string& sourceAddress, int sourcePort, const std::string& destAddress,
                  int destPort, const CClock_Time& captureTime, int adapterNumber);
    // The same for bytes the row shares with the other rows of its datagram (no copy).
    int AddPacket(RowBytes bytes, int packetType, const char* description,
                  const std::string& sourceAddress, int sourcePort, const std::string& destAddress,
                  int destPort, const CClock_Time& captureTime, int adapterNumber);
    // The row a layer makes of the datagram in hand under the flow's own addresses, with one of
    // the layers' fixed texts (a literal that lives as long as the program). It is built only
    // when the flow's rows are read or another row follows it: the rows of a media stream's
    // datagrams past its first hundred are cleared unread by its analyzer, and then none is
    // built at all. Empty bytes are refused as AddPacket refuses them.
    //
    // The row's bytes, [data, data + size), lie in `buffer`, which the flow borrows without
    // taking a share: the caller keeps that very shared_ptr alive and unchanged until the flow's
    // SettlePendingRows, which a PendingRowsLoan declared before the call runs when it goes.
    // A row cleared or taken before then never costs a share of the frame.
    // Every datagram adds two, so the usual case (the first row, or one more of the same
    // datagram in the same buffer) is inline.
    void AddDatagramRow(const std::shared_ptr<const uint8_t[]>& buffer, const uint8_t* data,
                        size_t size, int packetType, const char* description, int sourcePort,
                        int destPort, const CClock_Time& captureTime, int adapterNumber) {
        if (!buffer || size == 0 ||
            (m_pendingCount != 0 &&
             (m_pendingCount == kPendingRows || m_pendingDatagram != totalDatagrams ||
              m_pendingAdapter != adapterNumber ||
              m_pendingTime.GetTime() != captureTime.GetTime() ||
              m_pendingSource->get() != buffer.get()))) {
            AddDatagramRowSlowly(buffer, data, size, packetType, description, sourcePort, destPort,
                                 captureTime, adapterNumber);
            return;
        }
        WaitRow(buffer, data, size, packetType, description, sourcePort, destPort, captureTime,
                adapterNumber);
    }
    // The same for bytes the caller hands over with their share.
    void AddDatagramRow(RowBytes bytes, int packetType, const char* description, int sourcePort,
                        int destPort, const CClock_Time& captureTime, int adapterNumber);
    // Gives the waiting rows their own share of the bytes they borrowed: the lender's buffer
    // goes once the layers are done with the datagram.
    void SettlePendingRows() {
        if (m_pendingSource != nullptr && m_pendingSource != &m_pendingHeld)
            SettlePendingRowsNow();
    }
    CPacketRows& GetPacketRows() {
        BuildPendingRows();
        // The caller may add rows of its own.
        m_mayHoldRows = true;
        return m_rows;
    }
    // Hands every row the flow holds to `take`, oldest first, and keeps none: what a call does
    // with a flow's rows on every datagram. The rows of the datagram in hand are built for
    // `take` directly, as they would have been in the list.
    template <class Take>
    void TakeRows(Take&& take) {
        if (!m_rows.IsEmpty() || m_pendingCount == 0) {
            BuildPendingRows();
            while (std::optional<CPacketRow> row = m_rows.RemoveHead())
                take(std::move(*row));
            return;
        }
        const uint8_t count = m_pendingCount;
        m_pendingCount = 0;
        for (uint8_t i = 0; i < count; ++i)
            take(BuildPendingRow(i));
        ReleasePendingSource();
    }
    // A row that AddDatagramRow left waiting: the IP and the UDP row of the datagram in hand.
    // Its bytes lie in PendingBuffer().
    struct PendingRow {
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        int32_t packetType = 0;
        const char* description = nullptr;
        uint16_t sourcePort = 0;
        uint16_t destPort = 0;

        // Whether [bytes, bytes + count) lies inside the row's bytes.
        bool Contains(const uint8_t* bytes, size_t count) const {
            if (bytes == nullptr || data == nullptr)
                return false;
            // Compared as addresses: the bytes may belong to any buffer at all.
            const auto begin = reinterpret_cast<uintptr_t>(data);
            const auto first = reinterpret_cast<uintptr_t>(bytes);
            return first >= begin && first - begin <= size && count <= size - (first - begin);
        }
    };
    // The waiting rows of the datagram in hand when they are all the flow holds (empty when
    // the flow holds built rows as well): a call stores them into its own list with its
    // message's row, as TakeRows would have handed them on, and then lets the flow drop them
    // with TakePendingRows.
    std::span<const PendingRow> PendingRows() const {
        if (!m_rows.IsEmpty())
            return {};
        return {m_pending, m_pendingCount};
    }
    // The buffer the waiting rows' bytes lie in, while there are waiting rows.
    const std::shared_ptr<const uint8_t[]>& PendingBuffer() const { return *m_pendingSource; }
    const CClock_Time& GetPendingTime() const { return m_pendingTime; }
    int GetPendingAdapter() const { return m_pendingAdapter; }
    // Whether `addresses` is the block the waiting rows name: the flow's own (RowAddressesFor
    // of the flow's addresses), none when both are empty.
    bool NamesPendingRowAddresses(const RowAddressesRef& addresses) const {
        if (GetSourceAddress().empty() && GetDestAddress().empty())
            return !addresses;
        return addresses == m_rowAddresses;
    }
    // Lets go of the waiting rows as TakeRows does once it handed them on.
    void TakePendingRows();
    // Asks for the row list's head and the late rows' counts, which only a call taking the rows
    // touches in a datagram (the waiting rows lie with the flow's other hot state).
    void FetchRowsAhead() const {
        __builtin_prefetch(&m_rows, 1);
        __builtin_prefetch(&m_lateRows, 1);
        __builtin_prefetch(&m_lastRowDatagram, 1);
    }
    // The address block for rows that name these two addresses: the flow's own when they are
    // the flow's addresses (as good as always), else the last other pair asked for, else a new
    // block. IP thread. The block is the flow's until its next call: a row takes its own share.
    const RowAddressesRef& RowAddressesFor(std::string_view source, std::string_view dest);
    // Deletes every row and zeroes the eight traffic counters. A media stream's flow past its
    // first rows clears them for every datagram, when only the datagram's waiting rows are
    // there: the list and the late window are left alone unless rows may have reached them.
    void ClearPackets() {
        m_pendingCount = 0;
        ReleasePendingSource();
        if (m_mayHoldRows)
            ClearRowsNow();
        traffic = FlowTraffic{};
    }
    // Rows dropped because no one took them before the late window moved past them.
    uint64_t GetDroppedRowCount() {
        BuildPendingRows();
        return m_droppedRows;
    }

    // 1 when added, 0 when it was a user already (or null).
    int AddUser(CAPOUser* user);
    // Takes the flow out of the user's own flow list, then the user out of the users; 1 when it
    // was a user.
    int RemoveUser(CAPOUser* user);
    size_t GetUserCount() const;
    CAPOUser* GetFirstUser() const;
    // True when `user` is the flow's one user (one look under the lock, not two).
    bool IsSoleUser(const CAPOUser* user) const;
    // How often a user was added or removed. An analyzer that remembers the first user with
    // this count may keep using it while the count stays: a user still listed is alive (it lets
    // go of its flows before it is freed), and one made later at a freed one's address must
    // first be added. Read without the lock, before the users are asked.
    uint32_t GetUserChanges() const { return m_userChanges.load(std::memory_order_acquire); }

    // Busy: the IP thread is working on the flow for the current datagram.
    bool IsBusy() const { return m_busy.load(std::memory_order_acquire); }
    void SetBusy(bool busy) { m_busy.store(busy, std::memory_order_release); }
    // Clears the flag and says whether it was still set: false when the flow's last user let
    // it go while the IP thread worked on it, which leaves the removal to the IP thread.
    bool ClearBusy() { return m_busy.exchange(false, std::memory_order_acq_rel); }

    CAPOList* GetOwner() const { return m_owner.load(std::memory_order_acquire); }
    void SetOwner(CAPOList* owner) { m_owner.store(owner, std::memory_order_release); }

private:
    friend void ReleaseForgottenFlowUser(const std::shared_ptr<CAPO>& flow, CAPOUser* user,
                                         CAPOList& globalList);

    // Takes `user` out of the users, counting the change; false when it was not one. Every
    // removal goes through here, so that the count an analyzer checks never misses one.
    bool EraseUserLocked(CAPOUser* user);
    // Rows that later datagrams age out.
    void TrimLateRows();
    // Appends a row of datagram number `datagram` (counted in totalDatagrams).
    void AddRow(RowBytes bytes, int packetType, RowDescription description,
                RowAddressesRef addresses, int sourcePort, int destPort,
                const CClock_Time& captureTime, int adapterNumber, uint64_t datagram);
    // Builds the rows that AddDatagramRow left waiting, in their order.
    void BuildPendingRows() {
        if (m_pendingCount > 0)
            BuildPendingRowsNow();
    }
    void BuildPendingRowsNow();
    // The row of m_pending[index] at its place in an empty list, taken at once.
    CPacketRow BuildPendingRow(uint8_t index);
    RowBytes PendingBytes(const PendingRow& row) const {
        return RowBytes(*m_pendingSource, row.data, row.size);
    }
    void SettlePendingRowsNow();
    // AddDatagramRow when the row is refused or the waiting rows are built first.
    void AddDatagramRowSlowly(const std::shared_ptr<const uint8_t[]>& buffer, const uint8_t* data,
                              size_t size, int packetType, const char* description, int sourcePort,
                              int destPort, const CClock_Time& captureTime, int adapterNumber);
    // Appends the row to the waiting ones, which may wait with it.
    void WaitRow(const std::shared_ptr<const uint8_t[]>& buffer, const uint8_t* data, size_t size,
                 int packetType, const char* description, int sourcePort, int destPort,
                 const CClock_Time& captureTime, int adapterNumber) {
        if (m_pendingCount == 0) {
            m_pendingDatagram = totalDatagrams;
            m_pendingTime = captureTime;
            m_pendingAdapter = adapterNumber;
            m_pendingSource = &buffer;
        }
        PendingRow& row = m_pending[m_pendingCount++];
        row.data = data;
        row.size = static_cast<uint32_t>(size);
        row.description = description;
        row.packetType = packetType;
        row.sourcePort = static_cast<uint16_t>(sourcePort);
        row.destPort = static_cast<uint16_t>(destPort);
    }
    // Lets go of the waiting rows' bytes once no row waits.
    void ReleasePendingSource() {
        // The bytes are held only while the source names them: a datagram whose rows were not
        // settled reads no more than the pointer.
        if (m_pendingSource == &m_pendingHeld)
            m_pendingHeld.reset();
        m_pendingSource = nullptr;
    }
    void ClearRowsNow();
    // Counts a row of datagram number `datagram` in the late window.
    void NoteRowDatagram(uint64_t datagram);

    // The flow's state, laid out by how often a datagram touches it. With thousands of flows
    // the lines of a flow are out of the cache by the time its next datagram comes, and each
    // line a datagram touches is a wait. What every datagram reads or writes takes the four
    // lines from the shared count in front of the object (the allocator's classes of flows are
    // multiples of 64 bytes): the flags, the counts and the activity time beside that count,
    // then the eight traffic counters, then the waiting rows' time and source with what the
    // layers and the RTP analyzer ask of the flow, then the waiting rows themselves. What only
    // a new flow, a flow's first rows or a signalling message needs comes after.
    std::atomic<bool> m_busy{true};
    uint8_t m_typeOfService = 0;
    uint8_t m_type = FLOW_UNTYPED;
    bool m_firstPacket = true;
    uint8_t m_pendingCount = 0;
    // Rows may lie in the list or the late window (cleared only with them).
    bool m_mayHoldRows = false;
    const bool m_textsFollowKey = false;
    // Whether a whole message came out of the flow's stream, and whether the list heard of it.
    enum class WholeMessage : uint8_t { None, Carried, Taken };
    WholeMessage m_wholeMessage = WholeMessage::None;

public:
    uint64_t totalDatagrams = 0;

private:
    std::atomic<int64_t> m_lastActivity{0};
    uint64_t m_pendingDatagram = 0;

public:
    FlowTraffic traffic;

private:
    // Where the waiting rows' bytes lie: the lender's buffer while the datagram is in hand,
    // m_pendingHeld once settled; null when no row waits.
    const std::shared_ptr<const uint8_t[]>* m_pendingSource = nullptr;
    CClock_Time m_pendingTime;
    int32_t m_pendingAdapter = 0;
    uint32_t m_lastRtpSsrc = 0;
    const CPacketParameters* m_parameters;

public:
    // What the layer above the TCP layer keeps of the stream between segments (the SIP text
    // between messages); the flow owns it, so it goes with the flow.
    std::unique_ptr<CFlowStream> stream;

private:
    std::atomic<uint32_t> m_userChanges{0}; // written under m_userLock
    int m_sourcePort;
    FlowKey m_flowKey;
    PendingRow m_pending[kPendingRows];

    std::shared_ptr<const uint8_t[]> m_pendingHeld;
    // The flow's own addresses, made with the flow and never changed: what other threads read
    // through GetSourceAddress and GetDestAddress.
    RowAddressesRef m_rowAddresses;
    int m_destPort;
    bool m_tunnelledH245 = false;
    uint16_t m_tunnelCallReference = 0;
    uint64_t m_macsStamp = 0;
    CPacketRows m_rows;
    // Rows per datagram past the first kRowDatagrams still held, oldest first; they are the
    // tail of m_rows (rows are taken from the head).
    LateRowCounts m_lateRows;
    size_t m_lateRowTotal = 0;
    uint64_t m_lastRowDatagram = 0;

    RowAddressesRef m_otherRowAddresses;
    uint64_t m_droppedRows = 0;
    std::atomic<CAPOList*> m_owner{nullptr};
    std::string m_sourceMAC;
    std::string m_destMAC;
    int64_t m_creationTime;

public:
    DetectionRuns runs;
    std::unique_ptr<CTCP_Datagram_List> tcpSegments;
    std::unique_ptr<CTPKT_Datagram> tpktBuffer;
    // The flow's place among its list's half-open connections (guarded by the list's lock).
    HalfOpenLink halfOpen;

private:
    // The users in the order they came. Nearly every flow has one (the call that took its
    // rows), and a short call's signalling makes a new flow for each message: the first user
    // lives in the flow, so that making and freeing a flow costs no block for its user.
    class Users {
    public:
        bool Contains(const CAPOUser* user) const;
        void Add(CAPOUser* user);
        // False when `user` was none of them.
        bool Erase(const CAPOUser* user);
        size_t Size() const { return m_first == nullptr ? 0 : 1 + m_more.size(); }
        bool Empty() const { return m_first == nullptr; }
        CAPOUser* First() const { return m_first; }

    private:
        CAPOUser* m_first = nullptr;   // null only while there is no user at all
        std::vector<CAPOUser*> m_more; // the second user on
    };

    mutable SpinLock m_userLock;
    Users m_users; // guarded by m_userLock
};

// A user lets go of a flow (a call or channel is destroyed or done with it). A flow left
// without users leaves its owner list (the global list when it has none) and is freed once no
// one holds it; while the IP thread is working on it the busy flag is cleared instead, and the
// IP thread removes the flow after the current datagram.
void ReleaseFlowUser(const std::shared_ptr<CAPO>& flow, CAPOUser* user, CAPOList& globalList);
// The same for a user that took the flow out of its own list already (it let the flow go for
// a newer one of the same 5-tuple, or it is emptying its list): the flow need not call it back.
void ReleaseForgottenFlowUser(const std::shared_ptr<CAPO>& flow, CAPOUser* user,
                              CAPOList& globalList);

// Settles a flow's waiting rows when it goes: a layer that lends its packet's buffer to the
// flow's rows declares one before it lends it, after the buffer's own holder.
class PendingRowsLoan {
public:
    explicit PendingRowsLoan(CAPO& flow) : m_flow(flow) {}
    ~PendingRowsLoan() { m_flow.SettlePendingRows(); }
    PendingRowsLoan(const PendingRowsLoan&) = delete;
    PendingRowsLoan& operator=(const PendingRowsLoan&) = delete;

private:
    CAPO& m_flow;
};
