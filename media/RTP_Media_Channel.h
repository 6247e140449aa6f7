#pragma once

#include "calls/DataConnection.h"
#include "core/Clock_Time.h"
#include "core/InstanceCounters.h"
#include "media/AudioQOS.h"
#include "media/MediaCaptureFile.h"
#include "media/Metric.h"
#include "platform/SpinLock.h"
#include "platform/TimerQueue.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CRTCP_Media_Channel;
class CVoIPCall;
class CDTMFEvent;

// Stream kinds of an RTP channel; 0 until its first packet.
enum MediaKind : int {
    MEDIA_KIND_NONE = 0,
    MEDIA_KIND_AUDIO = 11,
    MEDIA_KIND_VIDEO = 22,
    // A rogue audio stream with a dynamic payload type (96-127).
    MEDIA_KIND_ROGUE_DYNAMIC = 33,
    MEDIA_KIND_DATA = 44,
    MEDIA_KIND_OTHER = 55,
};

// One RTP stream: of a call (one of its six RTP channels) or alone, as a rogue stream that no
// signalling announced. The RTP analyzer fills it on the IP thread; views, reports and the
// database writer read it.
//
// The measurement state below is public: the RTP analyzer and its measurements own it and
// write it only on the IP thread; other threads read it for display, where a value a packet
// old is good enough. The stopped flag, which the call's end sets from a timer thread, is
// atomic.
//
// Make channels with std::make_shared: the rogue list, the view and the timers share rogue
// streams, and the duplicate-destination list refers to streams weakly.
class CRTP_Media_Channel : public CDataConnection,
                           private InstanceCounted<InstanceCounter::RtpMediaChannelsCreated,
                                                   InstanceCounter::RtpMediaChannelsDeleted> {
public:
    CRTP_Media_Channel();
    ~CRTP_Media_Channel() override;

    int Get_Stop() const { return m_stopped.load(std::memory_order_relaxed); }
    // Stores the flag; a non-zero flag feeds the stream's last jitter and quality figures to
    // the process-wide series. A call stream's lost packets go to the process-wide total
    // whatever the flag, once in the stream's life.
    void Set_Stop(int flag);

    const CClock_Time& GetStartTime() const { return startTime; }
    const CClock_Time& GetLastPacketTime() const { return lastPacketTime; }
    // Last packet time minus start time.
    CClock_Time GetDuration() const;

    // Asks for the memory that a datagram's measurements will touch, all at once, as soon as
    // the datagram's stream is known: with a thousand calls at once the stream's series and
    // voice-quality object have left the caches since its last datagram, and reached one after
    // the other, each behind the last one's lock, every first touch would wait for memory in
    // turn. Only addresses are taken; nothing is read.
    void FetchAhead() const;

    // Exchanges what the stream measured of its SSRC with `other`, another piece of the same
    // channel (of the same class) that holds another SSRC's: the counts, the sequence and timing
    // state, the codec and its best values, the series and the voice quality. A flow whose
    // SSRCs take turns (telephone events beside the voice, a mixer's sources) so keeps one piece
    // per SSRC. What makes the channel itself stays: its addresses, owner and companion, its
    // capture file, telephone events and duplicate-destination series, its stop flag.
    void SwapPiece(CRTP_Media_Channel& other);
    // Gives a piece set aside the channel's addresses, by which its record is listed.
    void CopyAddressesFrom(const CRTP_Media_Channel& channel);

    bool IsRogue() const { return rogue != 0; }
    bool IsPending() const { return pending != 0; }
    bool IsAudio() const { return kind == MEDIA_KIND_AUDIO; }
    bool IsVideo() const { return kind == MEDIA_KIND_VIDEO; }
    // What the class of the channel is, whatever its current kind.
    enum class Class { Plain, Audio, Video, Data };
    Class GetClass() const { return static_cast<Class>(m_class); }

    // The operator's capture of a rogue stream: an audio or video stream without an open file
    // gets one named after its SSRC ("%08X", extension "rogue"), which its later packets go
    // to. 1 when a file is open (also when one already was); 0 for a stream of another kind or
    // when the file limit is reached.
    int StartStreamCapture();
    // Closes the audio or video stream's capture file if one is open; 1.
    int StopStreamCapture();
    // Whether the audio or video stream's capture file is open now.
    bool IsStreamCaptureOpen() const;

    // The inactivity timer of a rogue stream; cancelled (without waiting) when the stream
    // goes away.
    void SetRogueTimer(TimerQueue::TimerId timer) { m_rogueTimer = timer; }
    TimerQueue::TimerId GetRogueTimer() const { return m_rogueTimer; }

protected:
    // For the derived channels, which name their class.
    explicit CRTP_Media_Channel(Class channelClass);

public:
    // What every datagram of the stream reads and writes takes three cache lines, then come
    // the six series it feeds and the voice-quality object, each starting a line: with a
    // thousand calls at once none of them is still in the caches when the stream's next
    // datagram comes, so every line a datagram touches is a wait for memory. The offsets count
    // on the 16 bytes that std::make_shared puts before the channel at the start of a 64-byte
    // line (the allocator's size classes of channels are multiples of 64): an offset of 48 past
    // a multiple of 64 starts a line. The rest, which a datagram does not touch, comes first, on
    // the data connection's last line, and after them.
    uint16_t mediaPort = 0;
    uint16_t destPort = 0;
    int32_t rogue = 0;

    // The three lines of a datagram: first the source that it compares with its own.
    std::string sourceAddress;
    uint64_t packets = 0;
    uint64_t totalBytes = 0;
    uint64_t mediaBytes = 0;
    int64_t lostPackets = 0;
    int64_t firstPacketTime = 0;
    CClock_Time lastPacketTime;
    CClock_Time startTime;
    // Nominal packet interval (ms); the codec's best listening R, listening MOS, conversational
    // R and conversational MOS follow further down: a datagram reads them only while they are
    // not settled (bestValuesSettled).
    double perfectInterval = 0;
    int64_t currentPacketTime = 0;
    int64_t previousPacketTime = 0;
    // The binary source address of the flow that sourceAddress was taken from, when that flow's
    // texts follow its key (CAPO::TextsFollowKey); 0 otherwise. A datagram of such a flow then
    // compares its flow's key with it instead of reading the flow's address texts.
    uint32_t sourceKey = 0;
    uint64_t burstCount = 0;
    int32_t sourcePort = 0;

private:
    // Beside the counts, which each datagram writes: the check of the flag then costs the
    // datagram no cache line of its own.
    std::atomic<int> m_stopped{0};

public:
    uint32_t currentTimestamp = 0;
    uint32_t previousTimestamp = 0;
    uint32_t ssrc = 0;
    int32_t kind = MEDIA_KIND_NONE;
    // 1 until the analyzer has set the stream up; 1 again when it restarts it.
    int32_t pending = 1;
    // Packets per second at the nominal interval: the jitter warm-up and how often the
    // voice-quality figures are brought up to date.
    int32_t packetsPerSecond = 0;
    // An audio stream's codec framing, here rather than in the audio channel so that its
    // datagrams find it on these lines.
    int32_t framesPerPacket = 0;
    // The codec whose best values the stream holds (-1 for none yet).
    int32_t perfectValuesCodec = -1;
    // Packets in sequence since the last gap; only whether there were 16 matters, so it
    // stops at its largest value rather than wrapping.
    uint32_t runLength = 0;
    uint16_t sequenceCycles = 0;
    uint16_t firstSequence = 0;
    uint16_t currentSequence = 0;
    uint16_t previousSequence = 0;
    uint8_t payloadType = 255;
    uint8_t tos = 0;
    uint8_t capturing = 0;
    // Set for good when the input queue was seen paused: no more measurements.
    uint8_t paused = 0;
    uint8_t waitingForSpeech = 0;
    uint8_t previousWasDTMF = 0;
    uint8_t previousWasComfortNoise = 0;
    // 1 once a G.729 packet came: comfort-noise packets of G.729 streams keep the G.729 best
    // values.
    uint8_t g729Seen = 0;
    // 1 while the best values are those of a codec that takes them once (perfectValuesCodec)
    // and are set: a datagram of that codec then has nothing to look up. Kept by the analyzer
    // where it sets them.
    uint8_t bestValuesSettled = 0;

private:
    uint8_t m_class = static_cast<uint8_t>(Class::Plain);

public:
    CMetric packetInterval;
    CMetric jitter;
    CMetric packetSize;
    CMetric burstPacketLoss;
    CMetric lostPacketPercent;
    CMetric bandwidth;
    CAudioQOS voiceQuality;
    int32_t jitterBufferMode = 4;
    uint8_t codec = 255;
    uint8_t payloadTypeChangeReported = 0;

private:
    std::atomic<bool> m_lostCounted{false};

public:
    // A rogue stream: set while a rogue list holds it (guarded by that list's lock), and the
    // capture time (microseconds) of its next inactivity check when it has no timer.
    mutable uint8_t rogueListed = 0;
    int64_t rogueCheckDue = 0;
    // Within a call, the RTCP channel beside this stream; the call's media own both.
    CRTCP_Media_Channel* companion = nullptr;
    // The call that owns the stream (which outlives it); null for a rogue stream.
    CVoIPCall* ownerCall = nullptr;
    // Video frames: only a video stream's datagrams count them.
    uint64_t frames = 0;
    uint64_t earlyPackets = 0;
    uint64_t latePackets = 0;
    // The series of a destination that another source sends to as well, made when the duplicate
    // list first reports the stream (IP thread): most streams never share one. Null until then.
    CMetric* GetDuplicateDestination() const { return m_duplicateDestination.get(); }
    CMetric& MakeDuplicateDestination();
    // The lock of the stream's texts (its addresses and media type), which the IP thread
    // replaces when the stream restarts or changes its codec while the view copies them: the
    // analyzer writes them only under it, the readers on other threads copy them under it.
    SpinLock& TextLock() const { return m_textLock; }
    std::string sourceMAC;
    std::string destMAC;
    // The address under which the stream is known: the signalled one for a call stream, the
    // source address for a rogue stream.
    std::string mediaAddress;
    std::string destAddress;
    uint64_t inactivitySnapshot = 0;
    // The packet count of the stream registered for the same destination, taken by the
    // duplicate list's pre-detection.
    uint64_t duplicateSnapshot = 0;
    double score = 0;
    double perfectListeningR = 0;
    double perfectListeningMos = 0;
    double perfectConversationalR = 0;
    double perfectConversationalMos = 0;
    std::string codecDescription;

private:
    std::unique_ptr<CMetric> m_duplicateDestination;
    TimerQueue::TimerId m_rogueTimer = TimerQueue::kNoTimer;
    // Last, away from the lines each datagram touches: the texts change only at a restart.
    mutable SpinLock m_textLock;
};

