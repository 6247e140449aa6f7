#pragma once

#include "capture/APO.h"
#include "capture/PacketRows.h"
#include "capture/WatchLists.h"
#include "core/Clock_Time.h"
#include "platform/SpinLock.h"
#include "platform/TimerQueue.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CAPO;
class CAPOList;
class CVoIPCall;

// Builds the process-wide flow list if it is not built yet. Every global list that holds
// connections calls it before it is built itself, so that the flow list is destroyed after it
// at exit: a connection freed then still lets go of its flows into a living flow list.
void KeepFlowListAlive();

// Connection states and their texts.
enum ConnectionState : int {
    STATE_REGISTERING = 0,
    STATE_REGISTERED = 1,
    STATE_CONNECTING = 4,
    STATE_REDIRECTING = 5,
    STATE_RINGING = 6,
    STATE_CONNECTED = 7,
    STATE_BUSY = 8,
    STATE_NO_ANSWER = 9,
    STATE_COMPLETED = 10,
    STATE_WARNING = 11,
    STATE_ERROR = 12,
    STATE_NOT_AVAILABLE = 13,
    STATE_UNREGISTERED = 15,
};

// Everything the analyzers follow over time: calls, registrations and media channels. It keeps
// the packet rows it took over from its flows, its traffic counters, the labelled values that
// watches are matched against, its error texts, and its times.
//
// Connections are always held by std::shared_ptr (make them with std::make_shared): the view,
// the lists and the timers may hold one after the analyzer is done with it, and the last holder
// frees it.
//
// Threads: rows, flows, counters, addresses and states are written on the IP thread, or on a
// timer thread that ends the connection under its timer lock. The labelled values have their
// own lock because the view matches watches from its thread.
class CDataConnection : public std::enable_shared_from_this<CDataConnection>, public CAPOUser {
    // First, after the weak reference that the media analyzers lock for each datagram: what a
    // datagram reads of its call then shares the first line of the allocation with that
    // reference and with the shared count std::make_shared puts just before the object.
    int m_error = 0;
    // Whether the record file is open, written with it under m_recordLock: the media analyzers
    // ask for every datagram, without the lock.
    std::atomic<bool> m_recording{false};
    // The labelled MAC texts' ring position and case rule (see m_labelledMACs), in what would
    // be padding.
    uint8_t m_nextLabelledMACs = 0;
    bool m_labelledCaseSensitive = false;
    // How often the source IP was set (SetSourceIP, IP thread), counted up to
    // kSourceChangesCounted and then no further.
    uint8_t m_sourceChanges = 0;
    // Set by the view's watch check on the user-interface thread, read by the analyzers.
    std::atomic<int> m_watched{0};
    // Beside the flags above, where it fills what would be padding: the channels are made by the
    // thousand.
    std::atomic<int> m_complete{0};

public:
    static constexpr std::chrono::milliseconds kLabelLockTimeout{2000};
    // Room made with a connection's first label: a SIP call labels its addresses, call ID, the
    // parties' IDs, URIs and names and the MACs of its first flow.
    static constexpr size_t kLabelsAtOnce = 12;
    struct LabelledValue {
        std::string value;
        const char* label; // a literal of the program's own
    };
    static constexpr int kTimerCount = 8;

    CDataConnection();
    ~CDataConnection() override;
    CDataConnection(const CDataConnection&) = delete;
    CDataConnection& operator=(const CDataConnection&) = delete;

