#include "peerxml/DBThread.h"

#include "core/Log.h"
#include "peerxml/CallSummaryElements.h"
#include "peerxml/DBQueueItem.h"
#include "peerxml/PeerFabric.h"
#include "peerxml/PeerXmlElements.h"
#include "peerxml/database/MySQLDatabase.h"
#include "platform/Thread.h"

#include <atomic>
#include <vector>

namespace {

using namespace std::chrono_literals;

// How often the waiting thread looks at its stop event.
constexpr std::chrono::milliseconds kPollInterval = 200ms;

std::atomic<int64_t> g_retryDelayMs{5000};

enum class Stored { Done, Dropped, ServerAway };

// One call with all its rows, or none of them.
Stored StoreCall(CMySQLDatabase& database, CCallSummaryElement& call, int64_t parentId) {
    if (!database.IsConnected())
        return Stored::ServerAway;
    if (database.Begin() && call.WriteToMySQL(database, parentId) && database.Commit()) {
        g_DatabaseCallsWritten.fetch_add(1);
        return Stored::Done;
    }
    database.Rollback();
    if (!database.IsConnected())
        return Stored::ServerAway;
    g_DatabaseCallsLost.fetch_add(1);
    LogError("DBThread: the server refused the rows of call '%s'; the call is not stored",
             call.callid.c_str());
    return Stored::Dropped;
}

// The call summaries of a document that are stored: those directly under the root of calls
// that ended (terminator set) and lasted.
std::vector<CCallSummaryElement*> StoredCalls(const CPeerFabric& reader) {
    std::vector<CCallSummaryElement*> calls;
    if (reader.GetRoot() == nullptr)
        return calls;
    CFabricElement::Position position;
    for (CFabricElement* child = reader.GetRoot()->GetFirstChild(position); child != nullptr;
         child = reader.GetRoot()->GetNextChild(position)) {
        auto* call = dynamic_cast<CCallSummaryElement*>(child);
        if (call != nullptr && call->terminator != -1 && call->duration > 0)
            calls.push_back(call);
    }
    return calls;
}

Stored StoreItem(CDBQueueItem& item) {
    CMySQLDatabase* database = item.GetDatabase();
    if (database == nullptr)
        return Stored::Dropped;
    if (CCallSummaryElement* call = item.GetCall()) {
        auto lock = database->Lock();
        return StoreCall(*database, *call, item.GetParentId());
    }
    CPeerFabric reader;
    if (!reader.ParseDocument(item.GetText()))
        return Stored::Dropped;
    const std::vector<CCallSummaryElement*> calls = StoredCalls(reader);
    auto lock = database->Lock();
    for (size_t i = static_cast<size_t>(item.GetCallsDone()); i < calls.size(); ++i) {
        if (StoreCall(*database, *calls[i], item.GetParentId()) == Stored::ServerAway)
            return Stored::ServerAway;
        item.SetCallsDone(static_cast<int>(i) + 1);
    }
    return Stored::Done;
}

bool Reconnect(CMySQLDatabase& database) {
    auto lock = database.Lock();
    return database.IsConnected() || database.Reconnect();
}

void CountLost(const char* why) {
    size_t lost = 0;
    for (auto& item : g_DatabaseQueue.TakeAll()) {
        (void)item;
        ++lost;
    }
    if (lost == 0)
        return;
    g_DatabaseCallsLost.fetch_add(static_cast<int64_t>(lost));
    LogError("DBThread: %zu queued items were not stored (%s)", lost, why);
}

} // namespace

void SetDatabaseRetryDelay(std::chrono::milliseconds delay) {
    g_retryDelayMs.store(delay.count());
}

int DBThread(ThreadControl& control) {
    LogInfo("DBThread: Starting.");
    control.start.Set();
    std::unique_ptr<CDBQueueItem> waiting;
    bool serverAway = false;
    std::chrono::steady_clock::time_point drainEnd{};
    for (;;) {
        const bool stopping = control.stop.IsSet();
        if (stopping && drainEnd == std::chrono::steady_clock::time_point{})
            drainEnd = std::chrono::steady_clock::now() + kDatabaseDrainTime;
        if (stopping && (g_DatabaseQueue.IsEmpty() && !waiting))
            break;
        if (stopping && (serverAway || std::chrono::steady_clock::now() >= drainEnd))
            break;
        if (serverAway) {
            // The item that met the closed connection waits, and every call behind it.
            control.stop.Wait(std::chrono::milliseconds(g_retryDelayMs.load()));
            if (control.stop.IsSet() || !Reconnect(*waiting->GetDatabase()))
                continue;
            LogInfo("DBThread: the database server is back; %zu items wait",
                    g_DatabaseQueue.GetCount() + 1);
            serverAway = false;
        }
        std::unique_ptr<CDBQueueItem> item =
            waiting ? std::move(waiting) : g_DatabaseQueue.Get(kPollInterval);
        if (!item)
            continue;
        if (StoreItem(*item) == Stored::ServerAway) {
            if (!serverAway)
                LogError("DBThread: the database server cannot be reached; calls are kept "
                         "queued until it is back");
            serverAway = true;
            waiting = std::move(item);
        }
    }
    if (waiting) {
        g_DatabaseCallsLost.fetch_add(1);
        waiting.reset();
    }
    CountLost(serverAway ? "the database server could not be reached" : "the stop came first");
    LogInfo("DBThread: %lld calls stored, %lld calls not stored",
            static_cast<long long>(g_DatabaseCallsWritten.load()),
            static_cast<long long>(g_DatabaseCallsLost.load()));
    return 0;
}

bool StartDatabaseThread(Thread& thread) {
    g_DatabaseQueue.Start();
    return thread.Start("DBThread", ThreadPriority::Normal, DBThread);
}

bool StopDatabaseThread(Thread& thread, std::chrono::milliseconds timeout) {
    const bool ended = thread.Stop(timeout);
    g_DatabaseQueue.Stop();
    return ended;
}
