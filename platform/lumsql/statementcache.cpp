/*
 * Lends prepared statements out as leases and takes them back. An empty lease from Find tells the
 * caller to prepare the text itself and pass the statement to Keep; when the lease ends, GiveBack
 * resets a kept statement for its next use and finalizes one that is not kept.
 */
#include "lumsql/statementcache.h"

#include <utility>

namespace lumdb {

StatementLease::StatementLease(StatementLease&& other) noexcept
    : m_busy(std::exchange(other.m_busy, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

StatementLease& StatementLease::operator=(StatementLease&& other) noexcept
{
    if (this != &other) {
        // The statement held so far goes back first, or its busy flag would stay set for good.
        GiveBack();
        m_busy = std::exchange(other.m_busy, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

StatementLease::~StatementLease() { GiveBack(); }

void StatementLease::GiveBack()
{
    if (!m_stmt)
        return;
    if (m_busy) {
        // The next use starts from the first row with no value bound.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        *m_busy = false;
    } else {
        sqlite3_finalize(m_stmt);
    }
    m_busy = nullptr;
    m_stmt = nullptr;
}

StatementCache::~StatementCache()
{
    for (auto& [sql, entry] : m_entries)
        sqlite3_finalize(entry.stmt);
}

StatementLease StatementCache::Find(const std::string& sql)
{
    const auto found = m_entries.find(sql);
    if (found == m_entries.end() || found->second.busy)
        return {};
    found->second.busy = true;
    // The lease points into the entry, so it must end before the cache does.
    return StatementLease(&found->second.busy, found->second.stmt);
}

StatementLease StatementCache::Keep(const std::string& sql, sqlite3_stmt* stmt)
{
    const auto [at, added] = m_entries.try_emplace(sql);
    // A nested use of the same text ends here: the entry is taken, so this lease gets no flag and
    // finalizes its own statement.
    if (!added)
        return StatementLease(nullptr, stmt);
    at->second.stmt = stmt;
    at->second.busy = true;
    return StatementLease(&at->second.busy, stmt);
}

} // namespace lumdb
