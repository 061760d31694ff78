#pragma once
// The instance's prepared statements, one per SQL text for the life of the
// instance: a query or rule check that runs once per row of a big
// dictionary must not pay for parsing and planning its text each time.

#include <sqlite3.h>

#include <string>
#include <unordered_map>

namespace lumdb {

class StatementCache;

// One use of a statement: reset and unbound when it goes out of scope, and
// finalized then too if the cache does not keep it.
class StatementLease {
public:
    StatementLease() = default;
    StatementLease(StatementLease&& other) noexcept;
    StatementLease& operator=(StatementLease&& other) noexcept;
    ~StatementLease();

    sqlite3_stmt* get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

private:
    friend class StatementCache;
    StatementLease(bool* busy, sqlite3_stmt* stmt) : m_busy(busy), m_stmt(stmt) {}
    void GiveBack();

    bool* m_busy = nullptr; // the cache's flag; null for a statement of this use only
    sqlite3_stmt* m_stmt = nullptr;
};

class StatementCache {
public:
    explicit StatementCache(sqlite3* db) : m_db(db) {}
    // Finalizes every statement; the database must still be open.
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    sqlite3* Db() const { return m_db; }

    // The statement kept for sql, or an empty lease when there is none yet
    // or it is in use (a nested use of the same text gets its own).
    StatementLease Find(const std::string& sql);
    // Takes over stmt, which the caller prepared from sql and checked, and
    // keeps it for the next use unless one is kept already.
    StatementLease Keep(const std::string& sql, sqlite3_stmt* stmt);

private:
    struct Entry {
        sqlite3_stmt* stmt = nullptr;
        bool busy = false;
    };
    sqlite3* m_db;
    std::unordered_map<std::string, Entry> m_entries; // nodes stay put, so a lease may point into one
};

} // namespace lumdb
