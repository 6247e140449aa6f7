#pragma once

#include "core/Clock_Time.h"
#include "core/InstanceCounters.h"
#include "media/VQMon.h"
#include "platform/voicequality/VQmon.h"

#include <cstddef>
#include <cstdint>

// The decoder of the RTCP XR VoIP-metrics blocks of one RTCP channel, with the last report.
class CRTCP_XR
    : public CVQMon,
      private InstanceCounted<InstanceCounter::RtcpXrsCreated, InstanceCounter::RtcpXrsDeleted> {
public:
    // Decodes the block body (what follows the block's header and SSRC, `length` bytes; only
    // those are read). 1 when decoded; a failure keeps the previous report.
    int XRPacketReceived(uint32_t streamHandle, size_t length, const uint8_t* body,
                         const CClock_Time& time, uint32_t senderSsrc, uint32_t sourceSsrc);
    // A copy of the last decoded report; false when none was ever decoded.
    bool GetReport(VQmonXRVoIPMetrics& out);
    int GetReportCount();
    uint32_t GetSenderSsrc();
    uint32_t GetSourceSsrc();
    CClock_Time GetReportTime();

private:
    // All guarded by the CVQMon lock.
    CClock_Time m_time;
    uint32_t m_senderSsrc = 0;
    uint32_t m_sourceSsrc = 0;
    int m_reports = 0;
    VQmonXRVoIPMetrics m_report{};
};
