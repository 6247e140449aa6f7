#include "calls/ActiveCalls.h"

#include "calls/AddressList.h"
#include "calls/H323CallList.h"
#include "calls/SipCallList.h"
#include "calls/VoIPCall.h"
#include "core/Log.h"
#include "core/Statistics.h"

#include <climits>
#include <memory>
#include <vector>

int64_t ActiveCallCount() {
    return static_cast<int64_t>(SipCallList().GetCount()) +
           g_ActiveH323Calls.load(std::memory_order_relaxed);
}

void RaisePeakCalls() {
    const int64_t active = ActiveCallCount();
    RaiseHighWaterMark(g_MaxConcurrentCalls,
                       static_cast<int32_t>(active > INT32_MAX ? INT32_MAX : active));
}

int ReportCallsStillUp() {
    int reported = 0;
    std::vector<std::shared_ptr<CVoIPCall>> up = SipCallList().Snapshot();
    for (auto& call : H323CallList().Snapshot())
        up.push_back(std::move(call));
    for (auto& call : SkinnyAddressList().CallSnapshot())
        up.push_back(std::move(call));
    for (const std::shared_ptr<CVoIPCall>& call : up)
        reported += call->ReportAtStop() ? 1 : 0;
    if (reported > 0)
        LogInfo("StopAnalyzer: %d call(s) still up reported.", reported);
    return reported;
}
