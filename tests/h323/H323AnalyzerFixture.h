#pragma once

// What the call-signalling and H.245 analyzer tests share: the decoders set up, the lists
// emptied, the reports logged, and the flows of the call of wiki__rtp_example.raw.pcap.

#include "calls/H323CallList.h"
#include "calls/RegistrationTable.h"
#include "calls/SipCallList.h"
#include "capture/APO.h"
#include "capture/LayerReports.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "core/Configuration.h"
#include "core/Statistics.h"
#include "h323/Asn1Setup.h"
#include "h323/H225Analyzer.h"
#include "h323/H245Analyzer.h"
#include "h323/H323Call.h"
#include "h323/H323Statistics.h"
#include "tests/h323/H323Messages.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class H323AnalyzerFixture : public ::testing::Test {
protected:
    static constexpr int64_t kT0 = 1027680000LL * 1000000; // July 2002, as the capture

    void SetUp() override {
        ASSERT_EQ(InitASN1Decoders(), 0);
        Configuration.SetDefaults();
        Configuration.SetReplayMode(true);
        SetQuietReportingOverride(0);
        ClearLists();
        H323Statistics().Reset();
        g_ActiveH323Calls = 0;
        for (auto* flow : {&caller, &callee})
            (*flow)->SetType(FLOW_H225);
        for (auto* flow : {&callerH245, &calleeH245})
            (*flow)->SetType(FLOW_H245);
    }
    void TearDown() override {
        Configuration.SetReplayMode(false);
        SetQuietReportingOverride(-1);
        ClearLists();
    }
    static void ClearLists() {
        H323CallList().Clear();
        SipCallList().Clear();
        RegistrationTable().RemoveAll();
    }

    static std::shared_ptr<CAPO> Flow(const char* source, int sourcePort, const char* dest,
                                      int destPort) {
        return std::make_shared<CAPO>(source, sourcePort, dest, destPort, 6,
                                      &DefaultPacketParameters);
    }
    static CClock_Time At(double seconds) {
        CClock_Time time;
        time.SetTime(kT0 + static_cast<int64_t>(seconds * 1000000));
        return time;
    }
    // One message through an analyzer at `seconds` after the capture's start.
    short Send(short (*analyzer)(CPacket*, CAPO*), CAPO& flow, const h323test::Bytes& bytes,
               double seconds = 0) {
        CPacket packet(bytes.data(), bytes.size());
        packet.SetCaptureTime(At(seconds));
        return analyzer(&packet, &flow);
    }
    short H225(CAPO& flow, std::string_view hex, double seconds = 0) {
        return Send(&H225Analyzer, flow, h323test::Hex(hex), seconds);
    }
    short H245(CAPO& flow, std::string_view hex, double seconds = 0) {
        return Send(&H245Analyzer, flow, h323test::Hex(hex), seconds);
    }
    // The call the list holds for the signalling connection.
    std::shared_ptr<CH323Call> CallOf(CAPO& flow, int callReference = 0x77F4) {
        return std::dynamic_pointer_cast<CH323Call>(H323CallList().FindWithCallRef(
            flow.GetSourceAddress(), flow.GetSourcePort(), flow.GetDestAddress(),
            flow.GetDestPort(), callReference));
    }
    // Setup, Call Proceeding, Alerting and Connect of the capture.
    std::shared_ptr<CH323Call> SetUpCall() {
        H225(*caller, h323test::kSetup, 0.019061);
        H225(*callee, h323test::kCallProceeding, 0.241725);
        H225(*callee, h323test::kAlerting, 0.419123);
        H225(*callee, h323test::kConnect, 1.046808);
        return CallOf(*caller);
    }

    testkit::ScopedLogCapture log{LOG_TRACE};
    std::shared_ptr<CAPO> caller = Flow("10.1.3.143", 32803, "10.1.6.18", 1720);
    std::shared_ptr<CAPO> callee = Flow("10.1.6.18", 1720, "10.1.3.143", 32803);
    std::shared_ptr<CAPO> callerH245 = Flow("10.1.3.143", 32804, "10.1.6.18", 1232);
    std::shared_ptr<CAPO> calleeH245 = Flow("10.1.6.18", 1232, "10.1.3.143", 32804);
};
