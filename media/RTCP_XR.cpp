#include "media/RTCP_XR.h"

#include "core/Log.h"

int CRTCP_XR::XRPacketReceived(uint32_t streamHandle, size_t length, const uint8_t* body,
                               const CClock_Time& time, uint32_t senderSsrc, uint32_t sourceSsrc) {
    Guard guard(*this);
    // The library reads at most the fixed body; a longer block is still bounded by `length`.
    const auto bounded = static_cast<uint32_t>(length > 0xFFFF ? 0xFFFF : length);
    VQmonXRVoIPMetrics decoded = m_report;
    const int16_t code = body == nullptr
                             ? static_cast<int16_t>(VQMON_ERR_NULL_ARGUMENT)
                             : VQmonUtilRTCPXRReportDecode(streamHandle, bounded, body, &decoded);
    if (code != 0) {
        LogError("CRTCP_XR:XRPacketReceived - Unable to decode RTCP XR report. Error code = %d",
                 code);
        return 0;
    }
    m_report = decoded;
    ++m_reports;
    m_time = time;
    m_senderSsrc = senderSsrc;
    m_sourceSsrc = sourceSsrc;
    return 1;
}

bool CRTCP_XR::GetReport(VQmonXRVoIPMetrics& out) {
    Guard guard(*this);
    if (m_reports == 0)
        return false;
    out = m_report;
    return true;
}

int CRTCP_XR::GetReportCount() {
    Guard guard(*this);
    return m_reports;
}

uint32_t CRTCP_XR::GetSenderSsrc() {
    Guard guard(*this);
    return m_senderSsrc;
}

uint32_t CRTCP_XR::GetSourceSsrc() {
    Guard guard(*this);
    return m_sourceSsrc;
}

CClock_Time CRTCP_XR::GetReportTime() {
    Guard guard(*this);
    return m_time;
}
