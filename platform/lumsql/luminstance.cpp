/*
 * Opens, builds and drives one dictionary database, with a single SQLite connection that each
 * LumInstance owns and closes. Open and BuildDemo hand the new connection to an instance at once,
 * so a refusal further on still closes it, and they give the instance out only after its layout
 * and name are in place. Reads through Query and writes through Execute then share that connection
 * and its statement cache, each inside a transaction that begins with the check for a closed
 * instance. A HeldRead stretches one read over several queries, and Execute refuses to run
 * meanwhile. The listing methods skip the closed check, so they also answer while the instance is
 * closed.
 */
#include "lumsql/luminstance.h"

#include <sqlite3.h>

#include <filesystem>

#include "dru/druname.h"
#include "lumsql/dictionarydb.h"
#include "lumsql/dictionaryfailure.h"
#include "lumsql/demogenerator.h"
#include "lumsql/dictionarylayout.h"
#include "lumsql/dictionarywhole.h"
#include "lumsql/logrules.h"
#include "lumsql/staterules.h"
#include "lumsql/statementcache.h"
#include "lumsql/statementparser.h"
#include "toolkit/exceptions.h"

namespace fs = std::filesystem;

using lumdb::DictionaryFailed;
using lumdb::Exec;
using lumdb::Fail;
using lumdb::Prepared;

namespace {

constexpr const char* kDictionaryName = "dictionary.db";

std::string DictionaryPath(const std::string& folder) { return (fs::path(folder) / kDictionaryName).string(); }

// Makes the path absolute, so that it no longer depends on the working directory, and drops a
// trailing slash: "/data/demo/" has an empty last part and becomes "/data/demo", while "/" stays
// as it is. The work is on the text alone; links are not resolved.
std::string NormalFolder(const std::string& folder)
{
    fs::path path = fs::absolute(fs::path(folder)).lexically_normal();
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path())
        path = path.parent_path();
    return path.string();
}

// All steps or none: a dictionary that an upgrade left half done would be
// neither layout.
void UpgradeInPlace(sqlite3* db, const std::string& path, int version)
{
    try {
        // IMMEDIATE takes the write lock before the first step runs, so a lock held by another
        // program shows here and not half way through the steps.
        Exec(db, "BEGIN IMMEDIATE", "start bringing its layout up to date");
        lumdb::UpgradeLayout(db, version);
        Exec(db, "COMMIT", "finish bringing its layout up to date");
    } catch (const COleDispatchException& failure) {
        // The result is ignored on purpose: when BEGIN itself failed there is nothing to roll
        // back, and the failure to report is the one caught.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        Fail("The dictionary '" + path + "' has layout " + std::to_string(version) +
             " and could not be brought up to layout " + std::to_string(lumdb::CurrentLayout()) + ": " +
             failure.m_strDescription.str() + " Open it once with write access so that it is upgraded.");
    }
}

} // namespace

// Takes over db, which may be null after a failed open; the destructor closes it.
LumInstance::LumInstance(std::string folder, sqlite3* db)
    : m_folder(std::move(folder)), m_db(db), m_statements(std::make_unique<lumdb::StatementCache>(db))
{
}

LumInstance::~LumInstance()
{
    // SQLite refuses to close a connection that still has prepared statements, so the cache must
    // let go of its own first.
    m_statements.reset();
    sqlite3_close(m_db);
}

bool LumInstance::Exists(const std::string& folder)
{
    // The error code keeps this from throwing: a folder that cannot be looked into counts as one
    // without an instance.
    std::error_code error;
    return fs::is_regular_file(DictionaryPath(folder), error);
}

