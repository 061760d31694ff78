// The embedded instance: the demo it creates, opening a folder, and the
// rules it enforces on the dictionary, all or nothing.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <vector>

#include "support/demo_session.h"
#include "support/tempdir.h"
#include "tests/lumsql/lumsql_test_util.h"

namespace {

// GroupsText gives this for an untouched demo: number, size in KB, members in brackets and a blank
// after each group, so the text ends in a blank. Tests compare it whole, so a changed order, size
// or member shows up.
const char* const kDemoGroups =
    "1:1024[redo01a.log,redo01b.log] 2:1024[redo02a.log,redo02b.log] 3:1024[redo03a.log,redo03b.log] ";

TEST(LumInstance, CreatesTheDemoWithRealDatafiles)
{
    TempDir dir;
    // The folder lies two levels below the temporary one, so CreateDemo has to cope with a parent
    // that is not there yet.
    const std::string folder = (dir / "nested" / "demo").string();
    EXPECT_FALSE(LumInstance::Exists(folder));
    const auto instance = LumInstance::CreateDemo(folder, "ORCA");
    EXPECT_TRUE(LumInstance::Exists(folder));
    EXPECT_EQ(instance->Name(), "ORCA");
    EXPECT_EQ(GroupsText(*instance), kDemoGroups);

    const std::vector<LumInstance::Tablespace> tablespaces = instance->Tablespaces();
    // An ASSERT, because the lines below index the vector and would read past its end if it were
    // shorter.
    ASSERT_EQ(tablespaces.size(), 4u);
    const char* const names[] = {"SYSTEM", "USERS", "TOOLS"};
    // The order counts here, not just the presence of the names. The fourth tablespace is counted
    // above and goes through the loop below, but its name is left open.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(tablespaces[i].name, names[i]);
    // The dictionary hands back full paths, which is why the datafiles can be read directly
    // further down.
    EXPECT_EQ(tablespaces[0].datafiles.front(),
              (std::filesystem::path(folder) / "datafiles" / "system01.dbf").string());
    for (const LumInstance::Tablespace& tablespace : tablespaces) {
        SCOPED_TRACE(tablespace.name);
        EXPECT_GE(tablespace.datafiles.size(), 1u);
        EXPECT_LE(tablespace.datafiles.size(), 3u);
        for (const std::string& file : tablespace.datafiles) {
            EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(folder) / "datafiles");
            // Reading the bytes proves that the datafile is on disk and not merely listed in the
            // dictionary. The search for the tablespace's name then ties each file to the
            // tablespace that lists it.
            const std::string bytes = ReadFileBytes(file);
            EXPECT_GE(bytes.size(), 100u);
            EXPECT_LE(bytes.size(), 1000u);
            EXPECT_NE(bytes.find("tablespace: " + tablespace.name), std::string::npos);
        }
    }

    // A second CreateDemo on the same folder must raise an exception instead of writing over the
    // first. The instance opened earlier is read again afterwards to show that its groups are
    // still the demo's.
    const std::string again = DescriptionOf([&] { LumInstance::CreateDemo(folder, "ORCA"); });
    EXPECT_NE(again.find("holds an instance already"), std::string::npos) << again;
    EXPECT_EQ(GroupsText(*instance), kDemoGroups);
}

TEST(LumInstance, OpensWhatWasWrittenAndRefusesAFolderWithoutADictionary)
{
    TempDir dir;
    const std::string folder = (dir / "demo").string();
    {
        // The block ends this handle's life before the folder is opened again, so the missing
        // group 2 seen below has to come from what was written to the folder.
        const auto created = LumInstance::CreateDemo(folder, "ORCA");
        created->Execute("DROP LOG GROUP 2");
    }
    const auto opened = LumInstance::Open(folder);
    EXPECT_EQ(opened->Name(), "ORCA");
    EXPECT_EQ(GroupsText(*opened), "1:1024[redo01a.log,redo01b.log] 3:1024[redo03a.log,redo03b.log] ");
    EXPECT_EQ(opened->Tablespaces().size(), 4u);

    // The temporary folder itself exists but holds only the subfolder "demo", so this is the case
    // of a folder without a dictionary. The message must name the folder and mention init-demo.
    const std::string missing = DescriptionOf([&] { LumInstance::Open(dir.str()); });
    EXPECT_NE(missing.find("There is no instance in '" + dir.str() + "'"), std::string::npos) << missing;
    EXPECT_NE(missing.find("init-demo"), std::string::npos) << missing;

    std::filesystem::create_directories(dir / "broken");
    // Here dictionary.db exists but is no SQLite file, so the answer must differ from the one for
    // a missing dictionary.
    WriteFileBytes(dir / "broken" / "dictionary.db", "not a dictionary at all, just some text that is long enough");
    const std::string broken = DescriptionOf([&] { LumInstance::Open((dir / "broken").string()); });
    EXPECT_NE(broken.find("cannot be used"), std::string::npos) << broken;
}

