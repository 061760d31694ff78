// What the instance takes at the edges: group numbers the console's objects
// can hold, names of one line, and a next group number that never runs over.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

#include "support/demo_session.h"
#include "tests/lumsql/lumsql_test_util.h"

namespace {

// Gives each test a demo that is reached both through a session and directly through its instance.
class InstanceLimits : public ::testing::Test {
protected:
    std::string NextNumber()
    {
        LumDataSet* rows = nullptr;
        session.DoDataSQLAction("NextLogGroupNumber", rows, nullptr, nullptr);
        // The session hands the data set over through the pointer, and the caller has to delete
        // it.
        const std::unique_ptr<LumDataSet> owned(rows);
        return owned->GetItem(0, 0).str();
    }

    // Must stay the first member: session and instance are both initialised from it, in the order
    // of declaration.
    DemoInstance demo;
    CoMazSes session{demo.repository(), demo.instance()};
    LumInstance& instance = *demo.instance();
};

TEST_F(InstanceLimits, GroupNumbersStopWhereTheObjectsCanFollow)
{
    struct Case {
        const char* number;
        bool taken;
    };
    // The largest 32-bit signed number, the one after it, and the largest 64-bit signed number.
    const Case cases[] = {
        {.number = "2147483647", .taken = true},
        {.number = "2147483648", .taken = false},
        {.number = "9223372036854775807", .taken = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const std::string before = GroupsText(instance);
        const std::string refusal = DescriptionOf([&] {
            // The number is part of the member's name too, so no case can be refused for a name
            // already in use.
            instance.Execute(std::string("CREATE LOG GROUP ") + c.number + " MEMBERS ('g" + c.number + "') REUSE");
        });
        if (c.taken) {
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_NE(refusal.find("go up to 2147483647"), std::string::npos) << refusal;
            EXPECT_EQ(GroupsText(instance), before);
        }
    }
    // One more than the highest group would now be 2147483648, which is refused. Groups 1 to 3
    // exist, so 4 is the free number to offer.
    EXPECT_EQ(NextNumber(), "4") << "the highest group leaves room for more below it";
}

TEST_F(InstanceLimits, TheNextGroupNumberNeverRunsOverEvenInAnOlderDictionary)
{
    // A dictionary written before the limit may hold any 64-bit number.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((instance.Folder() + "/dictionary.db").c_str(), &db), SQLITE_OK);
    // Written past the instance, whose Execute would refuse the number. Adding 1 to it would not
    // fit into 64 bits.
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO log_group VALUES (9223372036854775807, 0)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(NextNumber(), "4");
    // Group 3 exists, so this is refused, and the number suggested in the message must avoid the
    // overrun as well.
    const std::string refusal = DescriptionOf([&] { instance.Execute("CREATE LOG GROUP 3 MEMBERS ('x.log') REUSE"); });
    EXPECT_NE(refusal.find("such as 4."), std::string::npos) << refusal;
}

TEST_F(InstanceLimits, NamesWithAControlCharacterNeverReachTheDictionary)
{
    const std::string before = GroupsText(instance);
    // A tab, a line feed and an escape character, one for each statement that brings in a new
    // name.
    for (const char* statement : {"CREATE LOG GROUP 9 MEMBERS ('a\tb') REUSE", "ADD LOG MEMBERS 'a\nb' TO LOG GROUP 1",
                                  "RENAME LOG MEMBER 'redo01a.log' TO 'a\x1b'"}) {
        SCOPED_TRACE(statement);
        EXPECT_NE(DescriptionOf([&] { instance.Execute(statement); }).find("control character"), std::string::npos);
    }
    EXPECT_EQ(GroupsText(instance), before);
    // The name of the instance itself falls under the same rule.
    EXPECT_NE(DescriptionOf([&] {
                  LumInstance::CreateDemo((demo.folder() / "other").string(), "A\tB");
              }).find("control character"),
              std::string::npos);
}

} // namespace