std::shared_ptr<LumInstance> LumInstance::Open(const std::string& folder)
{
    if (!Exists(folder))
        Fail("There is no instance in '" + folder + "': the folder holds no dictionary (" + kDictionaryName +
             "). Create a demo instance there with: sorvcon --instance " + folder +
             " init-demo, or open the folder of an existing instance.");
    const std::string path = DictionaryPath(folder);
    sqlite3* db = nullptr;
    // Without the CREATE flag, a dictionary that vanished since the check above is an error and
    // not a new empty file. SQLite reads little at this point, so a file that is no database may
    // only show at the first query below.
    const int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::shared_ptr<LumInstance> instance(new LumInstance(NormalFolder(folder), db));
    // The code after each call of this relies on the refusal throwing, as nothing there handles a
    // bad connection.
    const auto damaged = [&](const std::string& what) { lumdb::RefuseDictionary(db, path, what); };
    if (opened != SQLITE_OK)
        damaged(db ? sqlite3_errmsg(db) : "it cannot be opened");
    // Waits up to two seconds for another program's lock before giving up. It is set ahead of the
    // first read and stays for every later statement on this connection.
    sqlite3_busy_timeout(db, 2000);
    // SQLite keeps this setting per connection and not in the file, so each opening has to switch
    // it on again.
    if (sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr) != SQLITE_OK)
        damaged(sqlite3_errmsg(db));
    sqlite3_stmt* stmt = nullptr;
    // Stays -1 when the version could not be read, which is told apart from 0, the value of a
    // database in which nobody has set one.
    int version = -1;
    std::string cut;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK) {
        const int stepped = sqlite3_step(stmt);
        if (stepped == SQLITE_ROW)
            version = sqlite3_column_int(stmt, 0);
        // While the row is held so is the read: a crash's journal is rolled
        // back by now and no writer can change the file under the check. A
        // file short by whole pages the database calls malformed itself; the
        // check then says how.
        if (stepped == SQLITE_ROW || sqlite3_errcode(db) == SQLITE_CORRUPT)
            cut = lumdb::DictionaryFileProblem(db);
    }
    // This statement is outside the cache, so it has to be finalized before any refusal below, or
    // the connection could not be closed. Finalizing also ends the read.
    sqlite3_finalize(stmt);
    // Comes before the version checks, because a file that is cut short can still give a
    // believable version from its first page.
    if (!cut.empty())
        lumdb::RefuseDamagedDictionary(path, cut);
    if (version < 0)
        damaged(sqlite3_errmsg(db));
    if (version < 1)
        damaged("it is not a dictionary of this console (layout " + std::to_string(version) + ")");
    if (version > lumdb::CurrentLayout())
        Fail("The dictionary '" + path + "' has layout " + std::to_string(version) +
             ", made by a newer console; this one knows layouts up to " + std::to_string(lumdb::CurrentLayout()) +
             ". Open the instance with the newer console.");
    // If the current layout were 5, a dictionary at 3 would be upgraded here, one at 5 left alone,
    // and 6 or 0 would have been refused above.
    if (version < lumdb::CurrentLayout())
        UpgradeInPlace(db, path, version);
    stmt = nullptr;
    bool named = false;
    // A failed query, a missing row, a null and an empty name all leave named false and end in the
    // same refusal. The text is copied before the finalize, which makes SQLite's pointer invalid.
    if (sqlite3_prepare_v2(db, "SELECT name FROM instance", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        instance->m_name = text ? text : "";
        named = !instance->m_name.empty();
    }
    sqlite3_finalize(stmt);
    if (!named)
        damaged("it holds no instance name");
    return instance;
}

std::shared_ptr<LumInstance> LumInstance::CreateDemo(const std::string& folder, const std::string& name,
                                                  const DemoShape& shape)
{
    return BuildDemo(folder, folder, name, shape);
}

