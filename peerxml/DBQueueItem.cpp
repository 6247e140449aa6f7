#include "peerxml/DBQueueItem.h"

#include "core/Log.h"
#include "peerxml/CallSummaryElements.h"

CQueue<CDBQueueItem> g_DatabaseQueue;
std::atomic<int64_t> g_DatabaseCallsWritten{0};
std::atomic<int64_t> g_DatabaseCallsLost{0};

CDBQueueItem::CDBQueueItem(CMySQLDatabase* database, std::string document, int64_t parentId)
    : m_database(database), m_document(std::move(document)), m_parentId(parentId) {}

CDBQueueItem::CDBQueueItem(CMySQLDatabase* database, std::unique_ptr<CCallSummaryElement> call)
    : m_database(database), m_call(std::move(call)) {}

CDBQueueItem::~CDBQueueItem() = default;

bool QueueDatabaseItem(std::unique_ptr<CDBQueueItem> item) {
    if (!item)
        return false;
    if (g_DatabaseQueue.GetCount() >= kMaxDatabaseItems) {
        g_DatabaseCallsLost.fetch_add(1);
        LogError("The database queue is full (%zu items): a call summary was not stored",
                 kMaxDatabaseItems);
        return false;
    }
    if (!g_DatabaseQueue.Put(std::move(item))) {
        g_DatabaseCallsLost.fetch_add(1);
        LogError("The database queue takes no items: a call summary was not stored");
        return false;
    }
    return true;
}
