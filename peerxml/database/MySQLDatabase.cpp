#include "peerxml/database/MySQLDatabase.h"

#include "core/Log.h"

#include <cstring>
#include <memory>
#include <variant>
#include <vector>

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

CMySQLDatabase g_Database;

namespace {

constexpr const char* kDefaultName = "peer";
constexpr unsigned kConnectTimeoutSeconds = 5;
constexpr unsigned kReadWriteTimeoutSeconds = 30;

// Client errors that mean the connection is gone, as opposed to a statement the server refused.
bool IsConnectionLost(unsigned error) {
    switch (error) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_SERVER_LOST_EXTENDED:
    case CR_COMMANDS_OUT_OF_SYNC:
    case 4031:                 // the server closed an idle connection
    case ER_CONNECTION_KILLED: // a KILL reached the connection before the statement did
    case ER_SERVER_SHUTDOWN:
        return true;
    default:
        return false;
    }
}

const char* ErrorSuffix(unsigned error) {
    switch (error) {
    case CR_UNKNOWN_ERROR:
        return " (unknown error)";
    case CR_SERVER_GONE_ERROR:
        return " (server gone)";
    case CR_SERVER_LOST:
        return " (server connection dropped)";
    case CR_COMMANDS_OUT_OF_SYNC:
        return " (commands out of sync)";
    default:
        return "";
    }
}

struct StatementCloser {
    void operator()(MYSQL_STMT* statement) const { mysql_stmt_close(statement); }
};

// The bind records of a statement's values; they point into the statement, which outlives them.
std::vector<MYSQL_BIND> BindValues(const std::vector<CSqlValue>& values,
                                   std::vector<unsigned long>& lengths) {
    std::vector<MYSQL_BIND> binds(values.size());
    lengths.assign(values.size(), 0);
    for (size_t i = 0; i < values.size(); ++i) {
        MYSQL_BIND& bind = binds[i];
        std::memset(&bind, 0, sizeof bind);
        const CSqlValue& value = values[i];
        if (const auto* whole = std::get_if<int64_t>(&value)) {
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = const_cast<int64_t*>(whole);
        } else if (const auto* real = std::get_if<double>(&value)) {
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = const_cast<double*>(real);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            bind.buffer_type = MYSQL_TYPE_STRING;
            bind.buffer = const_cast<char*>(text->data());
            bind.buffer_length = static_cast<unsigned long>(text->size());
            lengths[i] = static_cast<unsigned long>(text->size());
            bind.length = &lengths[i];
        } else {
            bind.buffer_type = MYSQL_TYPE_NULL;
        }
    }
    return binds;
}

} // namespace

CMySQLDatabase::CMySQLDatabase(const char* name) {
    SetDefaults();
    if (name != nullptr && *name != '\0')
        m_name = name;
}

CMySQLDatabase::~CMySQLDatabase() {
    Close();
}

void CMySQLDatabase::SetDefaults() {
    m_name = kDefaultName;
    m_connection = nullptr;
}

void CMySQLDatabase::SetAccount(CDatabaseAccount account) {
    m_account = std::move(account);
}

