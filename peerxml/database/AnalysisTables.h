#pragma once

class CMySQLDatabase;

// Empties the analysis tables of the connection's database (call_summary, call_details,
// error_summary, media_summary, media_details, rtcp_summary, rtcp_report, rtcp_xr_summary,
// rtcp_xr_details) in one transaction: every table or none. A table the database does not
// hold has nothing to clear. False, with each failing statement logged and nothing deleted,
// when a statement fails or the connection is not open. The caller holds the database's lock.
bool ClearAnalysisTables(CMySQLDatabase& database);