// One statement that must be refused, with the state it needs beforehand.
struct RuleCase {
    std::vector<const char*> setup; // run first, and must succeed
    const char* statement;
    // Searched for inside the description, so a fragment is enough.
    const char* described;
};

TEST(LumInstance, RefusesWhatBreaksARuleAndChangesNothing)
{
    // Expected texts follow from the demo's groups 1, 2 and 3, so the number suggested is 4. Sizes
    // are reported in KB whatever unit was typed: SIZE -1M comes back as -1024K.
    const RuleCase cases[] = {
        {{},
         "CREATE LOG GROUP 2 MEMBERS ('x.log') SIZE 1M",
         "The redo log group 2 exists already. Choose a number no group has, such as 4."},
        {{}, "CREATE LOG GROUP 0 MEMBERS ('x.log') SIZE 1M", "group numbers are 1 or more"},
        {{}, "CREATE LOG GROUP -4 MEMBERS ('x.log') SIZE 1M", "names group -4"},
        {{}, "CREATE LOG GROUP 4 MEMBERS () SIZE 1M", "needs at least one member"},
        {{},
         "CREATE LOG GROUP 4 MEMBERS ('x.log', 'redo01a.log') SIZE 1M",
         "'redo01a.log' is already a member of redo log group 1"},
        {{}, "CREATE LOG GROUP 4 MEMBERS ('x.log', 'x.log') SIZE 1M", "'x.log' is named twice"},
        {{}, "CREATE LOG GROUP 4 MEMBERS ('') SIZE 1M", "cannot be empty"},
        {{}, "CREATE LOG GROUP 4 MEMBERS ('x.log')", "give a size such as SIZE 1024K, or REUSE"},
        {{}, "CREATE LOG GROUP 4 MEMBERS ('x.log') SIZE 0K", "must be positive, but it is 0K"},
        {{}, "CREATE LOG GROUP 4 MEMBERS ('x.log') SIZE -1M", "must be positive, but it is -1024K"},
        {{},
         "ADD LOG MEMBERS 'x.log' TO LOG GROUP 7",
         "The redo log group 7 does not exist. Choose a group that the instance has (1, 2 and 3)."},
        // The first file would be fine: all or nothing.
        {{},
         "ADD LOG MEMBERS 'x.log', 'redo02b.log' TO LOG GROUP 1",
         "'redo02b.log' is already a member of redo log group 2"},
        {{}, "ADD LOG MEMBERS 'redo01a.log' TO LOG GROUP 1", "'redo01a.log' is already a member of redo log group 1"},
        {{}, "ADD LOG MEMBERS 'x.log', 'x.log' TO LOG GROUP 1", "named twice"},
        {{}, "ADD LOG MEMBERS '' TO LOG GROUP 1", "cannot be empty"},
        {{}, "ADD LOG MEMBERS TO LOG GROUP 1", "names no file"},
        {{}, "DROP LOG GROUP 9", "The redo log group 9 does not exist"},
        {{"DROP LOG GROUP 3"}, "DROP LOG GROUP 1", "keeps at least two redo log groups and has only 2 (1 and 2)"},
        {{}, "RENAME LOG MEMBER 'nope.log' TO 'x.log'", "'nope.log' is not a member of any redo log group"},
        {{},
         "RENAME LOG MEMBER 'redo01a.log' TO 'redo02a.log'",
         "'redo02a.log' is already a member of redo log group 2"},
        {{}, "RENAME LOG MEMBER 'redo01a.log' TO 'redo01a.log'", "already a member of redo log group 1"},
        {{}, "RENAME LOG MEMBER 'redo01a.log' TO ''", "is empty"},
        {{}, "DROP LOG MEMBER 'nope.log'", "'nope.log' is not a member of any redo log group"},
        {{"DROP LOG MEMBER 'redo02a.log'"}, "DROP LOG MEMBER 'redo02b.log'", "the only member of redo log group 2"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.statement);
        // A new demo for each case, so that neither a setup statement nor a wrongly accepted one
        // can affect the next case.
        DemoInstance demo;
        LumInstance& instance = *demo.instance();
        // These run outside DescriptionOf, so an exception from a setup statement fails the test
        // instead of passing for the expected refusal.
        for (const char* setup : c.setup)
            instance.Execute(setup);
        // Taken after the setup, whose changes belong to the starting state: after DROP LOG GROUP
        // 3 the text holds groups 1 and 2 only.
        const std::string before = GroupsText(instance);
        const std::string description = DescriptionOf([&] { instance.Execute(c.statement); });
        EXPECT_NE(description.find(c.described), std::string::npos) << description;
        EXPECT_NE(description.find("Nothing was changed."), std::string::npos) << description;
        EXPECT_EQ(GroupsText(instance), before);
        // A second instance reads the folder afresh, which catches a change that reached the file
        // but not the running instance.
        EXPECT_EQ(GroupsText(*LumInstance::Open(instance.Folder())), before) << "nothing was written either";
    }
}

