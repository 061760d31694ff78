// The dictionary's layout: a dictionary of an older console is brought up
// to date when it is opened, keeping its data, or left exactly as it was.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "lumsql/dictionarylayout.h"
#include "support/tempdir.h"
#include "tests/lumsql/lumsql_test_util.h"

namespace {

// Runs sql straight on the dictionary file, as another program would.
void OnFile(const std::string& folder, const std::string& sql)
{
    sqlite3* db = nullptr;
    // ASSERT macros return from the enclosing function without a value, so they work here only
    // because OnFile returns void.
    ASSERT_EQ(sqlite3_open((folder + "/dictionary.db").c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // Copied before sqlite3_free releases it; error is still null when the SQL succeeded. The
    // result is judged only after the connection is closed, so a failure leaves no open handle.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(result, SQLITE_OK) << message;
}

// Gives the first column of the first row, or -1 when there is none. SQL that cannot be prepared
// also ends as -1, because stmt stays null and sqlite3_step then does not return SQLITE_ROW.
long long OneNumber(const std::string& folder, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open((folder + "/dictionary.db").c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    const long long value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

const char* const kHasIndex = "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = "
                              "'datafile_by_tablespace'";

// A dictionary as the first console wrote it, holding more than the demo.
std::string FirstLayoutInstance(const TempDir& dir)
{
    const std::string folder = (dir / "old").string();
    // The instance is a temporary that ends with this statement, so it is gone before OnFile
    // alters the tables.
    LumInstance::CreateDemo(folder, "ORCA")->Execute("CREATE LOG GROUP 4 MEMBERS ('redo04a.log') SIZE 2M");
    // Takes out the index and the columns that layout 1 lacks. sqlite3_exec stops at the first
    // error, so the version becomes 1 only if all the removals worked.
    OnFile(folder, "DROP INDEX datafile_by_tablespace; ALTER TABLE instance DROP COLUMN state; "
                   "ALTER TABLE instance DROP COLUMN state_pid; ALTER TABLE tablespace DROP COLUMN status; "
                   "ALTER TABLE tablespace DROP COLUMN status_pid; PRAGMA user_version = 1");
    return folder;
}

TEST(DictionaryLayout, AnOlderDictionaryIsUpgradedOnOpenKeepingItsData)
{
    TempDir dir;
    const std::string folder = FirstLayoutInstance(dir);
    // Makes sure the index is really gone, or finding it after Open would prove nothing.
    ASSERT_EQ(OneNumber(folder, kHasIndex), 0);

    const auto instance = LumInstance::Open(folder);
    EXPECT_EQ(OneNumber(folder, "PRAGMA user_version"), lumdb::CurrentLayout());
    EXPECT_EQ(OneNumber(folder, kHasIndex), 1);
    EXPECT_EQ(instance->Name(), "ORCA");
    EXPECT_EQ(GroupsText(*instance), "1:1024[redo01a.log,redo01b.log] 2:1024[redo02a.log,redo02b.log] "
                                     "3:1024[redo03a.log,redo03b.log] 4:2048[redo04a.log] ");
    ASSERT_EQ(instance->Tablespaces().size(), 4u);
    EXPECT_EQ(instance->Tablespaces()[3].datafiles.size(), 3u);
}

TEST(DictionaryLayout, AFailedUpgradeLeavesTheDictionaryAsItWas)
{
    TempDir dir;
    const std::string folder = FirstLayoutInstance(dir);
    // Another program took the index's name, so the step cannot run.
    OnFile(folder, "CREATE TABLE datafile_by_tablespace (x)");

    // SQLite keeps tables and indexes in one namespace, so the table of that name blocks the
    // index.
    const std::string failed = DescriptionOf([&] { LumInstance::Open(folder); });
    EXPECT_NE(failed.find("has layout 1 and could not be brought up to layout " +
                          std::to_string(lumdb::CurrentLayout())),
              std::string::npos)
        << failed;
    // The version and the data must both be untouched: three demo groups of two members and the
    // one of group 4 make 7.
    EXPECT_EQ(OneNumber(folder, "PRAGMA user_version"), 1);
    EXPECT_EQ(OneNumber(folder, "SELECT COUNT(*) FROM log_member"), 7);

    // With the obstacle gone the same dictionary opens, so the failed attempt left nothing that
    // hinders a later one.
    OnFile(folder, "DROP TABLE datafile_by_tablespace");
    EXPECT_EQ(LumInstance::Open(folder)->LogGroups().size(), 4u);
}

TEST(DictionaryLayout, RefusesALayoutItDoesNotKnow)
{
    TempDir dir;
    const std::string newer = (dir / "newer").string();
    LumInstance::CreateDemo(newer, "ORCA");
    // One above the current layout stands for any future one, and the test keeps working when
    // CurrentLayout rises.
    OnFile(newer, "PRAGMA user_version = " + std::to_string(lumdb::CurrentLayout() + 1));
    const std::string tooNew = DescriptionOf([&] { LumInstance::Open(newer); });
    EXPECT_NE(tooNew.find("made by a newer console"), std::string::npos) << tooNew;
    // The refusal must not lower the number, or the next Open would take the file for a current
    // one.
    EXPECT_EQ(OneNumber(newer, "PRAGMA user_version"), lumdb::CurrentLayout() + 1);

    const std::string foreign = (dir / "foreign").string();
    std::filesystem::create_directories(foreign);
    // A sound SQLite database, but with none of the console's tables and its user_version still at
    // SQLite's default of 0.
    OnFile(foreign, "CREATE TABLE t (x)");
    const std::string notOurs = DescriptionOf([&] { LumInstance::Open(foreign); });
    EXPECT_NE(notOurs.find("not a dictionary of this console"), std::string::npos) << notOurs;
}

} // namespace
