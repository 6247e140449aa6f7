#pragma once

#include "calls/DataConnection.h"
#include "core/Clock_Time.h"
#include "core/InstanceCounters.h"
#include "media/Metric.h"
#include "media/RTCP_XR.h"
#include "platform/SpinLock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CRTP_Media_Channel;

// The series of the RTCP XR VoIP metrics blocks of one RTCP stream.
struct CRtcpXrSeries {
    CMetric burstDensity;
    CMetric burstDuration;
    CMetric gapDensity;
    CMetric gapDuration;
    CMetric roundTripDelay;
    CMetric endDelay;
    CMetric signalLevel;
    CMetric noiseLevel;
    CMetric echoLevel;
    CMetric minGap;
    CMetric rFactor;
    CMetric extRFactor;
    CMetric listeningMOS;
    CMetric conversationalMOS;
};

// The SDES items of an RTCP stream, by item number less one (CRTCP_Media_Channel::SdesItem).
// A stream sends one or two of the eight as a rule, so only those it sent take room; an item
// never sent reads as empty.
class CSdesItems {
public:
    const std::string& operator[](int item) const;
    void Set(int item, std::string text);
    void Clear() { m_items.clear(); }

private:
    std::vector<std::pair<int, std::string>> m_items;
};

// One RTCP stream of a call, beside one of its audio or video streams: packet counts, the
// SSRCs and SDES items seen, the last report block, two metric series of the reports and
// fourteen of the RTCP XR VoIP metrics, the RTCP XR decoder, and the capture times of the sender
// reports (to measure round trips).
//
// The RTCP analyzer writes the public state on the IP thread; the stopped flag, set by the
// call's end, is atomic. The sender-report times are the analyzer's alone: it keeps them and
// looks them up on the IP thread. The XR series are
// made with the first VoIP metrics block: most streams never carry one, and a call has two RTCP
// streams.
class CRTCP_Media_Channel : public CDataConnection,
                            private InstanceCounted<InstanceCounter::RtcpMediaChannelsCreated,
                                                    InstanceCounter::RtcpMediaChannelsDeleted> {
public:
    enum SdesItem : int { CNAME, NAME, EMAIL, PHONE, LOC, TOOL, NOTE, PRIV, kSdesItemCount };

    CRTCP_Media_Channel();
    ~CRTCP_Media_Channel() override;

    bool IsStopped() const { return m_stopped.load(std::memory_order_relaxed) != 0; }
    void SetStopped(int stopped = 1) { m_stopped.store(stopped, std::memory_order_relaxed); }

    // Reports name one of the last few sender reports; a sender that never stops sending new
    // ones must not grow the channel without end.
    static constexpr size_t kMaxSenderReportTimes = 256;

    // Keeps the time at which the sender report of `key` (the middle 32 bits of its NTP time
    // stamp) was seen; a key seen before keeps its first time. Once kMaxSenderReportTimes are
    // kept, the lowest (as a rule the oldest) key makes room for the new one.
    void AddSenderReportTime(uint32_t key, const CClock_Time& time);
    // The time kept for `key`; false when there is none.
    bool FindSenderReportTime(uint32_t key, CClock_Time& time) const;
    size_t GetSenderReportTimeCount() const;

    // The audio or video stream of the same direction of the same call; the call's media own
    // both.
    CRTP_Media_Channel* companion = nullptr;
    std::string sourceMAC;
    std::string sourceAddress;
    std::string destAddress;
    uint64_t packets = 0;
    CSdesItems sdesItems;
    CMetric fractionLost;
    CMetric jitter;
    CRTCP_XR xr;
    // The four-byte and smaller fields last, together and next to the stopped flag, so that no
    // padding falls between them: a call holds two channels, and a few bytes more would put
    // each in a bigger allocation class.
    uint16_t sourcePort = 0;
    uint16_t destPort = 0;
    // 1 until the next packet re-initialises the channel.
    uint8_t reset = 1;
    uint8_t firstXR = 1;
    uint8_t firstSR = 1;
    uint8_t firstRR = 1;
    uint8_t firstSDES = 1;
    // The lock of the stream's texts (its addresses and SDES items): the RTCP analyzer
    // replaces them under it, readers on other threads copy them under it.
    mutable SpinLock textLock;
    uint32_t xrSsrc = 0;
    uint32_t srSsrc = 0;
    uint32_t rrSsrc = 0;
    uint32_t sdesSsrc = 0;
    uint32_t senderPacketCount = 0;
    uint32_t senderOctetCount = 0;
    int32_t xrPackets = 0;
    int32_t srPackets = 0;
    int32_t rrPackets = 0;
    int32_t sdesPackets = 0;
    int32_t byePackets = 0;
    int32_t appPackets = 0;
    uint32_t reportSourceSsrc = 0;
    uint32_t cumulativeLost = 0;
    uint32_t extendedHighestSequence = 0;
    uint32_t lastSR = 0;
    uint32_t delaySinceLastSR = 0;
    int32_t lastRoundTrip = 0;

    // The XR series; null until the first VoIP metrics block. Used on the IP thread only.
    CRtcpXrSeries* GetXrSeries() const { return m_xrSeries.get(); }
    // The XR series, made (not yet set up) when there are none.
    CRtcpXrSeries& MakeXrSeries();

private:
    std::atomic<int> m_stopped{0};
    // Sorted by key; a few entries as a rule (a sender reports every few seconds and a report
    // names one of the last ones), so a vector beats a tree node per entry. Made with the first
    // sender report: one pointer here instead of the vector's three keeps the channel, with the
    // count that std::make_shared puts before it, in the allocator's 1,536-byte class.
    using SenderReportTimes = std::vector<std::pair<uint32_t, CClock_Time>>;
    std::unique_ptr<SenderReportTimes> m_senderReportTimes;
    std::unique_ptr<CRtcpXrSeries> m_xrSeries;
};
