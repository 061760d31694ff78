// A dictionary cut short, by one byte or one page, lists its tablespaces
// without a complaint from the database, one datafile fewer: the console
// refuses it as damaged instead, with advice that keeps the data.

#include <filesystem>

#include "console/console_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST_F(ConsoleTest, ADictionaryCutShortIsRefusedAsDamaged)
{
    const fs::path dictionary = fs::path(instance()) / "dictionary.db";
    const fs::path whole = folder / "whole.db";
    fs::copy_file(dictionary, whole);
    const Outcome listed = Console("tablespaces");
    ASSERT_EQ(listed.status, 0) << listed.output;
    const std::string page = ReadFileBytes(whole).substr(16, 2);
    const uintmax_t pageSize = (static_cast<unsigned char>(page[0]) << 8) | static_cast<unsigned char>(page[1]);
    for (const uintmax_t cut : {uintmax_t{1}, pageSize}) {
        SCOPED_TRACE(cut);
        fs::copy_file(whole, dictionary, fs::copy_options::overwrite_existing);
        fs::resize_file(dictionary, fs::file_size(whole) - cut);
        const Outcome run = Console("tablespaces");
        EXPECT_NE(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("is cut short"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Restore it from a backup"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("--fresh"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Tablespaces of"), std::string::npos) << run.output;
    }
}

} // namespace
