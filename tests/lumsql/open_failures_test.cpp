// A dictionary that cannot be opened says why: held by another program,
// closed to this user, or really damaged. Only the last gets the advice to
// restore it or make a new instance, which would wipe a healthy one.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "support/childprocess.h"
#include "support/tempdir.h"
#include "tests/lumsql/lumsql_test_util.h"

namespace {

namespace fs = std::filesystem;

// Only a fragment of the advice. The tests look for it where a replacement is right and for its
// absence where it would cost a healthy instance.
const char* const kDestroyingAdvice = "create a new instance";

class OpenFailures : public ::testing::Test {
protected:
    // The instance returned is dropped at once, so in the tests the fixture's own connection is
    // the only other one.
    OpenFailures() { LumInstance::CreateDemo(folder.string(), "ORCA"); }

    // Runs sql on a second connection to the dictionary, kept open until the test ends.
    void Hold(const char* sql)
    {
        ASSERT_EQ(sqlite3_open(dictionary.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Closing ends a transaction still open, and a null handle is harmless. This runs before the
    // members are destroyed, so the file is released before the temporary folder goes.
    ~OpenFailures() override { sqlite3_close(other); }

    std::string OpenRefusal() const
    {
        return DescriptionOf([&] { LumInstance::Open(folder.string()); });
    }

    // The order matters, since folder is built from dir and dictionary from folder.
    TempDir dir;
    fs::path folder = dir / "orca";
    fs::path dictionary = folder / "dictionary.db";
    sqlite3* other = nullptr;
};

TEST_F(OpenFailures, ADictionaryAnotherProgramHoldsIsNotCalledDamaged)
{
    // EXCLUSIVE takes the lock at once instead of waiting for the first write.
    Hold("BEGIN EXCLUSIVE");
    const std::string refusal = OpenRefusal();
    EXPECT_NE(refusal.find("Another program holds the instance; try again"), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find(kDestroyingAdvice), std::string::npos) << refusal;
}

TEST_F(OpenFailures, AStatementWhileAnotherProgramHoldsTheDictionarySaysSoAndChangesNothing)
{
    // Opened before the lock is taken, so that the refusal comes from Execute and not from Open.
    const auto instance = LumInstance::Open(folder.string());
    Hold("BEGIN EXCLUSIVE");
    const std::string refusal = DescriptionOf([&] { instance->Execute("DROP LOG GROUP 1"); });
    EXPECT_NE(refusal.find("Another program holds the instance; try again"), std::string::npos) << refusal;
    // Releases the lock so that the groups can be read. Three of them show that the refused DROP
    // was not carried out.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    EXPECT_EQ(instance->LogGroups().size(), 3u);
}

TEST_F(OpenFailures, OnlyADictionaryThatIsNoneOfOursGetsTheAdviceToReplaceIt)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        const char* shown;
    };
    // The first file lacks SQLite's header, the second keeps the header but loses half its
    // content, and the third is a sound database whose layout number is unknown. Each may be
    // replaced, so each gets the advice.
    const Case cases[] = {
        {.what = "not a database",
         .spoil = [](const fs::path& file) { WriteFileBytes(file, std::string(4096, 'x')); },
         .shown = "cannot be used"},
        {.what = "cut short",
         .spoil = [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); },
         .shown = "cannot be used"},
        {.what = "another layout",
         .spoil =
             [](const fs::path& file) {
                 sqlite3* db = nullptr;
                 sqlite3_open(file.c_str(), &db);
                 sqlite3_exec(db, "PRAGMA user_version = 0", nullptr, nullptr, nullptr);
                 sqlite3_close(db);
             },
         .shown = "layout 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir spoilt;
        // Each case spoils its own copy, so the damage does not add up from one to the next.
        fs::copy(folder, spoilt / "copy", fs::copy_options::recursive);
        c.spoil(spoilt / "copy" / "dictionary.db");
        const std::string refusal = DescriptionOf([&] { LumInstance::Open((spoilt / "copy").string()); });
        EXPECT_NE(refusal.find(c.shown), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(kDestroyingAdvice), std::string::npos) << refusal;
    }
}

// The database reads a file cut by a byte or a page without an error, the
// rows of the last page lost; the header says how long the file must be.
TEST_F(OpenFailures, ADictionaryCutShortIsDamagedEvenByOneByte)
{
    const std::string whole = ReadFileBytes(dictionary);
    const size_t pageSize = (static_cast<unsigned char>(whole[16]) << 8) | static_cast<unsigned char>(whole[17]);
    for (const size_t cut : {size_t{1}, pageSize}) {
        SCOPED_TRACE(cut);
        WriteFileBytes(dictionary, whole.substr(0, whole.size() - cut));
        const std::string refusal = OpenRefusal();
        EXPECT_NE(refusal.find("is cut short: the file holds " + std::to_string(whole.size() - cut) + " bytes"),
                  std::string::npos)
            << refusal;
        EXPECT_NE(refusal.find("Restore it from a backup"), std::string::npos) << refusal;
    }
    WriteFileBytes(dictionary, whole);
    EXPECT_EQ(OpenRefusal(), "");
}

// In write-ahead mode the newest pages live in the -wal file, beyond the
// count in the main file's header: that is no damage.
TEST_F(OpenFailures, ADictionaryInWriteAheadModeWithPagesInItsLogOpens)
{
    Hold("PRAGMA journal_mode = WAL");
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA wal_autocheckpoint = 0; CREATE TABLE filler(bytes); "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 64) "
                           "INSERT INTO filler SELECT randomblob(1000) FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(fs::exists(fs::path(dictionary.string() + "-wal")));
    const std::string refusal =
        DescriptionOf([&] { EXPECT_EQ(LumInstance::Open(folder.string())->Tablespaces().size(), 4u); });
    EXPECT_EQ(refusal, "");
}

TEST_F(OpenFailures, ADictionaryClosedToThisUserIsNotCalledDamaged)
{
    ASSERT_EQ(::chmod(dictionary.c_str(), 0), 0);
    // File modes do not hold root back, so the check has to run without those rights. The callback
    // returns its finding as text, and an empty text means success.
    const std::string result = RunWithoutRoot({dir.path()}, [&] {
        const std::string refusal = OpenRefusal();
        // Both halves count: the hint about permissions must be there and the advice to replace
        // the instance must not.
        if (refusal.find("Check that you may read and write") == std::string::npos ||
            refusal.find(kDestroyingAdvice) != std::string::npos)
            return "refused with: " + refusal;
        return std::string();
    });
    EXPECT_EQ(result, "");
}

} // namespace
