// The writable home and the read-only data as a program finds them from where
// it sits: in a build tree (<home>/bin) or installed (<prefix>/bin beside
// <prefix>/share/sorv), with and without the environment's say.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// Runs a real copy of the probe in a layout built for the test, because the homes depend on where
// the program file sits. Each test gets a new fixture and with it an empty folder.
class Homes : public testing::Test {
protected:
    // Copies the probe to <root>/bin and runs it with only the given
    // environment; returns its two lines.
    std::string Probe(const fs::path& root, const std::string& environment)
    {
        fs::create_directories(root / "bin");
        // Overwriting lets a test probe the same root repeatedly, as the loop over environments
        // below does.
        fs::copy_file(HOME_PROBE, root / "bin/probe", fs::copy_options::overwrite_existing);
        // env -i drops the variables of whoever runs the tests. The environment text is not
        // quoted, so the shell splits it into separate assignments and obeys a redirection in it;
        // values therefore must not contain blanks.
        const std::string command = "env -i " + environment + " '" + (root / "bin/probe").string() + "'";
        // The pointer closes the pipe if reading throws.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        std::string output;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe.get()))
            output += buffer;
        // Released first, so that the pipe is closed once and the exit status can be read.
        const int status = ::pclose(pipe.release());
        // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
        // value. The probe must exit with 0 even where a test expects an error message.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        return output;
    }
    // Has to match the probe's printf exactly, including the final newline.
    static std::string Lines(const fs::path& home, const fs::path& data)
    {
        return "home=" + home.string() + "\ndata=" + data.string() + "\n";
    }

    TempDir folder;
};

} // namespace

TEST_F(Homes, TheBuildTreeKeepsOneHomeBesideTheProgram)
{
    const fs::path tree = folder / "build/home";
    // HOME is set but must have no effect here: both lines name the tree itself.
    EXPECT_EQ(Probe(tree, "HOME=" + (folder / "user").string()), Lines(tree, tree));
    EXPECT_FALSE(fs::exists(folder / "user")) << "the build tree never writes below the user's home";
}

TEST_F(Homes, AnInstalledConsoleWritesBelowTheUsersDataFolderAndReadsItsOwnData)
{
    const fs::path prefix = folder / "usr";
    fs::create_directories(prefix / "share/sorv");
    const fs::path user = folder / "user";
    const fs::path xdg = folder / "xdg";
    struct Case {
        std::string environment;
        fs::path home;
    };
    // XDG_DATA_HOME wins over HOME when it is absolute; a relative one is ignored, so the third
    // case ends in the same home as the first.
    for (const Case& c : {
             Case{.environment = "HOME=" + user.string(), .home = user / ".local/share/sorv"},
             Case{.environment = "HOME=" + user.string() + " XDG_DATA_HOME=" + xdg.string(), .home = xdg / "sorv"},
             // A relative XDG_DATA_HOME is not a data folder.
             Case{.environment = "HOME=" + user.string() + " XDG_DATA_HOME=relative",
                  .home = user / ".local/share/sorv"},
         }) {
        EXPECT_EQ(Probe(prefix, c.environment), Lines(c.home, prefix / "share/sorv")) << c.environment;
        // The test creates none of these folders; running the probe does.
        EXPECT_TRUE(fs::is_directory(c.home / "sysman/scripts")) << c.environment;
        EXPECT_TRUE(fs::is_directory(c.home / "instances")) << c.environment;
        struct stat info {};
        ASSERT_EQ(::stat(c.home.c_str(), &info), 0);
        // The mask leaves only the permission bits, without the file type.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << "a new home is the user's own";
    }
}

TEST_F(Homes, AnExistingFolderKeepsItsPermissions)
{
    const fs::path prefix = folder / "usr";
    fs::create_directories(prefix / "share/sorv");
    const fs::path user = folder / "user";
    fs::create_directories(user / ".local/share");
    // 0750 differs from the 0700 of a newly made home, so a program that tightened existing
    // parents would be noticed.
    fs::permissions(user / ".local/share", fs::perms(0750));
    Probe(prefix, "HOME=" + user.string());
    EXPECT_EQ(fs::status(user / ".local/share").permissions(), fs::perms(0750));
}

TEST_F(Homes, ZunderHomeOverridesBothEverywhere)
{
    const fs::path prefix = folder / "usr";
    fs::create_directories(prefix / "share/sorv");
    const fs::path chosen = folder / "chosen";
    for (const fs::path& root : {prefix, folder / "build/home"})
        EXPECT_EQ(Probe(root, "HOME=" + (folder / "user").string() + " ZUNDER_HOME=" + chosen.string() + "/"),
                  Lines(chosen, chosen));
    EXPECT_FALSE(fs::exists(folder / "user"));
}

TEST_F(Homes, AHomeThatCannotBeCreatedIsReportedAndNamed)
{
    const fs::path prefix = folder / "usr";
    fs::create_directories(prefix / "share/sorv");
    // With a plain file at this path, no folder can be created below it.
    WriteFileBytes(folder / "user", "a file where the home should be");
    // popen captures standard output only, so the redirection is needed to see a message on
    // standard error.
    const std::string output = Probe(prefix, "HOME=" + (folder / "user").string() + " 2>&1");
    EXPECT_NE(output.find("cannot create its home " + (folder / "user/.local/share/sorv").string()), std::string::npos)
        << output;
    EXPECT_NE(output.find("Set ZUNDER_HOME"), std::string::npos) << output;
}
