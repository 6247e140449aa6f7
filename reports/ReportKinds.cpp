#include "reports/ReportKinds.h"

namespace {

constexpr ReportKindInfo kKinds[kReportKindCount] = {
    {ReportKind::CallSummary, "Call Summary", "CallSummary.txt", 0, 14, "Call Summary Report",
     "Call Summary File Already Closed", "Reports : Bad Path In Call Summary Report FileName",
     "Reports: Cannot Create Call Summary File",
     "CallSummary Report Timer: Error creating interval timer event(Error code = %d)."},
    {ReportKind::ErrorSummary, "Error Summary", "ErrorSummary.txt", 1, 15, "Error Summary Report",
     "Error Summary File Already Closed", "Reports : Bad Path In Error Summary Report FileName",
     "Reports: Cannot Create ErrorSummary File",
     "ErrorSummary Report Timer: Error creating interval timer event(Error code = %d)."},
    {ReportKind::WatchSummary, "Watch Summary", "WatchSummary.txt", 2, 16, "Watch Summary Report",
     "Watch Summary File Already Closed", "Reports : Bad Path In Watch Summary Report FileName",
     "Reports: Cannot Create WatchSummary File",
     "WatchSummary Report Timer: Error creating interval timer event(Error code = %d)."},
    {ReportKind::SessionSummary, "Session Summary", "SessionSummary.txt", 3, 31,
     "Session Summary Report", "Session Summary File Already Closed",
     "Reports : Bad Path In Session Summary Report FileName",
     "Reports: Cannot Create Session Summary File",
     "SessionSummary Report Timer: Error creating interval timer event(Error code = %d)."},
    {ReportKind::AlertSummary, "Alert Summary", "AlertSummary.txt", 4, 17, "Alert Summary Report",
     "Alert Summary File Already Closed", "Reports : Bad Path In Alert Summary Report FileName",
     "Reports: Cannot Create Alert Summary File",
     "AlertSummary Report Timer: Error creating interval timer event(Error code = %d)."},
    {ReportKind::AlarmSummary, "Alarm Summary", "AlarmSummary.txt", 5, 18, "Alarm Summary Report",
     "Alarm Summary File Already Closed", "Reports : Bad Path In Alarm Summary Report FileName",
     "Reports: Cannot Create Alarm Summary File",
     "AlarmSummary Report Timer: Error creating interval timer event(Error code = %d)."},
    {ReportKind::EndpointSummary, "Endpoint Summary", "EndpointSummary.txt", 6, 32,
     "Endpoint Summary Report", "Endpoint Summary File Already Closed",
     "Reports : Bad Path In Endpoint Summary Report FileName",
     "Reports: Cannot Create Endpoint Summary File",
     "EndpointSummary Report Timer: Error creating interval timer event(Error code = %d)."},
    {ReportKind::RogueAudioSummary, "Rogue Audio Summary", "RogueAudioSummary.txt", 7, 33,
     "Audio Streams", "RogueAudio Summary File Already Closed",
     "Reports : Bad Path In Rogue Audio Summary Report FileName",
     "Reports: Cannot Create Rogue Audio Summary File",
     "RogueAudioSummary Report Timer: Error creating interval timer event(Error code = %d)."},
    {ReportKind::RogueVideoSummary, "Rogue Video Summary", "RogueVideoSummary.txt", 8, 34,
     "Video Streams", "RogueVideo Summary File Already Closed",
     "Reports : Bad Path In Rogue Video Summary Report FileName",
     "Reports: Cannot Create Rogue Video Summary File",
     "RogueVideoSummary Report Timer: Error creating interval timer event(Error code = %d)."},
    {ReportKind::RtcpXrSummary, "RTCP XR Summary", "RTCPXRSummary.txt", 9, 35,
     "RTCP XR Summary Report", "RTCPXR Summary File Already Closed",
     "Reports : Bad Path In RTCP XR Summary Report FileName",
     "Reports: Cannot Create RTCP XR Summary File",
     "RTCPXRSummary Report Timer: Error creating interval timer event(Error code = %d)."},
    {ReportKind::Cdr, "CDR", "CDR.txt", 10, 36, "CDR Report", "CDR File Already Closed",
     "Reports : Bad Path In CDR Report FileName", "Reports: Cannot Create CDR File",
     "CDR Report Timer: Error creating interval timer event(Error code = %d)."},
    {ReportKind::QosCompareSummary, "QoS Compare Summary", "QoSCompareSummary.txt", 30, 19,
     "QoS Compare Summary Report", "QoSCompare Summary File Already Closed",
     "Reports : Bad Path In QoS Compare Summary Report FileName",
     "Reports: Cannot Create QoS Compare Summary File",
     "QoSCompareSummary Report Timer: Error creating interval timer event(Error code = %d)."},
};

} // namespace

const ReportKindInfo& ReportKindOf(ReportKind kind) {
    const int index = static_cast<int>(kind);
    return kKinds[index >= 0 && index < kReportKindCount ? index : 0];
}