bool CMySQLDatabase::Connect(const char* name) {
    if (name != nullptr && *name != '\0')
        m_name = name;
    Close();
    if (!m_account.IsConfigured()) {
        LogError("The database is not configured: \"Database Server\" and \"Database User\" must "
                 "be set in the options");
        return false;
    }
    m_connection = mysql_init(nullptr);
    if (m_connection == nullptr) {
        LogError("The MySQL database subsystem is not functioning.");
        return false;
    }
    // The character set is said, not left to the client library's build: texts go in as UTF-8.
    mysql_options(m_connection, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(m_connection, MYSQL_OPT_CONNECT_TIMEOUT, &kConnectTimeoutSeconds);
    mysql_options(m_connection, MYSQL_OPT_READ_TIMEOUT, &kReadWriteTimeoutSeconds);
    mysql_options(m_connection, MYSQL_OPT_WRITE_TIMEOUT, &kReadWriteTimeoutSeconds);
    const bool local = m_account.server.front() == '/';
    const char* host = local ? "localhost" : m_account.server.c_str();
    const char* socket = local ? m_account.server.c_str() : nullptr;
    if (mysql_real_connect(m_connection, host, m_account.user.c_str(), m_account.password.c_str(),
                           nullptr, static_cast<unsigned>(m_account.port), socket, 0) == nullptr) {
        LogError("Can't connect to the mysql server on port %d !\n", m_account.port);
        LogError("MySQL server %s: %s", m_account.server.c_str(), mysql_error(m_connection));
        Close();
        return false;
    }
    if (mysql_select_db(m_connection, m_name.c_str()) != 0) {
        LogError("Can't select the %s database!\n", m_name.c_str());
        Close();
        return false;
    }
    LogDebug("Connected to MySQL database '%s'", m_name.c_str());
    return true;
}

bool CMySQLDatabase::Reconnect() {
    LogWarning("Reconnecting to the MySQL database '%s'", m_name.c_str());
    return Connect();
}

bool CMySQLDatabase::Close() {
    if (m_connection == nullptr)
        return false;
    mysql_close(m_connection);
    m_connection = nullptr;
    return true;
}

CMySQLDatabase::Outcome CMySQLDatabase::Failed(unsigned error, const std::string& statement) {
    LogError("MySQL error (%u):\n%s%s", error, statement.c_str(), ErrorSuffix(error));
    if (!IsConnectionLost(error))
        return Outcome::Refused;
    Close();
    return Outcome::Lost;
}

CMySQLDatabase::Outcome CMySQLDatabase::Execute(const CSqlStatement& statement, int64_t* insertId) {
    if (insertId != nullptr)
        *insertId = 0;
    if (m_connection == nullptr)
        return Outcome::Lost;
    std::unique_ptr<MYSQL_STMT, StatementCloser> prepared(mysql_stmt_init(m_connection));
    if (!prepared)
        return Failed(mysql_errno(m_connection), statement.GetText());
    const std::string& text = statement.GetText();
    if (mysql_stmt_prepare(prepared.get(), text.data(), static_cast<unsigned long>(text.size())) !=
        0)
        return Failed(mysql_stmt_errno(prepared.get()), text);
    std::vector<unsigned long> lengths;
    std::vector<MYSQL_BIND> binds = BindValues(statement.GetValues(), lengths);
    if (mysql_stmt_param_count(prepared.get()) != binds.size()) {
        LogError("MySQL error (%u):\n%s (%zu values for %lu placeholders)", 0u, text.c_str(),
                 binds.size(), mysql_stmt_param_count(prepared.get()));
        return Outcome::Refused;
    }
    if (!binds.empty() && mysql_stmt_bind_param(prepared.get(), binds.data()) != 0)
        return Failed(mysql_stmt_errno(prepared.get()), text);
    if (mysql_stmt_execute(prepared.get()) != 0)
        return Failed(mysql_stmt_errno(prepared.get()), text);
    if (insertId != nullptr)
        *insertId = static_cast<int64_t>(mysql_stmt_insert_id(prepared.get()));
    return Outcome::Done;
}

bool CMySQLDatabase::Begin() {
    if (m_connection == nullptr)
        return false;
    if (mysql_autocommit(m_connection, 0) != 0) {
        Failed(mysql_errno(m_connection), "begin");
        return false;
    }
    return true;
}

bool CMySQLDatabase::Commit() {
    if (m_connection == nullptr)
        return false;
    const bool committed = mysql_commit(m_connection) == 0;
    if (!committed)
        Failed(mysql_errno(m_connection), "commit");
    if (m_connection != nullptr)
        mysql_autocommit(m_connection, 1);
    return committed;
}

void CMySQLDatabase::Rollback() {
    if (m_connection == nullptr)
        return;
    mysql_rollback(m_connection);
    mysql_autocommit(m_connection, 1);
}