std::shared_ptr<LumInstance> LumInstance::BuildDemo(const std::string& folder, const std::string& home,
                                                    const std::string& name, const DemoShape& shape)
{
    // Name and shape are checked before anything is created, so these refusals leave no folder
    // behind.
    if (name.empty())
        Fail("A new instance needs a name. Give one, such as DEMO.");
    if (!DruIsUsableName(name))
        Fail("The instance name holds a control character, such as a line break or a tab. A name is one line of "
             "text; give it without that character.");
    if (const std::string problem = shape.Problem(); !problem.empty())
        Fail(problem);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        Fail("The folder '" + folder + "' could not be created: " + error.message() +
             ". Choose a folder you can write to.");
    // The cleanup further down deletes the dictionary at this path, so an existing one must be
    // refused before that code can be reached.
    if (Exists(folder))
        Fail("The folder '" + folder + "' holds an instance already (" + kDictionaryName +
             "). Open it, or choose an empty folder for the demo instance.");
    const std::string datafiles = (fs::path(folder) / "datafiles").string();
    fs::create_directories(datafiles, error);
    if (error)
        Fail("The folder '" + datafiles + "' could not be created: " + error.message() +
             ". Choose a folder you can write to.");

    const std::string path = DictionaryPath(folder);
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::shared_ptr<LumInstance> instance(new LumInstance(NormalFolder(folder), db));
    try {
        if (opened != SQLITE_OK)
            Fail("The dictionary '" + path + "' could not be created: " + (db ? sqlite3_errmsg(db) : "out of memory") +
                 ". Choose a folder you can write to.");
        // Has to come before BEGIN: SQLite ignores this setting inside a transaction.
        Exec(db, "PRAGMA foreign_keys = ON", "be set up");
        // A dictionary that is not finished is removed below, so while it is
        // made nothing needs to survive a crash; a big one is made in a
        // fraction of the time.
        Exec(db, "PRAGMA synchronous = OFF", "be set up");
        Exec(db, "PRAGMA journal_mode = MEMORY", "be set up");
        Exec(db, "BEGIN IMMEDIATE", "start the creation of the instance");
        // Version 0 stands before the first step, so every step runs, within the transaction begun
        // above.
        lumdb::UpgradeLayout(db, 0);
        // The files are made in folder, while the recorded paths lie below home. The two differ
        // when ReplaceWithDemo builds in a hidden folder whose files are moved to home afterwards.
        lumdb::GenerateDemo(*instance->m_statements, folder, NormalFolder(home), name, shape);
        Exec(db, "COMMIT", "finish the creation of the instance");
        // The connection goes on to the caller, so the durable settings return once the
        // transaction is over. They do not flush what was already written, which is why
        // ReplaceWithDemo syncs the dictionary itself.
        Exec(db, "PRAGMA journal_mode = DELETE", "be set up");
        Exec(db, "PRAGMA synchronous = FULL", "be set up");
    } catch (...) {
        // Leave no half-made dictionary behind, so that a second try can succeed.
        instance.reset();
        // The connection is closed by now. Only the dictionary is deleted, the folders stay, and
        // the error code keeps a failed removal from replacing the exception being rethrown.
        fs::remove(path, error);
        throw;
    }
    sqlite3_busy_timeout(db, 2000);
    instance->m_name = name;
    return instance;
}

void LumInstance::CheckQueryText(const LumBoundQuery& query, sqlite3_stmt* stmt, const char* tail)
{
    // SQLite compiles a text of only blanks or comments to a null statement without reporting an
    // error.
    if (!stmt)
        Fail("The query \"" + query.sql + "\" is empty. Correct its entry in the SQL repository.");
    // The tail is what follows the first statement. "SELECT 1; " leaves a blank and passes;
    // "SELECT 1; SELECT 2" leaves " SELECT 2" and is refused, and so is a comment after the
    // semicolon.
    if (tail && std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos)
        Fail("The query \"" + query.sql +
             "\" holds more than one SQL statement. Correct its entry in the SQL repository.");
    if (!sqlite3_stmt_readonly(stmt))
        Fail("The query \"" + query.sql +
             "\" would change the dictionary, and a query only reads it. Correct its entry in the SQL repository.");
}

