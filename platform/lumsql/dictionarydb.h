#pragma once
// The few pieces every part of the instance uses to talk to its dictionary:
// refusals as the session's exception, and its statements, prepared once
// and kept by the instance.

#include <sqlite3.h>

#include <string>

#include "lumsql/dictionaryfailure.h"
#include "lumsql/statementcache.h"
#include "toolkit/exceptions.h"

namespace lumdb {

[[noreturn]] inline void Fail(const std::string& description) { throw COleDispatchException(CString(description)); }

[[noreturn]] inline void DictionaryFailed(sqlite3* db, const std::string& doing, bool preparing = false)
{
    if (const std::string held = HeldByAnotherProgram(db); !held.empty())
        Fail("The instance's dictionary could not " + doing + ": " + held + " Nothing was changed.");
    if (const std::string damaged = DamagedDictionary(db, preparing); !damaged.empty())
        Fail("The instance's dictionary could not " + doing + ": " + sqlite3_errmsg(db) + ". " + damaged +
             " Nothing was changed.");
    Fail("The instance's dictionary could not " + doing + ": " + sqlite3_errmsg(db) +
         ". Check that the instance folder is writable and that no other program holds the dictionary. Nothing was "
         "changed.");
}

inline void Exec(sqlite3* db, const char* sql, const std::string& doing)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        DictionaryFailed(db, doing);
}

// A statement of the dictionary, prepared on its first use and taken from
// the instance's cache after that; given back when it goes out of scope.
class Prepared {
public:
    Prepared(StatementCache& cache, const std::string& sql) : m_db(cache.Db()), m_lease(cache.Find(sql))
    {
        if (m_lease)
            return;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            DictionaryFailed(m_db, "prepare \"" + sql + "\"", true);
        }
        m_lease = cache.Keep(sql, stmt);
        m_stmt = stmt;
    }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    Prepared& Bind(int index, long long value)
    {
        sqlite3_bind_int64(m_stmt, index, value);
        return *this;
    }
    Prepared& Bind(int index, const std::string& value)
    {
        sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while there is a row.
    bool Step()
    {
        const int result = sqlite3_step(m_stmt);
        if (result == SQLITE_ROW)
            return true;
        if (result != SQLITE_DONE)
            DictionaryFailed(m_db, std::string("run \"") + sqlite3_sql(m_stmt) + "\"");
        return false;
    }
    void Run()
    {
        while (Step()) {
        }
    }
    sqlite3_stmt* Statement() const { return m_stmt; }
    long long Number(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::string Text(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
    }

private:
    sqlite3* m_db;
    StatementLease m_lease;
    sqlite3_stmt* m_stmt = m_lease.get();
};

// Several statements that read the dictionary as one: the file is locked
// and checked once for all of them rather than once each (the larger part
// of a small query's cost), and they see the same state. Inside a
// transaction already, it leaves that one alone. End() finishes it; left
// without End() (a refusal on the way), it is rolled back.
class ReadTransaction {
public:
    explicit ReadTransaction(StatementCache& statements)
        : m_statements(statements), m_began(sqlite3_get_autocommit(statements.Db()) != 0)
    {
        if (m_began)
            Prepared(statements, "BEGIN").Run();
    }
    ~ReadTransaction()
    {
        if (m_began)
            sqlite3_exec(m_statements.Db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

    void End()
    {
        if (m_began)
            Prepared(m_statements, "COMMIT").Run();
        m_began = false;
    }

private:
    StatementCache& m_statements;
    bool m_began;
};
} // namespace lumdb
