#include "media/TrapQueue.h"

#include "core/Configuration.h"
#include "core/Statistics.h"

#include <memory>

CTrapQueue g_TrapQueue("SNMP Queue");

bool QueueAlertAlarmTrap(const CAlertAlarm& record, CTrapQueue& queue) {
    bool wanted = false;
    if (record.IsAlarm())
        wanted = Configuration.GetSNMPSendAlarmTraps();
    else if (record.IsAlert())
        wanted = Configuration.GetSNMPSendAlertTraps();
    if (!wanted || g_ReplayMode.load(std::memory_order_relaxed))
        return false;
    return queue.Put(std::make_unique<CAlertAlarm>(record));
}
