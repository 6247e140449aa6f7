#pragma once

#include "calls/AddressList.h"
#include "calls/DataConnection.h"
#include "calls/RegistrationTable.h"
#include "calls/SipCall.h"
#include "calls/SipCallList.h"
#include "capture/APO.h"
#include "capture/LayerReports.h"
#include "capture/Packet.h"
#include "capture/WatchLists.h"
#include "core/Configuration.h"
#include "core/TrafficLog.h"
#include "core/ViewMessages.h"
#include "platform/TimerQueue.h"
#include "sip/SipAnalyzer.h"
#include "sip/SipEndedDialogs.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingSink.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testkit {

// One SIP party: its address and port and its URI.
struct SipParty {
    std::string address;
    int port = 5060;
    std::string uri;
};

inline const SipParty kAlice{"192.0.2.10", 5060, "sip:alice@192.0.2.10"};
inline const SipParty kBob{"192.0.2.20", 5060, "sip:bob@192.0.2.20"};

// A message's text: start line, the usual headers, `extra` header lines (each ended by CR LF)
// and `body` (an SDP when not empty).
inline std::string SipText(const std::string& startLine, const std::string& method, int cseq,
                           const std::string& callId, const std::string& from,
                           const std::string& to, const std::string& extra = std::string(),
                           const std::string& body = std::string()) {
    std::string text = startLine + "\r\n";
    text +=
        "Via: SIP/2.0/UDP 192.0.2.10:5060;branch=z9hG4bK" + std::to_string(cseq) + method + "\r\n";
    text += "Max-Forwards: 70\r\n";
    text += "From: <" + from + ">;tag=a1\r\n";
    text += "To: <" + to + ">\r\n";
    text += "Call-ID: " + callId + "\r\n";
    text += "CSeq: " + std::to_string(cseq) + " " + method + "\r\n";
    text += extra;
    if (!body.empty())
        text += "Content-Type: application/sdp\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    text += body;
    return text;
}

inline std::string SipRequest(const std::string& method, int cseq, const std::string& callId,
                              const std::string& from, const std::string& to,
                              const std::string& extra = std::string(),
                              const std::string& body = std::string()) {
    return SipText(method + " " + to + " SIP/2.0", method, cseq, callId, from, to, extra, body);
}

inline std::string SipResponse(int code, const std::string& reason, const std::string& method,
                               int cseq, const std::string& callId, const std::string& from,
                               const std::string& to, const std::string& extra = std::string(),
                               const std::string& body = std::string()) {
    return SipText("SIP/2.0 " + std::to_string(code) + " " + reason, method, cseq, callId, from, to,
                   extra, body);
}

// An audio (and optionally video) offer.
inline std::string Sdp(const std::string& address, int audioPort, const std::string& audioMaps,
                       int videoPort = 0, const std::string& videoMaps = std::string()) {
    std::string sdp = "v=0\r\no=- 1 1 IN IP4 " + address + "\r\ns=-\r\nc=IN IP4 " + address +
                      "\r\nt=0 0\r\nm=audio " + std::to_string(audioPort) + " RTP/AVP 0\r\n" +
                      audioMaps;
    if (videoPort != 0)
        sdp += "m=video " + std::to_string(videoPort) + " RTP/AVP 34\r\n" + videoMaps;
    return sdp;
}

inline CClock_Time At(double seconds) {
    CClock_Time time;
    time.SetTime(static_cast<int64_t>(seconds * 1000000));
    return time;
}

// A live analyzer run: no replay, not quiet, limits far away, the call timers on a hand-driven
// clock, the view messages recorded, the log captured.
class SipAnalyzerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Configuration.SetDefaults();
        Configuration.SetReplayMode(false);
        SetQuietReportingOverride(0);
        Configuration.SetMaxCalls(100);
        Configuration.SetMaxRegistrations(100);
        Configuration.SetCallStartupTimeout(30);
        Configuration.SetCallIdleTimeoutBoth(120);
        Configuration.SetCallIdleTimeoutEither(0);
        Configuration.SetCallShutdownTimeout(5);
        CDataConnection::SetTimerQueue(&queue);
        SipCallList().Clear();
        RegistrationTable().RemoveAll();
        RTPAddressList().ClearUnlocked();
        RTCPAddressList().ClearUnlocked();
        g_CallFilters = CStringList();
        SipStatistics().Reset();
        SipEndedDialogs().Clear();
        SipRefusedDialogs().Clear();
        TrafficLogBudget().Reset();
    }
    // Each test leaves the analyzer as a new trace finds it: no call, registration or stream,
    // and no dialog taken for ended or refused.
    void TearDown() override {
        SipEndedDialogs().Clear();
        SipRefusedDialogs().Clear();
        SipCallList().Clear();
        RegistrationTable().RemoveAll();
        RTPAddressList().ClearUnlocked();
        RTCPAddressList().ClearUnlocked();
        g_CallFilters = CStringList();
        queue.Shutdown();
        CDataConnection::SetTimerQueue(nullptr);
        Configuration.SetReplayMode(false);
        SetQuietReportingOverride(-1);
    }

    // The flow of one direction; the same object for every packet of that direction.
    std::shared_ptr<CAPO> Flow(const SipParty& from, const SipParty& to, uint8_t protocol = 17) {
        const std::string key =
            CAPO::MakeKey(from.address, from.port, to.address, to.port, protocol);
        auto& flow = flows[key];
        if (!flow) {
            flow = std::make_shared<CAPO>(from.address, from.port, to.address, to.port, protocol,
                                          nullptr);
            flow->SetType(FLOW_SIP);
            flow->SetMACs(from.address == kAlice.address ? "00AA00000001" : "00BB00000002",
                          "00CC00000003");
        }
        return flow;
    }

    // Hands `text` to the analyzer as one datagram (or TCP message) from `from` to `to`.
    short Send(const std::string& text, const SipParty& from, const SipParty& to, double time,
               uint8_t protocol = 17) {
        CPacket packet(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        packet.SetCaptureTime(At(time));
        packet.SetAdapterIndex(0);
        return SIP_Analyzer(&packet, Flow(from, to, protocol).get());
    }

    std::shared_ptr<CSipCall> Call(const std::string& callId) {
        return std::dynamic_pointer_cast<CSipCall>(SipCallList().Find(callId));
    }
    std::shared_ptr<CSipCall> Registration(const std::string& uri) {
        return std::dynamic_pointer_cast<CSipCall>(RegistrationTable().Find(uri));
    }
    // The SIP calls posted with `id`, in order.
    std::vector<std::shared_ptr<CSipCall>> Posted(unsigned id) const {
        std::vector<std::shared_ptr<CSipCall>> calls;
        for (const ViewMessage& message : sink->Messages()) {
            if (message.id == id)
                calls.push_back(std::dynamic_pointer_cast<CSipCall>(message.Object<CVoIPCall>()));
        }
        return calls;
    }
    std::vector<int64_t> WParams(unsigned id) const {
        std::vector<int64_t> values;
        for (const ViewMessage& message : sink->Messages()) {
            if (message.id == id)
                values.push_back(message.wParam);
        }
        return values;
    }

    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    ScopedViewMessageSink installed{sink};
    ScopedLogCapture log{LOG_DEBUG};
    ManualClock clock;
    TimerQueue queue{"SipTest", clock};
    std::map<std::string, std::shared_ptr<CAPO>> flows;
};

} // namespace testkit