    virtual void SetSourceIP(const std::string& address);
    virtual void SetDestIP(const std::string& address);
    // Ends the connection once: times settled, capture saved when watched or failed, record
    // file closed, and flows used by nobody else released from their lists.
    virtual void Complete();
    // Writes the capture file of the connection's rows; `path` null chooses the name. 1 when
    // written; a second capture of the same connection, no rows, the file limit, a failed
    // create or a failed write give 0.
    virtual int SaveCapture(const char* path);
    // The record file: every frame the connection holds, then every later one until it
    // completes. 1 when opened.
    int OpenRecordFile();
    // 1 when the frame went to the record file's buffer.
    int RecordPacket(const uint8_t* bytes, int length, const CClock_Time& time);
    int CloseRecordFile();
    // The party name in file names; empty for connections that get no files of their own.
    virtual std::string FilePartyName() const { return std::string(); }
    // A party name made safe as part of a file name: no separators, no control characters, no
    // dot runs, at most kMaxPartyNameLength characters.
    static std::string SafePartyName(const std::string& name);
    // Creates a new file for writing named `prefix`, a random suffix and `extension`: the
    // suffix is two random digits, after the digit `leadingDigit` when that is not negative. A
    // name already taken is never overwritten: another suffix is tried. Null when no file could
    // be made; `name` then holds the last name tried (empty when none was) and errno the cause.
    static FILE* CreateNewFile(const std::string& prefix, int leadingDigit,
                               const std::string& extension, std::string& name);
    static constexpr size_t kMaxPartyNameLength = 64;
    static constexpr int kFrameRowType = 2001;
    static constexpr size_t kRecordBufferSize = 65536;
    static constexpr size_t kRecordFlushLevel = 0xE000;

    // The state text of a state number: empty for numbers without one.
    static const char* StateText(int state);
    // The IP thread sets the state while a view writes the call's row from another thread: the
    // number is read alone and is an atomic; the text is copied under m_stateLock.
    void SetState(int state);
    void SetStateText(const std::string& text) {
        std::lock_guard lock(m_stateLock);
        m_stateText = text;
    }
    int GetState() const { return m_state.load(std::memory_order_relaxed); }
    std::string GetStateText() const {
        std::lock_guard lock(m_stateLock);
        return m_stateText;
    }

    void AddError(const std::string& text);
    const std::vector<std::string>& GetErrors() const { return m_errors; }
    // The latest error text, empty when there is none.
    std::string GetLastError() const { return m_errors.empty() ? std::string() : m_errors.back(); }
    bool HasError() const { return m_error != 0; }
    void SetErrorFlag(int flag = 1) { m_error = flag; }
    int GetErrorCode() const { return m_errorCode; }
    void SetErrorCode(int code) { m_errorCode = code; }

    bool IsWatched() const { return m_watched.load(std::memory_order_acquire) != 0; }
    void SetWatched();
    bool IsComplete() const { return m_complete != 0; }
    // Whether the connection was made while a capture file was replayed or imported: its times
    // are the capture's, also once the run has stopped.
    bool IsReplayed() const { return m_replayed; }
    bool IsRecording() const { return m_recording.load(std::memory_order_acquire); }

    // Records `value` (lower-cased unless watch searches are case-sensitive) under `label`; the
    // first label of a value stays. Always 0. Labels are the program's literals: the entry keeps
    // the pointer rather than a copy of the text.
    int SetLabelValue(const char* label, const std::string& value);
    // The label recorded for a value, empty when there is none (the value is taken as stored).
    std::string GetLabel(const std::string& value) const;
    size_t GetLabelCount() const;
    // 1 when a watch text matches a labelled value: `field` gets the value's label, `value` the
    // watch text and `hasEntry` whether the watch's entry is set.
    int MatchWatches(const CWatchMap& watches, std::string& field, std::string& value,
                     bool& hasEntry);

    // Takes over the flow's rows and traffic counters and adds one row of its own describing
    // the message (`description`, the source and destination address and port); `value` is
    // the row's adapter number. 1, or 0 for a null flow, null bytes or zero length.
    int AddPackets(const std::shared_ptr<CAPO>& flow, const uint8_t* bytes, int length,
                   int layerCode, const char* description, const char* sourceAddress,
                   int sourcePort, const char* destAddress, int destPort,
                   const CClock_Time& captureTime, int value);
    // The same for a media datagram: the message's row names the flow's own addresses and
    // ports, and its description is one of the layer's fixed texts (a literal that lives as
    // long as the program). A share of the flow is taken only when the flow is attached now; 0,
    // with nothing done, for a flow that no std::shared_ptr holds.
    int AddMediaPackets(CAPO& flow, const uint8_t* bytes, int length, int layerCode,
                        const char* literalDescription, const CClock_Time& captureTime, int value);

