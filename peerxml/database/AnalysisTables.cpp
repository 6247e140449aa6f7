#include "peerxml/database/AnalysisTables.h"

#include "core/Log.h"
#include "peerxml/database/MySQLDatabase.h"

#include <mysql.h>
#include <mysqld_error.h>

namespace {

// Constant statements: nothing from outside goes into them.
constexpr const char* kClearStatements[] = {
    "delete from call_summary;",  "delete from call_details;",    "delete from error_summary;",
    "delete from media_summary;", "delete from media_details;",   "delete from rtcp_summary;",
    "delete from rtcp_report;",   "delete from rtcp_xr_summary;", "delete from rtcp_xr_details;",
};

} // namespace

bool ClearAnalysisTables(CMySQLDatabase& database) {
    MYSQL* connection = database.GetConnection();
    if (connection == nullptr || !database.Begin())
        return false;
    int failures = 0;
    // Each statement runs whatever the earlier ones gave, so that the log names every table
    // that could not be cleared.
    for (const char* statement : kClearStatements) {
        if (mysql_query(connection, statement) == 0)
            continue;
        const unsigned error = mysql_errno(connection);
        if (error == ER_NO_SUCH_TABLE) {
            LogDebug("Database reset: no table for \"%s\"", statement);
            continue;
        }
        LogError("MySQL error (%u):\n%s", error, statement);
        ++failures;
    }
    if (failures != 0) {
        database.Rollback();
        return false;
    }
    return database.Commit();
}
