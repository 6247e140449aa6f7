#include "tests/peerxml/database/TestDatabase.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <mysql.h>

namespace testdb {

namespace {

std::filesystem::path ServerFolder() {
    // The fixture's folder; VANTORA_DB_DIR points the tests at another server.
    const char* dir = std::getenv("VANTORA_DB_DIR");
    return dir != nullptr ? std::filesystem::path(dir)
                          : std::filesystem::path(VANTORA_DB_SERVER_DIR);
}

MYSQL* Open() {
    const CDatabaseAccount account = Account();
    MYSQL* connection = mysql_init(nullptr);
    mysql_options(connection, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (mysql_real_connect(connection, "localhost", account.user.c_str(), account.password.c_str(),
                           "peer", 0, account.server.c_str(), 0) == nullptr) {
        const std::string error = mysql_error(connection);
        mysql_close(connection);
        throw std::runtime_error("test database: " + error);
    }
    return connection;
}

} // namespace

std::string Unavailable() {
    const std::filesystem::path folder = ServerFolder();
    if (folder.empty())
        return "no server folder";
    if (std::filesystem::exists(folder / "missing"))
        return "the MariaDB server is not installed (Debian package mariadb-server)";
    if (!std::filesystem::exists(folder / "account"))
        return "the MariaDB server of the fixture did not start (see " +
               (folder / "err.log").string() + ")";
    return {};
}

CDatabaseAccount Account() {
    CDatabaseAccount account;
    std::ifstream in(ServerFolder() / "account");
    std::string line;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "socket")
            account.server = value;
        else if (key == "user")
            account.user = value;
        else if (key == "password")
            account.password = value;
    }
    return account;
}

std::vector<Row> Query(const std::string& sql) {
    MYSQL* connection = Open();
    std::vector<Row> rows;
    if (mysql_real_query(connection, sql.data(), sql.size()) != 0) {
        const std::string error = mysql_error(connection);
        mysql_close(connection);
        throw std::runtime_error("test query: " + error + ": " + sql);
    }
    if (MYSQL_RES* result = mysql_store_result(connection)) {
        const unsigned columns = mysql_num_fields(result);
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            const unsigned long* lengths = mysql_fetch_lengths(result);
            Row values;
            for (unsigned i = 0; i < columns; ++i) {
                if (row[i] == nullptr)
                    values.emplace_back(std::nullopt);
                else
                    values.emplace_back(std::string(row[i], lengths[i]));
            }
            rows.push_back(std::move(values));
        }
        mysql_free_result(result);
    }
    mysql_close(connection);
    return rows;
}

void ClearTables() {
    Query("DELETE FROM call_summary");
    Query("DELETE FROM media_summary");
}

int64_t Count(const char* table) {
    const auto rows = Query(std::string("SELECT COUNT(*) FROM ") + table);
    return std::stoll(rows.at(0).at(0).value());
}

} // namespace testdb
