#pragma once

#include "calls/CallMedia.h"
#include "calls/DataConnection.h"
#include "calls/MediaKeys.h"
#include "core/Clock_Time.h"
#include "platform/SpinLock.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CCallRollupSink;
using CallRollupSinks = std::vector<std::shared_ptr<CCallRollupSink>>;
class CEndpoint;

// Protocol numbers of a call, as the database stores them.
enum CallProtocol : int {
    PROTOCOL_NONE = -1,
    PROTOCOL_H323 = 0,
    PROTOCOL_SIP = 1,
    PROTOCOL_SKINNY = 5,
};

// The side that ended a call.
enum CallTerminator : int {
    TERMINATOR_SOURCE = 0,
    TERMINATOR_DESTINATION = 1,
    TERMINATOR_UNKNOWN = 2,
};

// One call or one registration followed by a signalling analyzer; the SIP, H.323 and Skinny
// calls derive from it. It keeps the stamps of the call's phases and the intervals between
// them, the media keys by which the media analyzers find it, and reports every event of the
// call or registration to the main view, posting itself as a CVoIPCall.
//
// Make calls with std::make_shared: the view, the lists and the timers hold them.
class CVoIPCall : public CDataConnection {
public:
    CVoIPCall* AsVoIPCall() override { return this; }
    static constexpr std::chrono::milliseconds kMediaMapLockTimeout{10000};
    static constexpr std::chrono::milliseconds kTimerLockTimeout{2000};

    // The phase stamps, in their order.
    enum Stamp : int {
        STAMP_INITIAL_RESPONSE,
        STAMP_START,
        STAMP_RINGING,
        STAMP_ANSWER,
        STAMP_CONNECTED,
        STAMP_DISCONNECT,
        STAMP_END,
        STAMP_FIRST_SOURCE_AUDIO,
        STAMP_FIRST_SOURCE_VIDEO,
        STAMP_FIRST_DEST_AUDIO,
        STAMP_FIRST_DEST_VIDEO,
        kStampCount
    };

    // The traffic counters: packets and bytes per side for the signalling analyzers, the two
    // snapshots of the "either direction" idle timer, and the media counters of the media
    // analyzers (nine of the RTP analyzer, then four of the RTCP analyzer).
    enum Counter : int {
        COUNT_SOURCE_PACKETS,
        COUNT_DEST_PACKETS,
        COUNT_SOURCE_SNAPSHOT,
        COUNT_DEST_SNAPSHOT,
        COUNT_SOURCE_BYTES,
        COUNT_DEST_BYTES,
        kFirstMediaCounter,
        kCounterCount = kFirstMediaCounter + 13
    };

    explicit CVoIPCall(const CClock_Time& time = CClock_Time());
    ~CVoIPCall() override;

    // Sets the call up for a new call (also used to reuse an object for a new call).
    void Initialize();

    // Registration events (the object stands for the registration).
    virtual void Register(CClock_Time time);
    virtual void UpdateRegistration(CClock_Time time);
    virtual void Unregister(CClock_Time time);
    virtual void RegistrationError(int code, const std::string& text, CClock_Time time);
    // Call events.
    virtual void CallStarted();
    virtual void CallUpdated();
    virtual void CallSucceeded(CClock_Time time, int notify);
    virtual void CallFailed(int code, const std::string& text, CClock_Time time);
    virtual void CallWarning(int /*code*/, const std::string& /*text*/, int /*value*/) {}
    virtual void ConnectTimeout() {}
    virtual void CallBusy() { SetState(STATE_BUSY); }
    // Finishes the call once: scores, media keys and streams released, database and report
    // rows, traces, Complete (see calls/QualityRollup.h).
    virtual void UpdateQualityMetrics(int isRegistration);
    // A call still up when the run stops: its database and report rows as it stands (the state
    // it shows, its duration and scores to the stop), once; true when written. The call goes
    // on unchanged; its end later rates it and writes no second row. Nothing for a
    // registration or a call that has ended.
    bool ReportAtStop();
    virtual void DeleteConnectTimer() {}
    // The time-to-live of a registration ran out.
    virtual void RegistrationTimeout();

