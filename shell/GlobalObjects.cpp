#include "shell/GlobalObjects.h"

#include "calls/AddressList.h"
#include "calls/DataConnectionList.h"
#include "calls/ErrorCategory.h"
#include "calls/H323CallList.h"
#include "calls/SipCallList.h"
#include "capture/APOList.h"
#include "capture/LayerReports.h"
#include "capture/PacketParameters.h"
#include "capture/QueueManager.h"
#include "capture/RowSpool.h"
#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Queue.h"
#include "media/AudioQOS.h"
#include "media/SNMPThread.h"
#include "media/SNMPTrapSender.h"
#include "media/TrapQueue.h"
#include "platform/Thread.h"
#include "platform/UserPrompt.h"
#include "reports/ReportManager.h"
#include "shell/Installation.h"

#include <memory>

CConnectionListManager g_ConnectionListManager;

void CConnectionListManager::AddList(CDataConnectionList* list) {
    std::lock_guard lock(m_lock);
    m_lists.push_back(list);
}

void CConnectionListManager::Reset() {
    std::lock_guard lock(m_lock);
    for (CDataConnectionList* list : m_lists)
        list->Clear();
}

void CConnectionListManager::Clear() {
    Reset();
    std::lock_guard lock(m_lock);
    m_lists.clear();
}

size_t CConnectionListManager::GetListCount() const {
    std::lock_guard lock(m_lock);
    return m_lists.size();
}

namespace {

std::unique_ptr<Thread> g_SNMPThread;

} // namespace

void BuildGlobalObjects() {
    // Objects reached through accessors are built on first use; touching them here in the
    // fixed order makes their construction, and so their reverse destruction, deterministic.
    // The flow list comes after the connection lists and before the call maps, as its
    // connections release their flows while they go away.
    static std::once_flag once;
    std::call_once(once, [] {
        // The voice-quality library first: it must outlive every call and stream that holds one
        // of its streams, the lists' leftovers at exit included.
        StartVoiceQuality();
        // The bytes of the rows that calls and connections keep go to a file rather than
        // memory (opened with the first row; memory when it cannot be), written by a thread of
        // its own rather than the IP thread.
        EnableRowSpool(RowSpool::DefaultFolder(), RowSpool::kSegmentBytes,
                       RowSpool::kBehindTailBytes, RowSpool::Writes::Behind);
        // The report managers go last, so the lists' last rows still find them.
        (void)LocalReports();
        (void)PeerReports();
        (void)DataQueue();
        (void)ActiveConnectionList();
        (void)InactiveConnectionList();
        (void)ErrorConnectionList();
        (void)WatchConnectionList();
        (void)RegistrationConnectionList();
        (void)APOList();
        (void)SipCallList();
        (void)H323CallList();
        (void)RTPAddressList();
        (void)RTCPAddressList();
        (void)RTSPAddressList();
        (void)SkinnyAddressList();
        (void)ErrorCategoryList();
        (void)SNMPTrapSender();
        // Every folder's analysis, once the objects it reaches stand; a failure of the H.323
        // decoders is the start-up's to report (InstallAnalysis again gives it).
        (void)InstallAnalysis();
    });
}

void RegisterViewConnectionLists() {
    if (g_ConnectionListManager.GetListCount() != 0)
        return;
    g_ConnectionListManager.AddList(&ActiveConnectionList());
    g_ConnectionListManager.AddList(&InactiveConnectionList());
    g_ConnectionListManager.AddList(&WatchConnectionList());
    g_ConnectionListManager.AddList(&ErrorConnectionList());
    g_ConnectionListManager.AddList(&RegistrationConnectionList());
}

bool StartSNMPTrapThread() {
    if (g_SNMPThread && g_SNMPThread->IsRunning())
        return true;
    g_TrapQueue.Start();
    g_SNMPThread = std::make_unique<Thread>();
    if (StartSNMPThread(*g_SNMPThread, g_TrapQueue, SNMPTrapSender()))
        return true;
    const char* text = "A timeout occured starting the SNMP Trap Generator thread. Vantora cannot "
                       "continue without this thread.";
    LogError("%s", text);
    UserPrompt::MessageBox(text, "SNMP Thread Timeout", PromptButtons::Ok, PromptIcon::Error);
    g_SNMPThread.reset();
    return false;
}

void StopSNMPTrapThread() {
    if (!g_SNMPThread)
        return;
    // The thread sends what waits before it ends; only then does the queue drop the rest.
    if (!g_SNMPThread->Stop())
        LogError("Timeout waiting for  Write thread complete.");
    g_TrapQueue.Stop();
    g_SNMPThread.reset();
}
