// groups and tablespaces with --json, read back by a JSON parser: every
// name comes through as it is, whatever characters an older dictionary holds.

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "console/console_fixture.h"

namespace {

// Edits the instance's dictionary through SQLite, then runs the console with --json and parses
// what it prints. Each listing is a new process, so a change is seen by the next call to Listed.
// The tests compare the parsed values with what the SQL stored.
class JsonTest : public ConsoleTest {
protected:
    void Change(const char* sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder / "i" / "dictionary.db").c_str(), &db), SQLITE_OK);
        // A failed statement is only recorded, so the database is still closed before the console
        // opens it.
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    nlohmann::json Listed(const char* command)
    {
        const ProgramRun run = RunProgram({SORVCON, "--instance", instance(), command, "--json"});
        EXPECT_EQ(run.status, 0) << run.output;
        // Exactly one line break is allowed, so a control character in a name cannot split the
        // output.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << "one line: " << run.output;
        return nlohmann::json::parse(run.output);
    }
};

// A quote, a backslash, a control character and a byte that is not UTF-8 (replaced by U+FFFD).
constexpr const char* kOddName = "'q\"uote' || char(1) || '\\ ' || CAST(X'FF' AS TEXT) || 'é.log'";
// The byte FF comes back as EF BF BD, while the valid é keeps its bytes C3 A9.
const std::string kOddNameAsJson = "q\"uote\x01\\ \xef\xbf\xbd\xc3\xa9.log";

TEST_F(JsonTest, GroupsGiveEachMemberAsNamed)
{
    // kOddName is an SQL expression that brings its own quotes, so it is pasted in bare. Only one
    // member is renamed; redo01b.log must stay as it was.
    Change((std::string("UPDATE log_member SET file_name = ") + kOddName + " WHERE file_name = 'redo01a.log'").c_str());
    const nlohmann::json listed = Listed("groups");
    EXPECT_EQ(listed.at("instance"), "DEMO");
    const nlohmann::json& first = listed.at("groups").at(0);
    EXPECT_EQ(first.at("number"), 1);
    EXPECT_EQ(first.at("size_kb"), 1024);
    EXPECT_EQ(first.at("members"), nlohmann::json::array({kOddNameAsJson, "redo01b.log"}));
    EXPECT_EQ(listed.at("groups").size(), 3u);
}

TEST_F(JsonTest, TablespacesGiveTheirStatesAndDatafiles)
{
    Change((std::string("UPDATE datafile SET file_name = ") + kOddName + " WHERE tablespace = 'USERS'").c_str());
    Change("UPDATE tablespace SET status = 'BACKUP', status_pid = 4242 WHERE name = 'USERS'");
    const nlohmann::json listed = Listed("tablespaces");
    EXPECT_EQ(listed.at("state"), "OPEN");
    // No process is recorded for the state yet, so the field is present but null; the update at
    // the end turns it into 77.
    EXPECT_TRUE(listed.at("state_process").is_null());
    const nlohmann::json& tablespaces = listed.at("tablespaces");
    ASSERT_EQ(tablespaces.size(), 4u);
    EXPECT_EQ(tablespaces[0].at("name"), "SYSTEM");
    EXPECT_EQ(tablespaces[0].at("status"), "ONLINE");
    EXPECT_TRUE(tablespaces[0].at("status_process").is_null());
    EXPECT_EQ(tablespaces[1].at("name"), "USERS");
    EXPECT_EQ(tablespaces[1].at("status"), "BACKUP");
    EXPECT_EQ(tablespaces[1].at("status_process"), 4242);
    EXPECT_EQ(tablespaces[1].at("datafiles"), nlohmann::json::array({kOddNameAsJson}));

    Change("UPDATE instance SET state = 'CLOSED', state_pid = 77");
    EXPECT_EQ(Listed("tablespaces").at("state_process"), 77);
}

} // namespace
