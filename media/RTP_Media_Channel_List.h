#pragma once

#include "core/InstanceCounters.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CRTCP_Media_Channel;
class CRTP_Media_Channel;

// Where the rogue audio and video report rows, and the RTCP XR Summary rows of the rogue
// streams' RTCP, go; the reports install one at start-up. Without one no rows are written.
class CRogueReportWriter {
public:
    virtual ~CRogueReportWriter() = default;
    virtual bool IsRogueAudioReportEnabled() = 0;
    virtual bool IsRogueVideoReportEnabled() = 0;
    virtual void WriteRogueAudioReportRow(const CRTP_Media_Channel& channel) = 0;
    virtual void WriteRogueVideoReportRow(const CRTP_Media_Channel& channel) = 0;
    virtual bool IsRTCPXRReportEnabled() { return false; }
    virtual void WriteRogueRTCPXRReportRow(const CRTP_Media_Channel& stream,
                                           CRTCP_Media_Channel& rtcp) {
        (void)stream;
        (void)rtcp;
    }
};
void SetRogueReportWriter(std::shared_ptr<CRogueReportWriter> writer);

// The rogue streams: RTP streams that belong to no call, keyed "%s:%d::%s:%d" (media address
// and port, destination address and port). The list holds each stream it lists, tells the main
// view about each new one (UM_ADD_ROGUE_AUDIO, UM_ADD_ROGUE_VIDEO) and writes its rogue report
// row when it leaves. Beside a listed stream it holds the RTCP stream that its sender sends
// from the next port up to the next port up of its destination, made with that RTCP's first
// packet; the RTCP stream leaves with the RTP one, with its RTCP XR Summary row.
//
// The IP thread, the rogue inactivity timers and the view share the list: callers bracket
// Find, Add, Remove and Contains with Lock and Unlock (the lock is recursive, so a caller may
// hold it across several calls); Report and Clear take it themselves.
class CRTP_Media_Channel_List
    : private InstanceCounted<InstanceCounter::RtpMediaChannelListsCreated,
                              InstanceCounter::RtpMediaChannelListsDeleted> {
public:
    CRTP_Media_Channel_List() = default;
    ~CRTP_Media_Channel_List();
    CRTP_Media_Channel_List(const CRTP_Media_Channel_List&) = delete;
    CRTP_Media_Channel_List& operator=(const CRTP_Media_Channel_List&) = delete;

    int Lock();
    int Unlock();

    // 1 when listed; 0 for a stream that is not rogue or a key that is taken.
    int Add(const std::shared_ptr<CRTP_Media_Channel>& channel, const std::string& sourceAddress,
            int sourcePort, const std::string& destAddress, int destPort);
    // Takes the stream off the list (it is not freed while its caller holds it) and writes its
    // report row. Only this very stream is taken off: a newer stream listed under the same key
    // stays. 0 for a stream that is not rogue, else 1.
    int Remove(const CRTP_Media_Channel& channel, const std::string& sourceAddress, int sourcePort,
               const std::string& destAddress, int destPort);
    std::shared_ptr<CRTP_Media_Channel> Find(const std::string& sourceAddress, int sourcePort,
                                             const std::string& destAddress, int destPort);
    // The addresses' streams of other SSRCs than the one listed under their key (a flow whose
    // SSRCs take turns) are listed under the key followed by "#" and the SSRC in eight hex
    // digits. Add lists such a stream; Remove finds it under either key.
    int AddForSsrc(const std::shared_ptr<CRTP_Media_Channel>& channel,
                   const std::string& sourceAddress, int sourcePort, const std::string& destAddress,
                   int destPort, uint32_t ssrc);
    // The stream of the addresses that measures `ssrc`, under either key; null when none.
    std::shared_ptr<CRTP_Media_Channel> FindForSsrc(const std::string& sourceAddress,
                                                    int sourcePort, const std::string& destAddress,
                                                    int destPort, uint32_t ssrc);
    // Every stream of the addresses, under their key first.
    std::vector<std::shared_ptr<CRTP_Media_Channel>> FindEvery(const std::string& sourceAddress,
                                                               int sourcePort,
                                                               const std::string& destAddress,
                                                               int destPort);
    // 1 when the stream is listed (by identity).
    int Contains(const CRTP_Media_Channel& channel);
    // The listed streams, in key order.
    std::vector<std::shared_ptr<CRTP_Media_Channel>> Snapshot();
    // The RTCP stream beside a listed stream: made when `make` is set and there is none yet;
    // null for a stream that is not listed (or, without `make`, has no RTCP stream). Valid
    // while the caller holds the lock and the stream stays listed.
    CRTCP_Media_Channel* RtcpChannelOf(const CRTP_Media_Channel& stream, bool make = false);
    // The report rows of every listed stream, with those of their RTCP streams.
    void Report();
    // Lets go of every listed stream.
    void Clear();
    size_t GetCount();

    // How many audio, video and other streams are listed now.
    int64_t GetAudioCount() const { return m_audio.load(std::memory_order_relaxed); }
    int64_t GetVideoCount() const { return m_video.load(std::memory_order_relaxed); }
    int64_t GetUnknownCount() const { return m_unknown.load(std::memory_order_relaxed); }

private:
    void WriteRow(const CRTP_Media_Channel& channel, bool countDown);
    int AddUnder(const std::shared_ptr<CRTP_Media_Channel>& channel, std::string key);
    void WriteRtcpRow(const CRTP_Media_Channel& channel);

    std::recursive_mutex m_lock;
    int m_locked = 0; // guarded by m_lock
    // Ordered so that reports list the streams in key order.
    // By "source:port::destination:port", looked up by views of the key.
    std::map<std::string, std::shared_ptr<CRTP_Media_Channel>, std::less<>>
        m_channels; // guarded by m_lock
    // The RTCP streams beside listed streams, by stream; most rogue streams have none.
    std::map<const CRTP_Media_Channel*, std::shared_ptr<CRTCP_Media_Channel>>
        m_rtcp; // guarded by m_lock
    std::atomic<int64_t> m_audio{0};
    std::atomic<int64_t> m_video{0};
    std::atomic<int64_t> m_unknown{0};
};

// The process-wide rogue list.
CRTP_Media_Channel_List& RogueChannelList();
