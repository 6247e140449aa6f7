#pragma once

class CCallSummary;
class CMySQLDatabase;

// Stores a call summary record in the second schema ("peer_calls"): its call_summary row and a
// channel_summary row for each stream that carried packets, all in one transaction. False at once
// without a database object or with "Database Enabled" off, and when a statement fails (nothing
// of the call is then left). The caller holds the database's lock.
bool WriteCallSummaryToMySQL(const CCallSummary& summary, CMySQLDatabase* database);
