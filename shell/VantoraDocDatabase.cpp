// The document's database thread: started with the document, stopped by the close sequence.
#include "shell/VantoraDoc.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "peerxml/DBThread.h"
#include "platform/Thread.h"

void CVantoraDoc::OnNewDocument() {
    if (!Configuration.GetDatabaseEnabled() || m_databaseThread)
        return;
    auto thread = std::make_unique<Thread>();
    if (!StartDatabaseThread(*thread)) {
        LogError("VantoraDoc: the Database thread could not be started; calls are not stored.");
        return;
    }
    m_databaseThread = std::move(thread);
}

bool CVantoraDoc::IsDatabaseThreadRunning() const {
    return m_databaseThread && m_databaseThread->IsRunning();
}

void CVantoraDoc::StopDatabaseThread() {
    if (!m_databaseThread)
        return;
    LogInfo("StopAnalyzer: Stopping DB Thread...");
    if (!::StopDatabaseThread(*m_databaseThread, kDatabaseStopTimeout))
        LogError("VantoraDoc: Timeout waiting for Database thread shutdown.");
    m_databaseThread.reset();
}