// An audio stream: codec framing, per-codec counts, its capture file and its DTMF events.
class CRTP_Audio_Media_Channel
    : public CRTP_Media_Channel,
      private InstanceCounted<InstanceCounter::RtpAudioMediaChannelsCreated,
                              InstanceCounter::RtpAudioMediaChannelsDeleted> {
public:
    static constexpr size_t kCaptureBufferSize = 66000;

    CRTP_Audio_Media_Channel();
    ~CRTP_Audio_Media_Channel() override;

    const std::string& GetDTMFDigits() const;
    size_t GetDTMFEventCount() const;
    const std::list<std::shared_ptr<CDTMFEvent>>& GetDTMFEvents() const;
    // The timestamp of the last telephone event taken as a digit; -1 before the first.
    int64_t GetLastDTMFTimestamp() const;
    // For a reader on another thread: the digit text and the events from index `from` on,
    // taken together under the events' lock while the IP thread may add one (an event is
    // never changed once added), and the count of all events.
    void CopyDTMF(size_t from, std::string& digits,
                  std::vector<std::shared_ptr<const CDTMFEvent>>& events, size_t& count) const;
    // One telephone-event packet: a record, and the digit when the timestamp is a new one.
    void AddDTMFEvent(const CClock_Time& time, uint8_t event, char digit, uint8_t power,
                      uint16_t eventDuration, uint8_t marker, uint16_t sequence,
                      uint32_t timestamp);

    // The stream's capture file. The name part is the party name and codec (or the SSRC of a
    // rogue stream); the time in the name is the owner call's first packet time, or the
    // stream's last packet time without an owner. 1 when open.
    bool IsCapturing() const { return capture.IsCapturing(); }
    int OpenCaptureFile(const std::string& namePart, const std::string& extension);
    // Payload format ("Capture Media Format" 12): the payload as given.
    int WriteCapture(const uint8_t* bytes, int length);
    // Packetized format (34): the whole packet behind its record.
    int WritePacketizedCapture(const uint8_t* bytes, int length);
    // Ends the file, the trailer taking the last jitter and the mean packet interval.
    void CloseCaptureFile();

    int64_t payloadSize = 0;
    CStreamCaptureFile capture{CMediaCaptureFile::Kind::Audio};

private:
    struct DtmfRecord {
        // Taken by AddDTMFEvent around each change and by CopyDTMF.
        mutable SpinLock lock;
        std::string digits;
        std::list<std::shared_ptr<CDTMFEvent>> events;
        CClock_Time lastTime;
        int64_t lastTimestamp = -1;
    };
    // Null until the first event (IP thread), then published whole to the readers.
    const DtmfRecord* Dtmf() const { return m_dtmf.load(std::memory_order_acquire); }

    // The telephone events, made with the first: most streams carry none.
    std::atomic<DtmfRecord*> m_dtmf{nullptr};
};

