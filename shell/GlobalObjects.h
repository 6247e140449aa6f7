#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CDataConnectionList;

// The ordered set of connection lists the main view shows. It owns neither the lists nor their
// connections: the connections are shared, so a connection that a timer or the view still
// holds outlives the reset and goes away with its last reference.
class CConnectionListManager {
public:
    void AddList(CDataConnectionList* list);
    // Empties every managed list in order.
    void Reset();
    // Reset, then forget every list.
    void Clear();
    size_t GetListCount() const;

private:
    mutable std::mutex m_lock;
    std::vector<CDataConnectionList*> m_lists; // guarded by m_lock
};

extern CConnectionListManager g_ConnectionListManager;

// Builds the process-wide objects in their fixed order, before start-up runs, so that they are
// destroyed in the reverse order at process end. Safe to call more than once.
void BuildGlobalObjects();

// Start-up's part: hands the main view's lists to g_ConnectionListManager in their order
// (active, inactive, watch, error, registration). Adds nothing when the lists are already in.
void RegisterViewConnectionLists();

// Start-up's trap step: starts the SNMP trap thread on the process-wide trap queue and sender.
// False, logged and shown, when the thread does not signal its start in time; start-up then
// fails.
bool StartSNMPTrapThread();
// Shut-down's: lets the traps that still wait leave, then stops the trap queue and the thread.
void StopSNMPTrapThread();
