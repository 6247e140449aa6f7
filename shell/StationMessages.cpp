#include "shell/StationMessages.h"

#include "calls/DataConnection.h"
#include "calls/VoIPCall.h"
#include "capture/WatchLists.h"
#include "core/Log.h"
#include "core/ViewMessages.h"
#include "media/AlertAlarm.h"
#include "media/TrapQueue.h"
#include "peer/EventPackages.h"
#include "peer/PeerNotifyThread.h"
#include "platform/MessageBus.h"
#include "reports/ReportKinds.h"
#include "reports/ReportManager.h"

bool CheckWatches(CDataConnection& connection) {
    std::string field;
    std::string value;
    bool hasEntry = false;
    {
        std::lock_guard<std::mutex> lock(WatchListsMutex());
        if (g_Watches.empty() || connection.IsWatched())
            return false;
        if (connection.MatchWatches(g_Watches, field, value, hasEntry) == 0)
            return false;
    }
    connection.SetWatched();
    LogDebug("VantoraView: Call %08x watched, triggered by a '%s' field with a value of '%s'.",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(&connection)), field.c_str(),
             value.c_str());
    return true;
}

bool TakeNewAlertAlarm(const ViewMessage& message, bool viewLists) {
    if (message.id != UM_ADD_ALERT && message.id != UM_ADD_ALARM)
        return false;
    const std::shared_ptr<CAlertAlarm> record = message.Object<CAlertAlarm>();
    if (!record)
        return false;
    // Subscribed peers hear of it from the local peer, on the window's thread.
    if (ArePeerEventsWanted()) {
        auto publication = std::make_shared<PeerPublication>();
        publication->package = kAlertAlarmPackage;
        publication->selector = record->IsAlarm() ? 1 : 0;
        publication->event = std::make_shared<CAlertAlarm>(*record);
        MessageBus::PostFrameMessage(PM_PEER_PUBLICATION, std::move(publication));
    }
    // Every alert and alarm leaves its row in its report, whichever window there is.
    if (message.id == UM_ADD_ALERT && g_LocalReports.IsReportEnabled(ReportKind::AlertSummary))
        g_LocalReports.WriteAlertReportRow(*record);
    else if (message.id == UM_ADD_ALARM && g_LocalReports.IsReportEnabled(ReportKind::AlarmSummary))
        g_LocalReports.WriteAlarmReportRow(*record);
    if (viewLists)
        return false;
    return QueueAlertAlarmTrap(*record);
}

int HandleStationMessage(CVantoraDoc* /*document*/, const ViewMessage& message) {
    switch (message.id) {
    case UM_ADD_CALL:
    case UM_UPDATE_CALL:
    case UM_ADD_REGISTRATION:
    case UM_UPDATE_REGISTRATION: {
        const std::shared_ptr<CVoIPCall> call = message.Object<CVoIPCall>();
        if (!call)
            return 0;
        CheckWatches(*call);
        return 1;
    }
    case UM_CALL_SUCCESS:
        LogOverride("VantoraView: @ UM_CALL_SUCCESS");
        return 1;
    case UM_CALL_ERROR:
        LogOverride("VantoraView: @ UM_CALL_ERROR");
        return 1;
    default:
        // Alerts, alarms, endpoints and rogue streams are not listed here; the objects go with
        // their last reference.
        return 1;
    }
}
