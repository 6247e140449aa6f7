#pragma once

#include "core/Queue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CCallSummaryElement;
class CMySQLDatabase;

// One piece of work for the database thread: a peer document whose call summaries are to be
// stored, or a finished call of this probe, already in the form of its rows.
class CDBQueueItem {
public:
    CDBQueueItem(CMySQLDatabase* database, std::string document, int64_t parentId = 0);
    CDBQueueItem(CMySQLDatabase* database, std::unique_ptr<CCallSummaryElement> call);
    ~CDBQueueItem();

    CMySQLDatabase* GetDatabase() const { return m_database; }
    const std::string& GetText() const { return m_document; }
    int64_t GetParentId() const { return m_parentId; }
    CCallSummaryElement* GetCall() const { return m_call.get(); }

    // How many of the document's call summaries are stored already: an item that waits for
    // the server to come back does not store them twice.
    int GetCallsDone() const { return m_callsDone; }
    void SetCallsDone(int count) { m_callsDone = count; }

private:
    CMySQLDatabase* m_database;
    std::string m_document;
    int64_t m_parentId = 0;
    std::unique_ptr<CCallSummaryElement> m_call;
    int m_callsDone = 0;
};

// The database thread's queue. It holds at most kMaxDatabaseItems items: while the server is
// away, finished calls wait here, and beyond that they are counted as lost.
extern CQueue<CDBQueueItem> g_DatabaseQueue;
inline constexpr size_t kMaxDatabaseItems = 10000;

// Calls stored, and calls that could not be (queue full, refused by the server, the server away
// at the stop); the statistics reset zeroes both.
extern std::atomic<int64_t> g_DatabaseCallsWritten;
extern std::atomic<int64_t> g_DatabaseCallsLost;

// Puts the item at the tail. False, with the item counted as lost, when the queue is full or
// does not take items (no database thread).
bool QueueDatabaseItem(std::unique_ptr<CDBQueueItem> item);
