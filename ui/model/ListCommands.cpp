#include "ui/model/ListCommands.h"

#include "calls/VoIPCall.h"
#include "core/Log.h"
#include "ui/model/ListMenus.h"

bool RunListCommand(int /*listId*/, int command, const RowObject& object) {
    const std::shared_ptr<CVoIPCall> call = object.As<CVoIPCall>();
    if (!call)
        return false;
    switch (command) {
    case kCmdTraceCall:
        // A call short of its end writes its trace when it ends; the trace of a finished call
        // is written by the call trace export, which this list does not run yet.
        if (call->GetState() < STATE_COMPLETED) {
            call->SetTraceRequested(1);
            return true;
        }
        LogInfo("MainView: the trace of a finished call is not written from this list.");
        return false;
    case kCmdCaptureCall:
        return call->SaveCapture(nullptr) == 1;
    case kCmdRecordCall:
        return call->OpenRecordFile() == 1;
    default:
        return false;
    }
}
