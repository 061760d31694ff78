/*
 * Carries out the state statements on the dictionary's instance and tablespace tables.
 * ApplyStateStatement picks a case by verb: the instance cases ask ClosedInstanceRefusal whether
 * the instance is closed, while the tablespace cases read the row with RequireTablespace, compare
 * its status in Require and then write with SetStatus. Status and process number are written
 * together, so that a refusal can name the backup run that set the state. A tablespace moves only
 * from ONLINE to OFFLINE or BACKUP, and from either back to ONLINE.
 */
#include "lumsql/staterules.h"

#include "lumsql/dictionarydb.h"

using lumdb::Fail;
using lumdb::Prepared;

namespace {

struct TablespaceStatus {
    std::string status;
    long long process = 0;
};

// Empty for 0, which stands for no process, so the result can be appended without a test.
std::string ByProcess(long long process)
{
    return process > 0 ? " by the backup run of process " + std::to_string(process) : "";
}

std::string TablespaceNames(lumdb::StatementCache& db)
{
    std::string names;
    Prepared query(db, "SELECT name FROM tablespace ORDER BY seq");
    while (query.Step())
        names += (names.empty() ? "" : ", ") + query.Text(0);
    return names.empty() ? "none" : names;
}

TablespaceStatus RequireTablespace(lumdb::StatementCache& db, const std::string& name)
{
    Prepared query(db, "SELECT status, status_pid FROM tablespace WHERE name = ?1");
    if (!query.Bind(1, name).Step())
        Fail("The tablespace '" + name + "' does not exist. Choose one the instance has (" + TablespaceNames(db) +
             "). Nothing was changed.");
    return {query.Text(0), query.Number(1)};
}

void SetStatus(lumdb::StatementCache& db, const std::string& name, const char* status, long long process)
{
    Prepared(db, "UPDATE tablespace SET status = ?2, status_pid = ?3 WHERE name = ?1")
        .Bind(1, name)
        .Bind(2, std::string(status))
        .Bind(3, process)
        .Run();
}

// A tablespace changes state from the one status the statement needs.
void Require(const std::string& name, const TablespaceStatus& now, const char* needed, const std::string& doing)
{
    if (now.status == needed)
        return;
    // Reached only on a mismatch. For BEGIN BACKUP on a tablespace that process 42 took offline,
    // the text is "is offline by the backup run of process 42; bring it online first". Any status
    // other than OFFLINE and BACKUP is worded as online.
    const std::string what = now.status == "OFFLINE" ? "is offline" + ByProcess(now.process) + "; bring it online first"
                             : now.status == "BACKUP"
                                 ? "is in backup" + ByProcess(now.process) + "; end its backup first"
                                 : "is online";
    Fail("The tablespace '" + name + "' cannot " + doing + ": it " + what + ". Nothing was changed.");
}

} // namespace

bool IsStateStatement(const LumStatement& statement)
{
    switch (statement.verb) {
    case LumStatement::Verb::CloseInstance:
    case LumStatement::Verb::OpenInstance:
    case LumStatement::Verb::SetTablespaceOffline:
    case LumStatement::Verb::SetTablespaceOnline:
    case LumStatement::Verb::BeginTablespaceBackup:
    case LumStatement::Verb::EndTablespaceBackup:
        return true;
    default:
        return false;
    }
}

std::string ClosedInstanceRefusal(lumdb::StatementCache& db, const std::string& doing)
{
    Prepared query(db, "SELECT name, state, state_pid FROM instance");
    // No instance row, or a state other than CLOSED, counts as open and gives an empty text.
    if (!query.Step() || query.Text(1) != "CLOSED")
        return {};
    return "The instance " + query.Text(0) + " is closed for a backup" + ByProcess(query.Number(2)) + ", so " +
           doing + ". Wait until the backup has finished (it opens the instance again), or open it with OPEN "
           "INSTANCE. Nothing was changed.";
}

void ApplyStateStatement(lumdb::StatementCache& db, const LumStatement& statement)
{
    const std::string& name = statement.tablespace;
    switch (statement.verb) {
    case LumStatement::Verb::CloseInstance:
        if (const std::string closed = ClosedInstanceRefusal(db, "it cannot be closed again"); !closed.empty())
            Fail(closed);
        Prepared(db, "UPDATE instance SET state = 'CLOSED', state_pid = ?1").Bind(1, statement.process).Run();
        break;
    case LumStatement::Verb::OpenInstance:
        // Only whether the refusal is empty matters here, so the reason that would go into its
        // text is left blank.
        if (ClosedInstanceRefusal(db, "").empty())
            Fail("The instance is open already. Nothing was changed.");
        Prepared(db, "UPDATE instance SET state = 'OPEN', state_pid = 0").Run();
        break;
    case LumStatement::Verb::SetTablespaceOffline:
        // The row is read first, so an unknown name is refused before any status is compared. The
        // SYSTEM rule comes after both, so SYSTEM in backup is refused for its status.
        Require(name, RequireTablespace(db, name), "ONLINE", "be taken offline");
        if (name == "SYSTEM")
            Fail("The tablespace SYSTEM cannot be taken offline while the instance is open. Back it up with the "
                 "tablespaces online, or with the instance closed. Nothing was changed.");
        SetStatus(db, name, "OFFLINE", statement.process);
        break;
    case LumStatement::Verb::SetTablespaceOnline:
        Require(name, RequireTablespace(db, name), "OFFLINE", "be brought online");
        // The 0 clears the number of the run that took the tablespace offline.
        SetStatus(db, name, "ONLINE", 0);
        break;
    case LumStatement::Verb::BeginTablespaceBackup:
        Require(name, RequireTablespace(db, name), "ONLINE", "begin a backup");
        SetStatus(db, name, "BACKUP", statement.process);
        break;
    case LumStatement::Verb::EndTablespaceBackup:
        Require(name, RequireTablespace(db, name), "BACKUP", "end a backup");
        SetStatus(db, name, "ONLINE", 0);
        break;
    // Other verbs change nothing and raise nothing; IsStateStatement tells a caller which ones are
    // handled.
    default:
        break;
    }
}
