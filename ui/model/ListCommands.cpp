#include "ui/model/ListCommands.h"

#include "calls/VoIPCall.h"
#include "reports/CallTrace.h"
#include "ui/model/ListMenus.h"

bool RunListCommand(int /*listId*/, int command, const RowObject& object) {
    const std::shared_ptr<CVoIPCall> call = object.As<CVoIPCall>();
    if (!call)
        return false;
    switch (command) {
    case kCmdTraceCall:
        // A call short of its end writes its trace when it ends; a finished call at once.
        if (call->GetState() < STATE_COMPLETED) {
            call->SetTraceRequested(1);
            return true;
        }
        return CCallTrace(*call).SaveCallTrace(CALL_TRACE) == 1;
    case kCmdCaptureCall:
        return call->SaveCapture(nullptr) == 1;
    case kCmdRecordCall:
        return call->OpenRecordFile() == 1;
    default:
        return false;
    }
}