    const std::string& GetSourceAddress() const { return m_sourceAddress; }
    // How often the source IP was set; it stops at kSourceChangesCounted. An analyzer that
    // compared a flow with the source may keep its answer while the count stays below that: on
    // the first line of the connection, where a media datagram reads it with the call's share.
    static constexpr uint8_t kSourceChangesCounted = 127;
    uint8_t GetSourceChanges() const { return m_sourceChanges; }
    const std::string& GetDestAddress() const { return m_destAddress; }
    // Calendar seconds; 0 while unset.
    int64_t GetStartTime() const { return m_startTime; }
    int64_t GetEndTime() const { return m_endTime; }
    void SetStartTimeSeconds(int64_t seconds) { m_startTime = seconds; }
    void SetEndTimeSeconds(int64_t seconds) { m_endTime = seconds; }
    const CClock_Time& GetFirstPacketTime() const { return m_firstPacketTime; }
    const CClock_Time& GetLastPacketTime() const { return m_lastPacketTime; }
    int GetLastRowValue() const { return m_lastRowValue; }

    // A connection keeps the rows of its first kHeadRows packets and of its last kTailRows: a
    // registration refreshed for days, or a call re-INVITEd every few seconds, holds a bounded
    // number of rows however long it lives (the captures and traces show both ends of it).
    static constexpr size_t kHeadRows = 1000;
    static constexpr size_t kTailRows = 1000;

    CPacketRows& GetPacketRows() { return m_rows; }
    // Hands each row to `visit`, oldest first, while no row can be added or dropped (the IP
    // thread may still add rows while another thread ends the connection).
    void ForEachRow(const std::function<void(const CPacketRow&)>& visit) const;
    // Rows dropped from the middle to keep the bound above.
    uint64_t GetDroppedRowCount() const { return m_droppedRows; }
    const FlowTraffic& GetTraffic() const { return m_traffic; }
    // A connection uses a handful of flows (signalling both ways, media, RAS); REGISTERs forged
    // from ever new source ports would otherwise pin a flow each for the registration's life.
    // Past this many, the flow attached longest ago is let go (its rows and counters are the
    // connection's already).
    static constexpr size_t kMaxFlows = 64;
    // A copy of the flows the connection uses, one per 5-tuple, in no particular order.
    std::vector<std::shared_ptr<CAPO>> GetFlows() const;
    size_t GetFlowCount() const;

    // The signalling flow is not attached as a used flow: the analyzer that owns it keeps it
    // in the flow list for the other calls that share it.
    void SetSignallingFlow(std::shared_ptr<CAPO> flow) { m_signallingFlow = std::move(flow); }
    const std::shared_ptr<CAPO>& GetSignallingFlow() const { return m_signallingFlow; }

    const std::string& GetRecordFileName() const { return m_recordFileName; }
    const std::string& GetCaptureFileName() const { return m_captureFileName; }
    void SetCaptureFileName(const std::string& name) { m_captureFileName = name; }
    bool IsCaptureSaved() const { return m_captureSaved != 0; }

    // The connection timers, in the order of their handles.
    enum TimerSlot : int {
        TIMER_STARTUP,
        TIMER_IDLE_BOTH,
        TIMER_IDLE_EITHER,
        TIMER_SHUTDOWN,
        TIMER_AUDIO_ALERT,
        TIMER_AUDIO_ALARM,
        TIMER_VIDEO_ALERT,
        TIMER_VIDEO_ALARM,
    };

