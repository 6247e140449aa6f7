#pragma once

#include "calls/AddressList.h"
#include "calls/VoIPCall.h"
#include "capture/LayerReports.h"
#include "core/Configuration.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingSink.h"

#include <gtest/gtest.h>

#include <memory>

namespace testkit {

// A call of a chosen protocol, for the behaviour that depends on it.
class ProtocolCall : public CVoIPCall {
public:
    explicit ProtocolCall(int protocol, std::string callId = std::string())
        : m_callId(std::move(callId)) {
        SetProtocol(protocol);
    }
    std::string GetCallIdentifierText() const override { return m_callId; }
    int SaveCapture(const char* /*path*/) override {
        ++captures;
        return 1;
    }
    int captures = 0;

private:
    std::string m_callId;
};

// Live, not quiet, case-insensitive, no pattern matching, nothing captured; the media address
// lists emptied; a recording sink and a fresh log.
class CallsTest : public testing::Test {
protected:
    void SetUp() override {
        Configuration.SetReplayMode(false);
        SetQuietReportingOverride(0);
        Configuration.SetCaseSensitiveWatchSearches(false);
        Configuration.SetPatternMatchWatches(false);
        Configuration.SetCaptureWatches(false);
        Configuration.SetCaptureErrors(false);
        Configuration.SetUseGMTTime(false);
        RTPAddressList().ClearUnlocked();
        RTCPAddressList().ClearUnlocked();
    }
    void TearDown() override {
        Configuration.SetReplayMode(false);
        SetQuietReportingOverride(-1);
        RTPAddressList().ClearUnlocked();
        RTCPAddressList().ClearUnlocked();
    }

    static std::shared_ptr<ProtocolCall> MakeCall(int protocol = PROTOCOL_SIP,
                                                  std::string callId = std::string()) {
        return std::make_shared<ProtocolCall>(protocol, std::move(callId));
    }

    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    ScopedViewMessageSink installed{sink};
    testkit::ScopedLogCapture log;
};

inline CClock_Time Seconds(double seconds) {
    CClock_Time time;
    time.SetTime(static_cast<int64_t>(seconds * 1000000));
    return time;
}

} // namespace testkit
