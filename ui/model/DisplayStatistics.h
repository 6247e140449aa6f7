#pragma once

#include <cstdint>

// The traffic and call counters as the main view shows them: rebuilt from the analyzers'
// global counters at every refresh, so that one refresh draws every chart and pane from the
// same figures even while the IP thread goes on counting. Every packet field has a byte twin
// built the same way from the byte counters.
struct DisplayStatistics {
    int64_t IpPackets = 0;
    int64_t IpBytes = 0;
    int64_t SipPackets = 0;
    int64_t SipBytes = 0;
    int64_t RasPackets = 0;
    int64_t RasBytes = 0;
    int64_t H225Packets = 0;
    int64_t H225Bytes = 0;
    int64_t H245Packets = 0;
    int64_t H245Bytes = 0;
    int64_t H323Packets = 0;
    int64_t H323Bytes = 0;
    int64_t MgcpPackets = 0;
    int64_t MgcpBytes = 0;
    int64_t MegacoPackets = 0;
    int64_t MegacoBytes = 0;
    int64_t RtpPackets = 0;
    int64_t RtpBytes = 0;
    int64_t RtcpPackets = 0;
    int64_t RtcpBytes = 0;
    int64_t VoipPackets = 0;
    int64_t VoipBytes = 0;
    int64_t HttpTotalPackets = 0;
    int64_t HttpTotalBytes = 0;
    int64_t HttpPackets = 0;
    int64_t HttpBytes = 0;
    int64_t HttpsPackets = 0;
    int64_t HttpsBytes = 0;
    int64_t SmtpPackets = 0;
    int64_t SmtpBytes = 0;
    int64_t Pop3Packets = 0;
    int64_t Pop3Bytes = 0;
    int64_t FtpPackets = 0;
    int64_t FtpBytes = 0;
    int64_t SnmpPackets = 0;
    int64_t SnmpBytes = 0;
    int64_t RtspPackets = 0;
    int64_t RtspBytes = 0;
    int64_t TelnetPackets = 0;
    int64_t TelnetBytes = 0;
    int64_t OtherPackets = 0;
    int64_t OtherBytes = 0;
    int64_t AudioPackets = 0;
    int64_t AudioBytes = 0;
    int64_t VideoPackets = 0;
    int64_t VideoBytes = 0;
    int64_t G711AlawPackets = 0;
    int64_t G711AlawBytes = 0;
    int64_t G711UlawPackets = 0;
    int64_t G711UlawBytes = 0;
    int64_t G721Packets = 0;
    int64_t G721Bytes = 0;
    int64_t G722Packets = 0;
    int64_t G722Bytes = 0;
    int64_t G723Packets = 0;
    int64_t G723Bytes = 0;
    int64_t G728Packets = 0;
    int64_t G728Bytes = 0;
    int64_t G729Packets = 0;
    int64_t G729Bytes = 0;
    int64_t AmrPackets = 0;
    int64_t AmrBytes = 0;
    int64_t GsmPackets = 0;
    int64_t GsmBytes = 0;
    int64_t MpegAudioPackets = 0;
    int64_t MpegAudioBytes = 0;
    int64_t OtherAudioPackets = 0;
    int64_t OtherAudioBytes = 0;
    int64_t H261Packets = 0;
    int64_t H261Bytes = 0;
    int64_t H263Packets = 0;
    int64_t H263Bytes = 0;
    int64_t H264Packets = 0;
    int64_t H264Bytes = 0;
    int64_t MpegVideoPackets = 0;
    int64_t MpegVideoBytes = 0;

    int64_t CallsPassed = 0;
    int64_t CallsFailed = 0;
    int64_t CallsTimedOut = 0;
    int64_t CallsActive = 0;
};

// The record of the last refresh; between refreshes it keeps that refresh's values.
extern DisplayStatistics g_DisplayStatistics;
// Seconds that the current refresh covers.
extern double g_RefreshInterval;
// The performance counter (capture/PerformanceClock.h) at the previous live refresh.
extern int64_t g_RefreshCounterStamp;
// Capture time (microseconds) of the previous replay refresh; 0 until the first refresh entry
// after a start.
extern int64_t g_RefreshTimeBase;

// Rebuilds the record from the protocol, codec and call counters; the call fields last.
void RebuildDisplayStatistics(DisplayStatistics& statistics);

// The view's copy of the record at its previous refresh: the current values minus these are
// the traffic of the last interval. The IP packet count is kept a second time, for the
// packet-rate maximum.
struct StatisticsSnapshot {
    DisplayStatistics previous;
    int64_t IpPacketsForRate = 0;

    void Take(const DisplayStatistics& current) {
        previous = current;
        IpPacketsForRate = current.IpPackets;
    }
};

// The start of a run: no replay refresh has been seen, and a live interval counts from `now`
// (a performance-counter reading).
void StartRefreshClock(int64_t now);
// A live refresh (the view's one-second timer): the interval since the previous one.
void MeasureLiveRefreshInterval(int64_t now);
// The measuring part of a refresh message. The first call of a run only takes the run's first
// capture time as its base and answers false: nothing is refreshed then. Otherwise the
// interval is measured (from capture time in a replay, from the counter live), the capture time
// elapsed since the first packet is written to `elapsedCaptureTime`, and the answer is true.
bool MeasureRefreshInterval(bool replaying, int64_t firstCaptureTime, int64_t latestCaptureTime,
                            int64_t now, int64_t& elapsedCaptureTime);
