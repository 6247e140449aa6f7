#pragma once

#include "peerxml/database/SqlStatement.h"

#include <cstdint>
#include <mutex>
#include <string>

struct st_mysql;

// Where the database server is and the account to use. There is no built-in account: an empty
// user means the database is not configured. A server text that starts with '/' is the path of
// the server's local socket; any other text is a host name reached over TCP at `port`.
struct CDatabaseAccount {
    std::string server = "localhost";
    int port = 3306;
    std::string user;
    std::string password;

    bool IsConfigured() const { return !user.empty() && !server.empty(); }
};

// The process's connection to the MySQL (MariaDB) server, and the one way statements reach it:
// prepared, with their values bound, never spliced into the text.
//
// The connection is shared by the threads that write (the database thread above all), so every
// use holds the object's lock: a writer takes Lock() around a whole transaction, so that an
// insert and the reading of its insert id are never split by another writer's statement.
// A connection the server dropped is not brought back behind the writer's back (that would
// lose an open transaction silently): the writer sees Outcome::Lost and calls Reconnect.
class CMySQLDatabase {
public:
    enum class Outcome { Done, Refused, Lost };

    explicit CMySQLDatabase(const char* name = nullptr);
    virtual ~CMySQLDatabase();
    CMySQLDatabase(const CMySQLDatabase&) = delete;
    CMySQLDatabase& operator=(const CMySQLDatabase&) = delete;

    void SetDefaults();
    void SetAccount(CDatabaseAccount account);
    const std::string& GetName() const { return m_name; }

    // Connects with the account and selects the database (`name` when not empty). False, with
    // the reason logged (never the password), when the account is not configured, the server
    // cannot be reached or the database cannot be selected. Callers hold Lock().
    bool Connect(const char* name = nullptr);
    // Closes and connects again with the same account and database.
    bool Reconnect();
    bool Close();
    bool IsConnected() const { return m_connection != nullptr; }
    st_mysql* GetConnection() const { return m_connection; }

    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(m_lock); }

    // Runs one statement; `insertId` gets the row's new key (0 when it made none). A failure is
    // logged as "MySQL error (%d):\n%s" with the statement's text (placeholders, no values).
    Outcome Execute(const CSqlStatement& statement, int64_t* insertId = nullptr);
    bool Begin();
    bool Commit();
    void Rollback();

private:
    Outcome Failed(unsigned error, const std::string& statement);

    std::mutex m_lock;
    std::string m_name;
    CDatabaseAccount m_account;
    st_mysql* m_connection = nullptr;
};

// The process-wide database object; its name is "peer".
extern CMySQLDatabase g_Database;
