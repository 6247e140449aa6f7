#include "ui/model/ListCommands.h"

#include "calls/VoIPCall.h"
#include "media/RTP_Media_Channel.h"
#include "reports/CallTrace.h"
#include "ui/model/ListIds.h"
#include "ui/model/ListMenus.h"
#include "ui/model/MainTabs.h"

namespace {

bool RunCallCommand(int command, CVoIPCall& call) {
    switch (command) {
    case kCmdTraceCall:
        // A call short of its end writes its trace when it ends; a finished call at once.
        if (call.GetState() < STATE_COMPLETED) {
            call.SetTraceRequested(1);
            return true;
        }
        return CCallTrace(call).SaveCallTrace(CALL_TRACE) == 1;
    case kCmdCaptureCall:
        return call.SaveCapture(nullptr) == 1;
    case kCmdRecordCall:
        if (call.OpenRecordFile() != 1)
            return false;
        // A finished call gets no more packets: its recording is whole now, and closed.
        if (call.GetState() >= STATE_COMPLETED)
            call.CloseRecordFile();
        return true;
    default:
        return false;
    }
}

bool RunStreamCommand(int command, CRTP_Media_Channel& stream) {
    switch (command) {
    case kCmdStartRogueCapture:
        return stream.StartStreamCapture() == 1;
    case kCmdStopRogueCapture:
        if (!stream.IsStreamCaptureOpen())
            return false;
        return stream.StopStreamCapture() == 1;
    default:
        return false;
    }
}

bool IsCapturableStream(const CRTP_Media_Channel& stream) {
    return stream.IsAudio() || stream.IsVideo();
}

// The list a view command acts on at this tab, 0 for none.
int CommandList(int tab) {
    const MainTab* shown = MainTabAt(tab);
    if (shown == nullptr)
        return 0;
    switch (shown->listId) {
    case kActiveCallList:
    case kRecentCallList:
    case kErrorList:
    case kWatchList:
    case kRegistrationList:
        return shown->listId;
    default:
        return 0;
    }
}

bool HasEnded(const CVoIPCall& call) {
    return call.GetState() >= STATE_COMPLETED;
}

} // namespace

bool RunListCommand(int /*listId*/, int command, const RowObject& object) {
    if (const std::shared_ptr<CVoIPCall> call = object.As<CVoIPCall>())
        return RunCallCommand(command, *call);
    if (const std::shared_ptr<CRTP_Media_Channel> stream = object.As<CRTP_Media_Channel>())
        return RunStreamCommand(command, *stream);
    return false;
}

bool CanSaveCapture(CVoIPCall& call) {
    return !call.IsCaptureSaved() && !call.GetPacketRows().IsEmpty();
}

bool CanStartRecording(const CVoIPCall& call) {
    return !call.IsRecording();
}

std::optional<bool> IsListCommandEnabled(int command, const RowObject& object) {
    if (const std::shared_ptr<CVoIPCall> call = object.As<CVoIPCall>()) {
        switch (command) {
        case kCmdCaptureCall:
            return CanSaveCapture(*call);
        case kCmdRecordCall:
            return CanStartRecording(*call);
        default:
            return std::nullopt;
        }
    }
    if (const std::shared_ptr<CRTP_Media_Channel> stream = object.As<CRTP_Media_Channel>()) {
        switch (command) {
        case kCmdStartRogueCapture:
            return IsCapturableStream(*stream) && !stream->IsStreamCaptureOpen();
        case kCmdStopRogueCapture:
            return stream->IsStreamCaptureOpen();
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool IsViewCommandTab(int tab) {
    return CommandList(tab) != 0;
}

bool IsViewCommandEnabled(int command, const ViewCommandContext& context) {
    const int list = CommandList(context.tab);
    CVoIPCall* selected = context.selected;
    switch (command) {
    case kCmdCaptureCall:
        if (context.replaying || list == 0 || selected == nullptr || !CanSaveCapture(*selected))
            return false;
        // Recent Calls and Recent Errors hold finished calls only; the others wait for the end.
        return list == kRecentCallList || list == kErrorList || HasEnded(*selected);
    case kCmdRecordCall:
        return !context.replaying && list != 0 && selected != nullptr &&
               CanStartRecording(*selected);
    case kCmdUnlockCall:
        // Active calls stay locked in the panels only while the analyzer is running.
        if (list == kActiveCallList && !context.analyzerRunning)
            return false;
        return list != 0 && selected != nullptr;
    case kCmdWatches:
    case kCmdCallFilters:
        // The editors of the watch and call filter lists open whatever is shown.
        return true;
    default:
        return false;
    }
}
