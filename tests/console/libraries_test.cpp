// Which libraries the console program loads, from where, and what it says
// when one of its own is missing.

#include <filesystem>

#include "console/console_fixture.h"

namespace fs = std::filesystem;

namespace {

// The console's programs and libraries copied to a folder of their own, so
// that one library can be taken away; the data stay the build tree's.
fs::path CopyOfTheConsole(const fs::path& to)
{
    // Two steps up from the program: /build/bin/sorvcon gives /build/bin and then /build, the
    // folder that holds both bin and lib.
    const fs::path home = fs::path(SORVCON).parent_path().parent_path();
    fs::create_directories(to);
    fs::copy(home / "bin", to / "bin", fs::copy_options::recursive);
    fs::copy(home / "lib", to / "lib", fs::copy_options::recursive);
    return to / "bin" / "sorvcon";
}

std::string BuildHome() { return fs::path(SORVCON).parent_path().parent_path().string(); }

TEST_F(ConsoleTest, ListingsLeaveTheModuleUnloadedAndObjectCommandsLoadIt)
{
    // The module announces itself in the trace, so the output shows whether it was loaded. A
    // listing must run to its end without that line.
    const Outcome listed = Console("--trace groups");
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_EQ(listed.output.find("SORV.DLL"), std::string::npos) << listed.output;

    // A dry run sends nothing but still needs the module to make its statement, so this shows the
    // loading without changing the instance.
    const Outcome added = Console("--trace add-group --reuse --member q.log --dry-run");
    EXPECT_EQ(added.status, 0) << added.output;
    EXPECT_NE(added.output.find("SORV.DLL Initializing!"), std::string::npos) << added.output;
    EXPECT_NE(added.output.find("SORV.DLL Terminating!"), std::string::npos) << added.output;

    // At the prompt the library is opened once and serves every later command.
    const Outcome prompt = Console("--trace", "groups\nadd-member --group 1 --file p.log --dry-run\n"
                                              "drop-group --group 3 --no\ngroups\nquit\n");
    EXPECT_EQ(prompt.status, 0) << prompt.output;
    const size_t loaded = prompt.output.find("SORV.DLL Initializing!");
    EXPECT_NE(loaded, std::string::npos) << prompt.output;
    // The search starts one character after the first match, so it finds only a second loading.
    // Two object commands, add-member and drop-group, ran in that session.
    EXPECT_EQ(prompt.output.find("SORV.DLL Initializing!", loaded + 1), std::string::npos) << prompt.output;
    EXPECT_NE(prompt.output.find("Nothing was dropped."), std::string::npos) << prompt.output;
}

TEST_F(ConsoleTest, AMissingCommandLibraryIsToldAndListingsStillWork)
{
    const fs::path program = CopyOfTheConsole(folder / "copy");
    fs::remove(folder / "copy" / "lib" / "sorv" / "libsorvcommands.so");
    // The words are taken by value because the program and its instance are put in front of them.
    // ZUNDER_HOME points at the build tree, which still has its data, while the program started is
    // the copy that lacks a library.
    const auto run = [&](std::vector<std::string> words) {
        words.insert(words.begin(),
                     {"/usr/bin/env", "ZUNDER_HOME=" + BuildHome(), program.string(), "--instance", instance()});
        return RunProgram(words);
    };
    const ProgramRun listed = run({"groups"});
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_NE(listed.output.find("group 1"), std::string::npos) << listed.output;

    // The same copy that has just listed the groups must fail here with a message that names the
    // file, rather than fail to start at all.
    const ProgramRun added = run({"add-group", "--reuse", "--member", "q.log"});
    EXPECT_EQ(added.status, 1) << added.output;
    EXPECT_NE(added.output.find("the console cannot load"), std::string::npos) << added.output;
    EXPECT_NE(added.output.find("libsorvcommands.so"), std::string::npos) << added.output;
    EXPECT_NE(added.output.find("reinstall its package"), std::string::npos) << added.output;
    // Asked of the complete console, on the same instance, so the answer does not depend on the
    // damaged copy.
    EXPECT_EQ(Console("groups").output.find("q.log"), std::string::npos) << "nothing was added";
}

TEST_F(ConsoleTest, ALibraryInTheFolderTheConsoleStartsFromIsNotLoaded)
{
    const fs::path start = folder / "start";
    fs::create_directories(start);
    // The planted file takes the names of two libraries, so a search that looked in the current
    // folder would find it first.
    fs::copy_file(PLANTED_LIBRARY, start / "libstdc++.so.6");
    fs::copy_file(PLANTED_LIBRARY, start / "libsqlite3.so.0");
    // The cd happens in the shell that popen starts, so only the console sees the other folder and
    // the test program stays where it was.
    const Outcome run =
        Shell("cd '" + start.string() + "' && '" SORVCON "' --instance '" + instance() + "' groups 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("group 1"), std::string::npos) << run.output;
}

} // namespace
