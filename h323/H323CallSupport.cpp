#include "h323/H323CallSupport.h"

#include "capture/APO.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "h323/H323Call.h"

#include <mutex>

int SignalDirection(const CH323Call& call, const CAPO& flow) {
    const std::string& source = flow.GetSourceAddress();
    const std::string& dest = flow.GetDestAddress();
    const std::string& calling = call.callingSignalAddress;
    const std::string& answering = call.answeringSignalAddress;
    if (call.admitted != 0) {
        const std::string& registrar = call.GetRegistrar();
        if (source == calling && dest == registrar)
            return 0;
        if (source == registrar && dest == calling)
            return 1;
        if (source == registrar && dest == answering)
            return 0;
        if (source == answering && dest == registrar)
            return 1;
    }
    if (source == calling && dest == answering)
        return 0;
    if (source == answering && dest == calling)
        return 1;
    return 2;
}

void StartShutdownTimer(const std::shared_ptr<CH323Call>& call, const char* lockError) {
    if (Configuration.IsReplayMode() || call->shutdownTimerStarted != 0)
        return;
    call->shutdownTimerStarted = 1;
    std::unique_lock lock(call->GetTimerLock(), CVoIPCall::kTimerLockTimeout);
    if (!lock.owns_lock()) {
        LogError("%s", lockError);
        return;
    }
    call->DeleteTimers();
    if (Configuration.GetCallShutdownTimeout() != 0)
        call->CreateShutdownTimer(call);
}
