#include "shell/Installation.h"

#include "calls/CallsInstall.h"
#include "capture/CaptureInstall.h"
#include "capture/NetworkStatistics.h"
#include "h323/H323Install.h"
#include "h323/H323Statistics.h"
#include "media/MediaInstall.h"
#include "media/RTCPAnalyzer.h"
#include "media/RTPAnalyzer.h"
#include "peer/PeerInstall.h"
#include "peerxml/DatabaseInstall.h"
#include "reports/ReportsInstall.h"
#include "reports/SessionReportRow.h"
#include "sip/SipAnalyzer.h"
#include "sip/SipInstall.h"

#include <mutex>

namespace {

// The Session Summary's protocol columns, from the counters each analyzer keeps. Every TPKT
// message is H.225.0 or H.245; RAS goes over UDP and has its own counters.
void FillSessionProtocolCounters(SessionCounters& counters) {
    const SipAnalyzerStatistics& sip = SipStatistics();
    counters.sipPackets = sip.udpPackets.load() + sip.tcpPackets.load();
    counters.sipBytes = sip.udpBytes.load() + sip.tcpBytes.load();
    counters.rtpPackets = RtpCounters().packets.load();
    counters.rtpBytes = RtpCounters().bytes.load();
    counters.rtcpPackets = RtcpStatistics().packets.load();
    counters.rtcpBytes = RtcpStatistics().bytes.load();
    const H323AnalyzerStatistics& h323 = H323Statistics();
    counters.h323Packets = NetPackets(NetRow::TPKT) + h323.rasPackets.load();
    counters.h323Bytes = NetBytes(NetRow::TPKT) + h323.rasBytes.load();
}

} // namespace

int InstallAnalysis() {
    static int result = 0;
    static std::once_flag once;
    std::call_once(once, [] {
        // From the bottom up: the capture layers' own figures first, then the analyzers that
        // make calls out of the layers' flows (Skinny with the call lists' figures, SIP,
        // H.323), then the media that those calls' streams reach, and last the parts that only
        // take finished calls. The roll-up runs each of its steps on its sinks in the order
        // they were added: the media sink first, as the only one that holds the streams the
        // scores are read from, then the reports, then the database.
        InstallCaptureAnalysis();
        InstallCallsSupport();
        InstallSipAnalysis();
        result = InstallH323Analysis();
        InstallMediaAnalysis();
        InstallReports();
        InstallDatabase();
        InstallPeerFabric();
        SetSessionProtocolCountersSource(FillSessionProtocolCounters);
    });
    return result;
}