std::vector<LumDataSet::Row> LumInstance::Query(const LumBoundQuery& query)
{
    // The state check and the query read one state of the dictionary.
    lumdb::ReadTransaction reading(*m_statements);
    // Under a held read only the first query that finds the instance open pays for this check;
    // later ones skip it. A closed instance throws before the flag is set, so the next query
    // checks again.
    if (!m_heldRead || !m_heldRead->m_foundOpen) {
        if (const std::string closed = ClosedInstanceRefusal(*m_statements, "the query cannot be run"); !closed.empty())
            Fail(closed);
        if (m_heldRead)
            m_heldRead->m_foundOpen = true;
    }
    lumdb::StatementLease lease = m_statements->Find(query.sql);
    if (!lease) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        // PERSISTENT tells SQLite that the statement will be kept for long and reused.
        if (sqlite3_prepare_v3(m_db, query.sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &raw, &tail) != SQLITE_OK) {
            sqlite3_finalize(raw);
            Fail("The query \"" + query.sql + "\" cannot be run on the dictionary: " + sqlite3_errmsg(m_db) +
                 ". Correct its entry in the SQL repository.");
        }
        // Owns the statement while it is checked, so that a refusal finalizes it; release then
        // hands it to the cache.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> checking(raw, sqlite3_finalize);
        CheckQueryText(query, raw, tail);
        // Only a text that passed is kept, so a bad one is refused every time.
        lease = m_statements->Keep(query.sql, checking.release());
    }
    sqlite3_stmt* const stmt = lease.get();
    // SQLite reads a parameter without a value as NULL, so too few values would give wrong rows
    // rather than an error. The count is the highest parameter number: a text using ?1 twice takes
    // one value.
    if (sqlite3_bind_parameter_count(stmt) != static_cast<int>(query.values.size()))
        Fail("The query \"" + query.sql + "\" takes " + std::to_string(sqlite3_bind_parameter_count(stmt)) +
             " values, but " + std::to_string(query.values.size()) +
             " were bound. Correct its entry in the SQL repository.");
    // Values count from 0 and SQLite's parameters from 1. TRANSIENT makes SQLite copy the text,
    // because the kept statement can outlive the caller's query.
    for (size_t i = 0; i < query.values.size(); ++i) {
        const LumBoundQuery::Value& value = query.values[i];
        const int index = static_cast<int>(i) + 1;
        if (value.isNumber)
            sqlite3_bind_int64(stmt, index, value.number);
        else
            sqlite3_bind_text(stmt, index, value.text.data(), static_cast<int>(value.text.size()),
                              SQLITE_TRANSIENT);
    }
    std::vector<LumDataSet::Row> rows;
    const int columns = sqlite3_column_count(stmt);
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(stmt)) == SQLITE_ROW) {
        LumDataSet::Row& row = rows.emplace_back();
        for (int column = 0; column < columns; ++column) {
            // The text is fetched before its length, since fetching may convert a number and the
            // length must be that of the converted form. NULL becomes an empty string, so callers
            // cannot tell the two apart.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            row.emplace_back(text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
                                  : std::string());
        }
    }
    // The loop also stops on an error, and the rows read so far are then dropped, so a partial
    // result is never returned.
    if (result != SQLITE_DONE)
        Fail("The query \"" + query.sql + "\" failed on the dictionary: " + sqlite3_errmsg(m_db) +
             ". Check that no other program holds the dictionary, and try again.");
    lease = lumdb::StatementLease();
    reading.End();
    return rows;
}

LumInstance::HeldRead::HeldRead(LumInstance& instance)
    : m_instance(instance), m_reading(std::make_unique<lumdb::ReadTransaction>(*instance.m_statements))
{
    // Reached only once the read has begun: if starting it throws, the instance is not left
    // pointing at a dead object. The instance must outlive this one, whose destructor writes to
    // it.
    m_instance.m_heldRead = this;
}

// Nothing was written: ending the read cannot lose anything.
LumInstance::HeldRead::~HeldRead() { m_instance.m_heldRead = nullptr; }