    // Timers that end `call` when its set-up, its traffic or its teardown stalls. Each returns 1;
    // a timer that could not be created is logged and leaves its handle empty. The callbacks
    // hold the call only weakly and do nothing once it is freed, completed or (outside quiet
    // mode) no longer in the active list.
    int CreateStartupTimer(const std::shared_ptr<CVoIPCall>& call);
    int CreateIdleTimerBoth(const std::shared_ptr<CVoIPCall>& call);
    int CreateIdleTimerEither(const std::shared_ptr<CVoIPCall>& call);
    int CreateShutdownTimer(const std::shared_ptr<CVoIPCall>& call);
    // Timers that feed the call's one-way audio (video) series when only one direction carries
    // that medium: one due after the whole seconds of the alert threshold, one after those of
    // the alarm threshold. A call without media gets none.
    int CreateBidirectionalAudioTimers(const std::shared_ptr<CVoIPCall>& call);
    int CreateBidirectionalVideoTimers(const std::shared_ptr<CVoIPCall>& call);
    // Removes the eight connection timers without waiting for a running callback.
    void DeleteTimers();

    // The timer callbacks, also run by hand in tests.
    static void StartupTimeoutEvent(const std::shared_ptr<CVoIPCall>& call);
    static void IdleTimeoutEventBoth(const std::shared_ptr<CVoIPCall>& call);
    static void IdleTimeoutEventEither(const std::shared_ptr<CVoIPCall>& call);
    static void ShutdownTimeoutEvent(const std::shared_ptr<CVoIPCall>& call);
    static void BidirectionalAudioAlertEvent(const std::shared_ptr<CVoIPCall>& call);
    static void BidirectionalAudioAlarmEvent(const std::shared_ptr<CVoIPCall>& call);
    static void BidirectionalVideoAlertEvent(const std::shared_ptr<CVoIPCall>& call);
    static void BidirectionalVideoAlarmEvent(const std::shared_ptr<CVoIPCall>& call);

    // Serialises the timer callbacks with the analyzers and the view.
    std::timed_mutex& GetTimerLock() { return m_timerLock; }
    TimerQueue::TimerId GetDisplayTimer() const { return m_displayTimer; }
    void SetDisplayTimer(TimerQueue::TimerId timer) { m_displayTimer = timer; }
    TimerQueue::TimerId GetTimer(int index) const;
    void SetTimer(int index, TimerQueue::TimerId timer);

    // The analyzer's timer queue, on which connection timers run; null until it is set.
    static void SetTimerQueue(TimerQueue* queue);
    static TimerQueue* GetTimerQueue();

    // Taken out of the flow's user list by the flow.
    void ForgetFlow(CAPO* flow) override;

    uint64_t idleSnapshot = 0;

protected:
    // "Now" for the connection's own calendar times: the system clock, read in UTC when "Use
    // GMT Time" is on and rebuilt as a local time, as the rest of the system shows it.
    static int64_t NowSeconds();
    static bool IsReplay();
    // "Now" for this connection: the capture time of the last frame read for a connection of a
    // replay or an import, NowSeconds otherwise.
    int64_t CurrentSeconds() const;
    // Takes whether a replay runs now (a call object reused for a new call of the run).
    void NoteReplay() { m_replayed = IsReplay(); }
    static bool IsQuiet();
    // Removes from their lists the flows that only this connection uses (the flows stay
    // attached until the connection is freed).
    void DetachSoleFlows();
    void SetCaptureSaved() { m_captureSaved = 1; }

private:
    // Keeps one flow per 5-tuple. The flow list makes a new flow object for a 5-tuple it no
    // longer holds (a registration refreshed every few seconds for days, a call's signalling
    // taken out of the list): the new object carries on the same conversation, so it takes the
    // earlier one's place, and the earlier one is let go.
    void AttachFlow(const std::shared_ptr<CAPO>& flow) {
        // Nearly every datagram's flow is one of the remembered: that check makes no frame.
        if (!IsRememberedAttached(flow.get()))
            AttachUnrememberedFlow(flow);
    }
    void AttachUnrememberedFlow(const std::shared_ptr<CAPO>& flow);
    void ReleaseFlows();
    int ArmTimer(TimerSlot slot, std::chrono::milliseconds due, std::chrono::milliseconds period,
                 const std::shared_ptr<CVoIPCall>& call,
                 void (*event)(const std::shared_ptr<CVoIPCall>&), const char* failureText);

