#pragma once

#include <chrono>

class CSNMPTrapSender;
class CTrapQueue;
class Thread;
struct ThreadControl;

// The SNMP trap thread's procedure: takes the alert and alarm copies off `queue` one by one,
// sends each through `sender` (unless trap generation has stopped) and deletes it, until the
// control record's stop event is set; then sends what still waits, within a few seconds, and
// ends. Returns 0, or 1 when started without a control record.
int SNMPThread(ThreadControl* control, CTrapQueue& queue, CSNMPTrapSender& sender);

// Starts the SNMP trap thread ("SNMPThread", normal priority) and waits up to 10 seconds for its
// start event; false when it does not come.
bool StartSNMPThread(Thread& thread, CTrapQueue& queue, CSNMPTrapSender& sender);

// At program close: waits while traps are waiting, up to `attempts` pauses, logging each
// ("StopAnalyzer: Draining SNMP Queue (%d Entries Left)"). Returns the number left.
size_t DrainTrapQueue(const CTrapQueue& queue, int attempts = 10,
                      std::chrono::milliseconds pause = std::chrono::milliseconds(500));