    // Phase stamps: the first value of each is kept.
    void SetStartTime(CClock_Time time);
    void SetInitialResponseTime(CClock_Time time);
    void SetRingingTime(CClock_Time time);
    void SetAnswerTime(CClock_Time time);
    void SetConnectedTime(CClock_Time time);
    void SetReopenTime(CClock_Time time);
    void SetDisconnectTime(CClock_Time time, int terminator);
    void SetEndTime(CClock_Time time);
    // The moment the caller's digits went out; a later dial replaces it.
    void SetDialTime(CClock_Time time) { m_dialTime = time; }
    const CClock_Time& GetDialTime() const { return m_dialTime; }
    // The first media of each kind, set by the media analyzers.
    void SetFirstMediaTime(Stamp stamp, CClock_Time time);
    const CClock_Time& GetStamp(Stamp stamp) const { return m_stamps[stamp]; }
    // When the call began, to the microsecond: its start stamp, or for a call first seen mid-way
    // (no message that starts a call was captured) the capture time of its first packet; 0
    // when neither is known.
    int64_t GetStartMicroseconds() const;

    // Intervals in microseconds, -1 while either stamp is missing.
    int64_t GetInitialResponseTime() const;
    int64_t GetRingingDelay() const;
    int64_t GetRingDuration() const;
    int64_t GetAnswerDelay() const;
    int64_t GetTimeToConnect() const;
    int64_t GetTeardownTime() const;
    int64_t GetConnectedDuration() const;
    int64_t GetEndToEndTime() const;

    // Interval texts: empty while a stamp is missing; once made they no longer change.
    const std::string& GetInitialResponseTimeText();
    const std::string& GetRingingDelayText();
    const std::string& GetRingDurationText();
    const std::string& GetAnswerDelayText();
    const std::string& GetTimeToConnectText();
    const std::string& GetTeardownTimeText();
    const std::string& GetConnectedDurationText();
    const std::string& GetEndToEndTimeText();
    const std::string& GetSignallingTimeText();
    const std::string& GetMediaDelayText1();
    const std::string& GetMediaDelayText2();
    const std::string& GetMediaDelayText3();
    const std::string& GetMediaDelayText4();

    // Seconds between answer and disconnect, or of the whole connection; see the .cpp.
    int64_t GetDuration();

    // Whether the view has taken the call's watch match: listed it under User Watches, or left
    // it to the peer whose watch it matched. The view matches a call once.
    bool IsWatchTaken() const { return m_watchTaken.load(std::memory_order_acquire); }
    void SetWatchTaken() { m_watchTaken.store(true, std::memory_order_release); }

    // The best party names; "Unknown Call Type" for a call of no protocol.
    virtual std::string GetSourceName() const;
    // SIP and H.323 calls name their files after the source party; others get none.
    std::string FilePartyName() const override {
        return m_protocol == PROTOCOL_SIP || m_protocol == PROTOCOL_H323 ? GetSourceName()
                                                                         : std::string();
    }
    virtual std::string GetDestName() const;
    // The call identifier a metric or an alert names: the SIP Call-ID, the H.323 conference
    // identifier; empty for a call of no protocol.
    virtual std::string GetCallIdentifierText() const { return std::string(); }
    // The identity a registration listing shows: its party's ID and its name or alias.
    virtual std::string GetRegistrationId() const { return std::string(); }
    virtual std::string GetRegistrationAlias() const { return std::string(); }
    std::string GetCallTerminatorText() const;
    int GetCallTerminator() const { return m_terminator.load(std::memory_order_relaxed); }

    int GetProtocol() const { return m_protocol; }
    bool IsRegistration() const { return m_isRegistration != 0; }
    bool IsRegistered() const { return m_registered != 0; }
    void SetRegistered(int registered) { m_registered = registered != 0; }
    bool IsTraceRequested() const { return m_traceRequested != 0; }
    void SetTraceRequested(int requested) { m_traceRequested = requested != 0; }
    // The full path of the last trace file opened for the call, empty before the first.
    const std::string& GetTraceFileName() const;
    void SetTraceFileName(const std::string& name);
    const std::string& GetRegistrar() const { return m_registrar; }
    void SetRegistrar(const std::string& registrar);
    const std::string& GetCallIdText() const { return m_registrar; }
    int GetRegistrationTTL() const { return m_registrationTTL; }
    void SetRegistrationTTL(int seconds) { m_registrationTTL = seconds; }
    int64_t GetRegistrationTime() const { return m_registrationTime; }
    void SetRegistrationTime(CClock_Time time) { m_registrationTime = time.GetSeconds(); }
    int64_t GetAnswerTimeSeconds() const { return m_answerTime; }
    int64_t GetDisconnectTimeSeconds() const { return m_disconnectTime; }