    CPacketRows m_rows;
    uint64_t m_droppedRows = 0; // rows keep numbering past the bound
    std::string m_sourceAddress;
    std::string m_destAddress;
    std::atomic<int> m_state = STATE_CONNECTING;
    std::string m_stateText; // under m_stateLock
    int64_t m_startTime = 0;
    int64_t m_endTime = 0;
    CClock_Time m_firstPacketTime;
    CClock_Time m_lastPacketTime;
    int m_lastRowValue = 0;
    FlowTraffic m_traffic;
    std::vector<std::string> m_errors;

    mutable SpinLock m_labelLock;
    // Value -> label in the order labelled (sorted by value when a pattern search needs the
    // order); guarded by m_labelLock. A call labels some ten values once each and looks them up
    // only when watches are matched: one block of pairs is made with the first of them instead
    // of a tree node each, and a value is found by a short walk.
    std::vector<LabelledValue> m_labels;
    bool m_replayed = IsReplay();
    // Taken by each change of m_stateText and by its copy (one byte of the spare below).
    mutable SpinLock m_stateLock;
    // Keeps the members after it, and the hot fields of the media channels built on a
    // connection, on the cache lines they were laid out for (the channels' tests hold them to
    // it): the labels took 24 bytes more before, the attached flows' map 32, the three locks'
    // mutexes 96 (the connection is a line smaller for them); the replay flag took one, the
    // state text's lock one.
    [[maybe_unused]] std::array<char, 86> m_layoutSpare{};
    // The entry holding `value`, or the end (under m_labelLock).
    std::vector<LabelledValue>::const_iterator FindLabelLocked(std::string_view value) const;
    // The MAC texts labelled from flows lately, by their stamps (CAPO::GetMACsStamp), under the
    // case rule of m_labelledCaseSensitive (IP thread). Labels are never replaced, so a message
    // from a flow whose texts were labelled already has nothing to add: the per-message cost of
    // the two look-ups under the label lock is spent once per pair of texts instead. A call's
    // flows carry a pair and its reverse, which its messages alternate between.
    static constexpr size_t kLabelledMACs = 4;
    std::array<uint64_t, kLabelledMACs> m_labelledMACs{};
    inline void LabelFlowMACs(const CAPO& flow);
    void LabelNewFlowMACs(const CAPO& flow, bool caseSensitive, uint64_t stamp);

    std::timed_mutex m_timerLock;
    TimerQueue::TimerId m_displayTimer = TimerQueue::kNoTimer;
    TimerQueue::TimerId m_timers[kTimerCount] = {};
    int m_errorCode = 0;
    // Creates a new file in `folder` named after the party and `time`; never overwrites.
    FILE* CreateCallFile(const std::string& folder, const CClock_Time* time, std::string& name);
    bool FlushRecordBuffer();
    // Adds a row, and its frame to the open record file, under m_recordLock: one step against
    // OpenRecordFile on the view thread, so that no frame is written twice or missed.
    void AppendRowLocked(CPacketRow&& row);
    // Stores the waiting rows of the datagram in hand and the message's row in one step, as
    // AppendRowLocked would one after the other, when the flow holds nothing else and the
    // message's row shares the datagram's facts and bytes; false, with nothing changed, when
    // not.
    bool AppendDatagramLocked(CAPO& flow, const uint8_t* bytes, int length, int layerCode,
                              RowDescription& description, const RowAddressesRef& addresses,
                              int sourcePort, int destPort, const CClock_Time& captureTime,
                              int value);
    // AppendDatagramLocked for a media datagram whose flow waits with exactly its frame and UDP
    // rows, under the flow's own addresses and ports: the message's row is the third. False,
    // with nothing changed, for anything else.
    bool AppendMediaDatagramLocked(CAPO& flow, const uint8_t* bytes, int length, int layerCode,
                                   const char* literalDescription, const CClock_Time& captureTime,
                                   int value);
    // The flow's rows and the message's, under m_recordLock: in one step when
    // AppendDatagramLocked can, else row by row.
    void AppendRowsLocked(CAPO& flow, const uint8_t* bytes, int length, int layerCode,
                          RowDescription&& description, const char* sourceAddress, int sourcePort,
                          const char* destAddress, int destPort, const CClock_Time& captureTime,
                          int value);
    // What a message's flow hands on besides its rows: its traffic counts and MAC texts, and the
    // connection's times. It, LabelFlowMACs and FetchRowStateAhead are in line in the one file
    // that uses them, where every datagram's rows are taken.
    inline void TakeFlowCounts(CAPO& flow, const CClock_Time& captureTime, int value);
    // Asks for the lines of the connection and the flow that a datagram's rows and counts touch.
    inline void FetchRowStateAhead(const CAPO& flow) const;
    // What AddPackets does once the flow is attached (or is the signalling flow).
    int AddAttachedPackets(CAPO& flow, const uint8_t* bytes, int length, int layerCode,
                           RowDescription description, const char* sourceAddress, int sourcePort,
                           const char* destAddress, int destPort, const CClock_Time& captureTime,
                           int value);
    // Drops from after the head rows as many rows as dropping one before each of `rows` new
    // ones would, so that the list stays within its bound.
    void MakeRoomLocked(size_t rows);
    int RecordLocked(const uint8_t* bytes, int length, const CClock_Time& time);