std::unique_ptr<LumInstance::HeldRead> LumInstance::HoldRead()
{
    // There is room for one held read only; a second would overwrite the pointer, and its end
    // would clear it while the first still ran.
    if (m_heldRead)
        Fail("The console holds a read of the dictionary open already; this is a fault of the console.");
    return std::unique_ptr<HeldRead>(new HeldRead(*this));
}

void LumInstance::Execute(const std::string& statement)
{
    // Autocommit is off while a transaction is open on this connection, and SQLite does not nest
    // BEGIN.
    if (!sqlite3_get_autocommit(m_db))
        Fail("The statement \"" + statement +
             "\" cannot run while the console holds a read of the dictionary open; this is a fault of the console.");
    // Parsed before BEGIN, so a malformed statement never takes the write lock.
    const LumStatement parsed = ParseLumStatement(statement);
    // The write lock is taken before the rules read anything, so what they check cannot change
    // before COMMIT. It stands outside the try because a failed BEGIN leaves nothing to undo.
    Prepared(*m_statements, "BEGIN IMMEDIATE").Run();
    try {
        // OPEN must get through to end the closed state. CLOSE is let through too, which leaves
        // its case to ApplyStateStatement.
        if (parsed.verb != LumStatement::Verb::OpenInstance && parsed.verb != LumStatement::Verb::CloseInstance) {
            if (const std::string closed = ClosedInstanceRefusal(*m_statements, "the statement cannot be run");
                !closed.empty())
                Fail(closed);
        }
        if (IsStateStatement(parsed))
            ApplyStateStatement(*m_statements, parsed);
        else
            ApplyLogStatement(*m_statements, parsed);
        Prepared(*m_statements, "COMMIT").Run();
    } catch (...) {
        // Errors here are ignored so that the caller gets the exception that stopped the
        // statement.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<LumInstance::LogGroup> LumInstance::LogGroups()
{
    std::vector<LogGroup> groups;
    Prepared query(*m_statements, "SELECT group_no, size_kb FROM log_group ORDER BY group_no");
    while (query.Step()) {
        LogGroup& group = groups.emplace_back();
        group.number = query.Number(0);
        group.sizeKb = query.Number(1);
        // Runs once per group while the outer query is still on its row. A group without members
        // is still listed, with an empty list.
        Prepared members(*m_statements, "SELECT file_name FROM log_member WHERE group_no = ?1 ORDER BY seq");
        members.Bind(1, group.number);
        while (members.Step())
            group.members.push_back(members.Text(0));
    }
    return groups;
}

std::vector<LumInstance::Tablespace> LumInstance::Tablespaces()
{
    std::vector<Tablespace> tablespaces;
    // One pass in order, rather than one lookup per tablespace.
    Prepared query(*m_statements, "SELECT t.name, d.file_name, t.status, t.status_pid FROM tablespace t "
                                  "LEFT JOIN datafile d ON d.tablespace = t.name ORDER BY t.seq, d.seq");
    while (query.Step()) {
        std::string name = query.Text(0);
        // Works only because the order puts a tablespace's rows next to each other: USERS with two
        // datafiles gives two rows, the first adding the entry and the second only its file.
        if (tablespaces.empty() || tablespaces.back().name != name)
            tablespaces.push_back(
                {.name = std::move(name), .datafiles = {}, .status = query.Text(2), .statusProcess = query.Number(3)});
        // The type is asked before the text is read, as SQLite leaves it undefined after a
        // conversion.
        if (sqlite3_column_type(query.Statement(), 1) != SQLITE_NULL)
            tablespaces.back().datafiles.push_back(query.Text(1));
    }
    return tablespaces;
}

LumInstance::State LumInstance::CurrentState()
{
    Prepared query(*m_statements, "SELECT state, state_pid FROM instance");
    State state;
    // Only "CLOSED" counts as closed; any other text, or no row at all, gives an open instance.
    if (query.Step()) {
        state.open = query.Text(0) != "CLOSED";
        state.process = query.Number(1);
    }
    return state;
}