// A video stream: frame timing and its capture file with the payload headers stripped.
class CRTP_Video_Media_Channel
    : public CRTP_Media_Channel,
      private InstanceCounted<InstanceCounter::RtpVideoMediaChannelsCreated,
                              InstanceCounter::RtpVideoMediaChannelsDeleted> {
public:
    CRTP_Video_Media_Channel();
    ~CRTP_Video_Media_Channel() override;

    // As the audio stream's; the payload writer strips the H.261 and H.263 payload headers.
    bool IsCapturing() const { return capture.IsCapturing(); }
    int OpenCaptureFile(const std::string& namePart, const std::string& extension);
    int WriteCapture(const uint8_t* bytes, int length, int payloadType);
    int WritePacketizedCapture(const uint8_t* bytes, int length);
    void CloseCaptureFile();

    uint8_t frameState[128] = {};
    uint32_t lastFrameTimestamp = 0;
    uint32_t previousFrameTimestamp = 0;
    // The capture file keeps the bit-join state of the stripped payload headers.
    CStreamCaptureFile capture{CMediaCaptureFile::Kind::Video};
};

// A data stream (T.120 and the like): its counts and capture file.
class CRTP_Data_Media_Channel
    : public CRTP_Media_Channel,
      private InstanceCounted<InstanceCounter::RtpDataMediaChannelsCreated,
                              InstanceCounter::RtpDataMediaChannelsDeleted> {
public:
    CRTP_Data_Media_Channel();
    ~CRTP_Data_Media_Channel() override;

    bool IsCapturing() const { return capture.IsCapturing(); }
    int WriteCapture(const uint8_t* bytes, int length);
    int WriteCaptureWithLength(const uint8_t* bytes, int length);
    void CloseCaptureFile() { capture.Close(0.0, 0.0); }

    uint64_t dataPackets = 0;
    uint64_t dataBytes = 0;
    // Never opened: data streams are not captured to files, so both writers refuse.
    CMediaCaptureFile capture{CMediaCaptureFile::Kind::Data};
};

// The process-wide series that streams feed when they stop: jitter of all, audio and video
// streams, and the quality figures of audio streams in percent of their codec's best.
struct MediaStopSeries {
    CMetric allJitter;
    CMetric audioJitter;
    CMetric videoJitter;
    CMetric listeningRPercent;
    CMetric listeningMosPercent;
    CMetric conversationalRPercent;
    CMetric conversationalMosPercent;
};
MediaStopSeries& GetMediaStopSeries();

// Lowers a running stream count by one, never below 0.
void LowerStreamCount(std::atomic<int64_t>& counter);
