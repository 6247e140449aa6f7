#pragma once

#include "core/Queue.h"
#include "media/AlertAlarm.h"

// The copies of new alerts and alarms that wait for the SNMP trap thread.
class CTrapQueue : public CQueue<CAlertAlarm> {
public:
    using CQueue::CQueue;
};

// The process-wide trap queue ("SNMP Queue").
extern CTrapQueue g_TrapQueue;

// The main view's side: puts a copy of a new alert or alarm on the queue when the options ask
// for traps of its kind ("SNMP Send Alert Traps", "SNMP Send Alarm Traps"), and never while a
// recording is replayed or imported. True when a copy was queued.
bool QueueAlertAlarmTrap(const CAlertAlarm& record, CTrapQueue& queue = g_TrapQueue);