    std::string m_recordFileName;
    std::string m_captureFileName;
    mutable SpinLock m_recordLock; // the record file and buffer: IP thread and view commands
    FILE* m_recordFile = nullptr;
    std::vector<uint8_t> m_recordBuffer;
    size_t m_recordFill = 0;
    int m_recordClosed = 0;
    int m_captureSaved = 0; // here and not beside the file names: the two ints share a word

    struct AttachedFlow {
        FlowKey key;
        std::shared_ptr<CAPO> flow;
        uint64_t order = 0; // when it was attached
    };
    // Lets go of the flow attached longest ago; the caller holds m_flowLock.
    std::shared_ptr<CAPO> DetachOldestFlowLocked();
    // True when the flow is one of the attached flows the memo below remembers.
    bool IsRememberedAttached(const CAPO* flow) const;
    // Both with m_flowLock held: every flow that leaves m_flows is forgotten here first, so a
    // remembered address always names a flow the map still holds (and keeps alive).
    void RememberAttachedLocked(const CAPO* flow);
    void ForgetAttachedLocked(const CAPO* flow);

    // The entry under `key`, or the end (under m_flowLock).
    std::vector<AttachedFlow>::iterator FindAttachedLocked(const FlowKey& key);
    // Takes the entry out of m_flows, handing on its flow (under m_flowLock).
    std::shared_ptr<CAPO> EraseAttachedLocked(std::vector<AttachedFlow>::iterator entry);

    mutable SpinLock m_flowLock;
    // One entry per 5-tuple, however many objects the flow list made for it. A call has a
    // handful of them (its signalling and media both ways) and at most kMaxFlows: a walk over
    // one block finds a key where a hash map would allocate a node for each and a bucket array.
    std::vector<AttachedFlow> m_flows; // guarded by m_flowLock
    uint64_t m_flowsAttached = 0;      // guarded by m_flowLock
    // The flows attached last. A call's datagrams come from a handful of flows (media and
    // control both ways), each already attached after its first message: those find their flow
    // here without the map or the lock. Written under m_flowLock, read by the IP thread alone.
    static constexpr size_t kAttachMemo = 8;
    std::array<std::atomic<const CAPO*>, kAttachMemo> m_attachedMemo{};
    size_t m_nextMemo = 0; // guarded by m_flowLock
    std::shared_ptr<CAPO> m_signallingFlow;
};

// The call that `connection` is, sharing the connection's ownership; null when it is none. The
// connection says what it is (AsVoIPCall) instead of a dynamic cast, which costs more than the
// look-ups that find connections by key.
std::shared_ptr<CVoIPCall> ShareAsCall(std::shared_ptr<CDataConnection> connection);