    const std::shared_ptr<CEndpoint>& GetSourceEndpoint() const { return m_sourceEndpoint; }
    const std::shared_ptr<CEndpoint>& GetDestEndpoint() const { return m_destEndpoint; }
    void SetSourceEndpoint(std::shared_ptr<CEndpoint> endpoint);
    void SetDestEndpoint(std::shared_ptr<CEndpoint> endpoint);

    // Whether the call has been rated at its end (UpdateQualityMetrics has begun).
    bool IsRolledUp() const { return m_rolledUp.load() == ROLLUP_AT_END; }
    double GetOverallScore() const { return m_overallScore; }
    double GetSignallingScore() const { return m_signallingScore; }
    double GetMediaScore() const { return m_mediaScore; }
    void SetScores(double overall, double signalling, double media) {
        m_overallScore = overall;
        m_signallingScore = signalling;
        m_mediaScore = media;
    }

    uint64_t& Counter(Counter counter) { return m_counters[counter]; }
    // One signalling message of `length` bytes, counted on the calling side when it comes from
    // the call's source address and on the answering side otherwise.
    void CountSideMessage(const std::string& fromAddress, uint64_t length) {
        const bool source = fromAddress == GetSourceAddress();
        ++m_counters[source ? COUNT_SOURCE_PACKETS : COUNT_DEST_PACKETS];
        m_counters[source ? COUNT_SOURCE_BYTES : COUNT_DEST_BYTES] += length;
    }

    // The call's media channels and one-way series; null when no media factory is installed.
    CCallMedia* GetMedia() const { return m_media.get(); }
    int countedAsAudio = 0;
    int countedAsVideo = 0;

private:
    // Beside the counted flags, in what would be padding. A refresh sets it on the analyzer's
    // thread while the window's registration rows read it.
    std::atomic<int> m_registrationTTL{0};
    // Set by the analyzer's thread, read by the window's rows as they are written.
    std::atomic<int> m_terminator{TERMINATOR_UNKNOWN};
    int64_t m_answerTime = 0;
    // At an offset of a multiple of 64 (the data connection takes 936 bytes, the members above
    // 24): with the shared count's 16 bytes before the object, the media counters then start a
    // line of the allocation, and the eight that an audio datagram adds to share it.
    uint64_t m_counters[kCounterCount] = {};

public:
    std::string sourceMAC;
    std::string sourceDescription;
    std::string destMAC;
    std::string destDescription;
    std::string callerLANAddress;
    std::string calleeLANAddress;