TEST(LumInstance, AppliesEachStatement)
{
    DemoInstance demo;
    LumInstance& instance = *demo.instance();
    // The statements build on each other, so their order matters. SIZE 2M is kept as 2048 KB.
    instance.Execute("CREATE LOG GROUP 4 MEMBERS ('d1.log', 'd2.log') SIZE 2M");
    // Members keep the order in which they are named, so c.log comes before b.log in the result.
    instance.Execute("ADD LOG MEMBERS 'c.log', 'b.log' TO LOG GROUP 1");
    // A rename keeps the member's place. Group 1 goes from redo01a, redo01b, c, b to first,
    // redo01b, c, b, and the next statement takes out redo01b.
    instance.Execute("RENAME LOG MEMBER 'redo01a.log' TO 'first.log'");
    instance.Execute("DROP LOG MEMBER 'redo01b.log'");
    instance.Execute("DROP LOG GROUP 3");
    // Members of a dropped group are gone with it, so their names are free again.
    instance.Execute("ADD LOG MEMBERS 'redo03a.log' TO LOG GROUP 2");
    EXPECT_EQ(GroupsText(instance), "1:1024[first.log,c.log,b.log] 2:1024[redo02a.log,redo02b.log,redo03a.log] "
                                    "4:2048[d1.log,d2.log] ");
}

TEST(LumInstance, AFailureHalfwayThroughAStatementUndoesAllOfIt)
{
    DemoInstance demo;
    LumInstance& instance = *demo.instance();
    // The dictionary itself refuses the second file, after the first is written.
    sqlite3* db = nullptr;
    // A separate connection to the instance's file. The trigger becomes part of the database
    // itself, so it also acts on the instance's own connection.
    ASSERT_EQ(sqlite3_open((demo.folder() / "DEMO" / "dictionary.db").c_str(), &db), SQLITE_OK);
    // RAISE(ABORT) backs out only the SQL statement that hit the trigger. An earlier insert in the
    // same transaction stays until a rollback, so the instance has to undo 'fine.log' itself.
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse_boom BEFORE INSERT ON log_member WHEN NEW.file_name = 'boom.log' "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    const std::string description =
        DescriptionOf([&] { instance.Execute("ADD LOG MEMBERS 'fine.log', 'boom.log' TO LOG GROUP 1"); });
    // SQLite's own reason must reach the caller.
    EXPECT_NE(description.find("disk full"), std::string::npos) << description;
    EXPECT_EQ(GroupsText(instance), kDemoGroups);
    // Had 'fine.log' stayed behind, this would be refused as already a member.
    instance.Execute("ADD LOG MEMBERS 'fine.log' TO LOG GROUP 1"); // and the instance goes on working
    EXPECT_EQ(instance.LogGroups().front().members.back(), "fine.log");
}

TEST(LumInstance, QueriesBindValuesAndOnlyRead)
{
    DemoInstance demo;
    LumInstance& instance = *demo.instance();
    LumBoundQuery query;
    query.sql = "SELECT group_no, size_kb FROM log_member JOIN log_group USING (group_no) WHERE file_name = ?1";
    // The fields are isNumber, number and text. With isNumber false the text is the value, and 0
    // merely fills the number.
    query.values = {{false, 0, "redo02b.log"}};
    // Result cells are text even for number columns.
    EXPECT_EQ(instance.Query(query), (std::vector<LumDataSet::Row>{{"2", "1024"}}));
    // Pasted into the SQL, this would make the condition true for every row. As a bound value it
    // is compared whole and equals no file name.
    query.values = {{false, 0, "redo02b.log' OR '1' = '1"}};
    EXPECT_TRUE(instance.Query(query).empty());

    const struct {
        const char* sql;
        const char* described;
    } refused[] = {
        {"DELETE FROM log_member", "would change the dictionary"},
        {"SELECT 1; DELETE FROM log_member", "more than one SQL statement"},
        {"SELECT nothing FROM nowhere", "cannot be run on the dictionary"},
        {"SELECT ?1", "takes 1 values, but 0 were bound"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.sql);
        query.sql = r.sql;
        // Drops the value left from the queries above, so that SELECT ?1 really has nothing bound
        // to it.
        query.values.clear();
        EXPECT_NE(DescriptionOf([&] { instance.Query(query); }).find(r.described), std::string::npos);
    }
    // Covers the DELETE behind the semicolon too: refusing the text as a whole must mean that no
    // part of it ran.
    EXPECT_EQ(GroupsText(instance), kDemoGroups);
}

} // namespace
