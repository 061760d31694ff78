// The instance's prepared statements: kept per text, each use starting
// afresh, and a text that was refused never kept.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "lumsql/dictionarydb.h"
#include "support/tempdir.h"
#include "tests/lumsql/lumsql_test_util.h"

namespace {

// Checks that a cache keeps one prepared SQLite statement per text and that each Prepared taken
// from it begins clean. The fixture opens an in-memory database holding the rows 1, 2 and 3 and
// builds the cache on that connection, so the cache has to go before the connection is closed.
// Open counts the statements the connection holds, which tells a reused statement from a newly
// prepared one. The last test looks for the same behaviour through the queries of a real instance.
class StatementCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        lumdb::Exec(db, "CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1), (2), (3)", "be set up");
        cache = std::make_unique<lumdb::StatementCache>(db);
    }
    void TearDown() override
    {
        // Destroying the cache finalizes what it kept. sqlite3_close returns SQLITE_BUSY while a
        // statement is still open, so the order cannot be swapped.
        cache.reset();
        // Fails when a statement was left unfinalized.
        EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
    }
    int Open() const
    {
        int count = 0;
        // A null statement asks SQLite for the first one on the connection, and each later call
        // for the one after it.
        for (sqlite3_stmt* stmt = sqlite3_next_stmt(db, nullptr); stmt; stmt = sqlite3_next_stmt(db, stmt))
            ++count;
        return count;
    }

    sqlite3* db = nullptr;
    std::unique_ptr<lumdb::StatementCache> cache;
};

TEST_F(StatementCacheTest, EachUseStartsFromTheFirstRowWithNothingBound)
{
    const char* const sql = "SELECT n FROM t WHERE n >= ?1 ORDER BY n";
    // The order 2, 1, 3 tells a restart from a continuation: carrying on after row 2 would give 3,
    // not the expected 1.
    for (long long from : {2, 1, 3}) {
        lumdb::Prepared query(*cache, sql);
        query.Bind(1, from);
        ASSERT_TRUE(query.Step());
        EXPECT_EQ(query.Number(0), from);
        // Left after one row: the next use must not carry on from here.
    }
    {
        // An unbound ?1 is NULL in SQLite, and a comparison with NULL is never true, so no row
        // matches.
        lumdb::Prepared unbound(*cache, sql);
        EXPECT_FALSE(unbound.Step()) << "the value bound last time is gone";
    }
    EXPECT_EQ(Open(), 1);
}

TEST_F(StatementCacheTest, ANestedUseOfTheSameTextGetsItsOwnStatement)
{
    const char* const sql = "SELECT n FROM t ORDER BY n";
    // Stays in use while the inner one runs, so its statement cannot be lent out again without
    // losing its place.
    lumdb::Prepared outer(*cache, sql);
    ASSERT_TRUE(outer.Step());
    {
        lumdb::Prepared inner(*cache, sql);
        ASSERT_TRUE(inner.Step());
        EXPECT_EQ(inner.Number(0), 1);
        EXPECT_EQ(Open(), 2);
    }
    EXPECT_EQ(Open(), 1) << "the nested one is finalized, the kept one stays";
    // The outer query moves on to row 2, untouched by the inner one having read row 1.
    ASSERT_TRUE(outer.Step());
    EXPECT_EQ(outer.Number(0), 2);
}

TEST(InstanceStatements, AKeptQueryAnswersEachLookupAndARefusedOneIsRefusedEveryTime)
{
    // Declared before the instance so that it is destroyed after it.
    TempDir dir;
    const auto instance = LumInstance::CreateDemo(dir.str(), "ORCA");
    // Has one value slot, refilled for each lookup while the SQL text stays the same. The miss
    // between two hits shows that an empty answer does not carry over.
    LumBoundQuery lookup{.sql = "SELECT group_no FROM log_member WHERE file_name = ?1", .values = {{}}};
    const std::pair<const char*, const char*> lookups[] = {
        {"redo02b.log", "2"}, {"redo03a.log", "3"}, {"nowhere.log", ""}, {"redo01a.log", "1"}};
    for (const auto& [file, group] : lookups) {
        lookup.values[0].text = file;
        const auto rows = instance->Query(lookup);
        EXPECT_EQ(rows.empty() ? "" : rows[0][0], group) << file;
    }
    const LumBoundQuery changes{.sql = "DELETE FROM log_member", .values = {}};
    // Tried twice because a text kept after its first refusal could get past the check the second
    // time.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string refused = DescriptionOf([&] { instance->Query(changes); });
        EXPECT_NE(refused.find("would change the dictionary"), std::string::npos) << refused;
    }
    EXPECT_EQ(instance->LogGroups().size(), 3u);
}

} // namespace