    // Media keys "%s:%d". An RTP key moves to the newest call that announces it; an RTCP key
    // stays with the first. Both leave the address lists when the call ends, an RTCP key also
    // when the call gives it up (RemoveRTCPMediaKey).
    void AddRTPMediaKey(const std::string& address, int port, int mediaType,
                        const CPayloadMap& payloads, const std::string& text = std::string());
    void AddRTCPMediaKey(const std::string& address, int port, int mediaType,
                         const CPayloadMap& payloads, const std::string& text = std::string());
    std::shared_ptr<CMediaDescriptor> FindRTPDescriptor(const std::string& address, int port);
    std::shared_ptr<CMediaDescriptor> FindRTCPDescriptor(const std::string& address, int port);
    void RemoveRTPMediaKeys();
    void RemoveRTCPMediaKeys();
    // Gives up one RTCP key to a call taking it over: out of the RTCP list while this call holds
    // it, out of the call's map, and no longer counted as an RTCP channel.
    void RemoveRTCPMediaKey(const std::string& address, int port);
    // Gives up one RTP key whose medium signalling replaced (audio moved to fax): out of the
    // RTP list while this call holds it, and out of the call's map.
    void RemoveRTPMediaKey(const std::string& address, int port);
    size_t GetRTPKeyCount();
    size_t GetRTCPKeyCount();
    // The media keys held now, in key order: for listings, not for the packet path.
    std::vector<std::string> GetRTPMediaKeys();
    std::vector<std::string> GetRTCPMediaKeys();
    // How many times a key has entered either map: a listing that read the keys after this
    // stood at a value holds every key since, for as long as it still stands.
    uint32_t GetMediaKeyEntries() const {
        return m_mediaKeyEntries.load(std::memory_order_acquire);
    }

protected:
    // Set by the protocol subclasses.
    void SetProtocol(int protocol) { m_protocol = protocol; }
    // The call as the view receives it.
    std::shared_ptr<CVoIPCall> Self();
    void Post(unsigned id, int64_t wParam = 0);
    // Marks the call watched once one of its values matches a watch. The analyzer does it as
    // the call starts and changes, so that the record file, the capture at the end and the
    // media captures begin with the call even when the view takes its messages later (a
    // replay runs ahead of the window); the view still lists it when it takes them.
    void WatchIfMatched();
    // "Now", or the packet's whole seconds in replay.
    static int64_t TimeOrNow(const CClock_Time& time);
    // True for the first caller only: the protocol classes' Complete runs its list removals and
    // counters once, whichever thread (analyzer or timer) ends the call first.
    bool BeginEnding() { return !IsComplete() && m_ending.exchange(1) == 0; }
    // The end steps the protocol classes share: the end time of a call not yet complete, and
    // for a failure the error record.
    void SetEndTimeFrom(const CClock_Time& time);
    void RecordFailure(int code, const std::string& text);
    // Hands the finished call to its endpoints and forgets them; `fillAddress` first gives an
    // endpoint without an address the call's address of its side.
    void FinishEndpoints(bool succeeded, bool fillAddress);

private:
    // The database row (when it is on) and, for a call, the report and RTCP XR rows.
    void WriteRows(const CallRollupSinks& sinks, int isRegistration);
    enum Text : int {
        TEXT_INITIAL_RESPONSE,
        TEXT_RINGING_DELAY,
        TEXT_RING_DURATION,
        TEXT_ANSWER_DELAY,
        TEXT_TIME_TO_CONNECT,
        TEXT_TEARDOWN,
        TEXT_CONNECTED_DURATION,
        TEXT_END_TO_END,
        TEXT_SIGNALLING,
        TEXT_MEDIA_DELAY_1,
        TEXT_MEDIA_DELAY_2,
        TEXT_MEDIA_DELAY_3,
        TEXT_MEDIA_DELAY_4,
        kTextCount
    };
    const std::string& IntervalText(Text text, Stamp from, Stamp to);
    int64_t Interval(Stamp from, Stamp to) const;
    void ArmRegistrationTimer();
    // The time-to-live timer of a registration that ended; the view's display timer takes the
    // handle over only after the end is posted.
    void DeleteRegistrationTimer();

    int64_t m_disconnectTime = 0;

    // One lock for both maps: no step takes the two together, and each is a look-up or two.
    SpinLock m_mediaLock;
    std::atomic<uint32_t> m_mediaKeyEntries{0}; // written under m_mediaLock
    CMediaMap m_rtpMap;                         // guarded by m_mediaLock
    CMediaMap m_rtcpMap;                        // guarded by m_mediaLock

    std::array<CClock_Time, kStampCount> m_stamps;
    CClock_Time m_dialTime;
    // The interval texts, kept once made, and the trace file's name: what views, reports and
    // traces ask of a call, mostly once it has ended. Made when first needed, so that a call in
    // progress does not carry fourteen empty strings (and a SIP call fits the allocator's
    // 2,560-byte class, a thousand at once).
    struct Texts {
        std::array<std::string, kTextCount> intervals;
        std::string traceFileName;
    };
    // The kept text (empty while none is); the one to fill, making the block.
    const std::string& KeptText(Text text) const;
    std::string& TextCache(Text text);
    std::unique_ptr<Texts> m_texts;

    std::string m_registrar;
    std::atomic<int64_t> m_registrationTime{0}; // as the time to live
    std::shared_ptr<CEndpoint> m_sourceEndpoint;
    std::shared_ptr<CEndpoint> m_destEndpoint;
    double m_overallScore = 0;
    double m_signallingScore = 0;
    double m_mediaScore = 0;
    std::unique_ptr<CCallMedia> m_media;
    // Last, so that a protocol class's first member takes the four bytes after them.
    int m_protocol = PROTOCOL_NONE;
    std::atomic<int> m_ending{0};
    enum Rollup : int { ROLLUP_NONE, ROLLUP_AT_END, ROLLUP_AT_STOP };
    std::atomic<int> m_rolledUp{ROLLUP_NONE};
    bool m_isRegistration = false;
    bool m_registered = false;
    bool m_traceRequested = false;
    std::atomic<bool> m_watchTaken{false};
};
