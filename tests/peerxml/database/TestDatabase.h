#pragma once

#include "peerxml/database/MySQLDatabase.h"

#include <optional>
#include <string>
#include <vector>

// The private MariaDB server that the database tests' fixture starts (mariadb-server script):
// its account, and a few statements to clear and read back the tables.
namespace testdb {

// Empty when the server runs; otherwise why the tests cannot run (they skip with it).
std::string Unavailable();
CDatabaseAccount Account();

using Row = std::vector<std::optional<std::string>>;
// Runs a query of the test's own (constant text) and returns its rows.
std::vector<Row> Query(const std::string& sql);
// Removes every row of the call tables.
void ClearTables();
int64_t Count(const char* table);

} // namespace testdb
