#include "calls/ActiveCalls.h"

#include "calls/SipCallList.h"
#include "core/Statistics.h"

#include <climits>

int64_t ActiveCallCount() {
    return static_cast<int64_t>(SipCallList().GetCount()) +
           g_ActiveH323Calls.load(std::memory_order_relaxed);
}

void RaisePeakCalls() {
    const int64_t active = ActiveCallCount();
    RaiseHighWaterMark(g_MaxConcurrentCalls,
                       static_cast<int32_t>(active > INT32_MAX ? INT32_MAX : active));
}
