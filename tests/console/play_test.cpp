// The play command as a person runs it: on the instance the console names,
// with the status and the FILE:LINE of what stopped it.

#include "console/console_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Tests write a scenario file, run the console on it through the shell and look at the status, the
// output and what is left on disk. Runs that need a scratch instance get TMPDIR pointed at a
// folder of the test's own, which is empty before a play and must be empty after it.
class PlayTest : public ConsoleTest {
protected:
    // The folder has to exist from the start: NoScratchLeft throws on a missing one, and a player
    // given a missing TMPDIR stops with an error.
    PlayTest() { fs::create_directories(Temporary()); }

    // Each call overwrites the same s.scn, so a test has one scenario at a time. The fixed name is
    // what the expected s.scn:LINE texts rely on.
    std::string Scenario(const std::string& text)
    {
        const std::string path = (folder / "s.scn").string();
        WriteFileBytes(path, text);
        return path;
    }
    // The folder the player makes its scratch folders in (TMPDIR).
    fs::path Temporary() const { return folder / "tmp"; }
    bool NoScratchLeft() const { return fs::is_empty(Temporary()); }
    // sorvcon play without --instance, as a person runs it: on a scratch
    // instance, with the home given (the build tree's when empty).
    Outcome PlayAlone(const std::string& text, const std::string& home = {})
    {
        // The settings in front of the program hold for this one command and leave the test's
        // environment alone. Error output is joined to the rest, so that a test can search both in
        // one string.
        return Shell("TMPDIR='" + Temporary().string() + "' " + (home.empty() ? "" : "ZUNDER_HOME='" + home + "' ") +
                     "'" SORVCON "' play '" + Scenario(text) + "' 2>&1");
    }
    // A home of its own that reads the build tree's messages, statements
    // and templates: what is written below it can be seen.
    std::string PrivateHome()
    {
        // ZUNDER_HOME must be set for the test process, as its value goes into a path unchecked.
        // The scripts folder is a real, empty one and no log folder is made, so a script or log
        // written here stands out. A second call in one test would throw, since the links exist
        // already.
        const fs::path home = folder / "home";
        fs::create_directories(home / "sysman/scripts");
        for (const char* data : {"msg", "sql", "res"})
            fs::create_directory_symlink(fs::path(std::getenv("ZUNDER_HOME")) / data, home / data);
        return home.string();
    }
};

TEST_F(PlayTest, AScenarioRunsOnTheConsolesInstanceAndItsChangeStays)
{
    const std::string path = Scenario("start group 2\n"
                                      "type \"redo02c.log\" into \"File name\"\n"
                                      "click \"Add\"\n"
                                      "press OK\n"
                                      "expect result ok\n");
    const Outcome run = Console("play '" + path + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("sent: ADD LOG MEMBERS 'redo02c.log' TO LOG GROUP 2\n"), std::string::npos) << run.output;
    // A separate run of the console lists the new member, so the change outlived the play.
    EXPECT_NE(Console("groups").output.find("redo02b.log\n    redo02c.log\n"), std::string::npos);
}

TEST_F(PlayTest, TheStatusSaysWhetherAScenarioFailedOrCouldNotBeRead)
{
    struct Case {
        const char* text;
        int status;
        const char* shown;
    };
    const Case cases[] = {
        {"start group 2\npress Cancel\nexpect result ok\n", 1, "s.scn:3: expected the result ok, seen 2"},
        {"start group 2\nwiggle\n", 2, "s.scn:2: unknown action or check"},
        {"start group 2\n", 1, "s.scn:1: nothing closes the sheet"},
    };
    for (const Case& c : cases) {
        const Outcome run = Console("play '" + Scenario(c.text) + "'");
        EXPECT_EQ(run.status, c.status) << c.text << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << c.text << run.output;
    }
    // Without a display the graphical desktop cannot start, wherever the test runs.
    const char* display = std::getenv("DISPLAY");
    // The text is copied because the pointer from getenv need not stay valid once the variable is
    // removed. The pointer itself still tells whether there was a variable to put back.
    const std::string kept = display ? display : "";
    ::unsetenv("DISPLAY");
    const Outcome gui = Console("play '" + Scenario("start group 2\n") + "' --desktop gui");
    if (display)
        ::setenv("DISPLAY", kept.c_str(), 1);
    EXPECT_EQ(gui.status, 2);
    EXPECT_NE(gui.output.find("The graphical desktop is not at hand"), std::string::npos) << gui.output;
}

TEST_F(PlayTest, AScenarioCommandTouchesNeitherAnotherInstanceNorAFileOutsideTheScratchFolder)
{
    const std::string elsewhere = (folder / "x.bdf").string();
    // The command names the person's real instance, which is there and has a group 2, so only the
    // refusal keeps the drop from being carried out.
    const Outcome drop = PlayAlone("command --instance " + instance() + " drop-group --group 2 --yes\n");
    EXPECT_EQ(drop.status, 2) << drop.output;
    EXPECT_NE(drop.output.find("s.scn:1: a scenario's command runs on the player's instance"), std::string::npos)
        << drop.output;
    EXPECT_NE(Console("groups").output.find("group 2"), std::string::npos) << "the real instance keeps its group";
    const Outcome replace = PlayAlone("start group 1\npress Cancel\ncommand backup --tablespace USERS --script " +
                                      elsewhere + " --replace yes\n");
    EXPECT_EQ(replace.status, 2) << replace.output;
    EXPECT_NE(replace.output.find("s.scn:3: backup --script \"" + elsewhere + "\" lies outside the scratch folder"),
              std::string::npos)
        << replace.output;
    EXPECT_EQ(replace.output.find("start: group 1"), std::string::npos) << "refused before anything ran";
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_TRUE(NoScratchLeft());
}

TEST_F(PlayTest, WithoutAnInstanceTheCommandsWriteTheirScriptAndLogBelowTheScratchFolder)
{
    const std::string home = PrivateHome();
    // No --script is given, so the backup writes to its default place below the home. The expect
    // line finds that file below the scratch folder, and run-backup reaches the same file through
    // ${HOME}.
    const Outcome run = PlayAlone("command backup --tablespace USERS --tape ${SCRATCH}/users.tar\n"
                                  "expect file \"${SCRATCH}/home/sysman/scripts/zkxback.bdf\" lines 10\n"
                                  "command run-backup --script ${HOME}/sysman/scripts/zkxback.bdf\n",
                                  home);
    EXPECT_EQ(run.status, 0) << run.output;
    // The output keeps the word ${HOME} in place of the folder's path, which differs from one play
    // to the next.
    EXPECT_NE(run.output.find("Backup script: ${HOME}/sysman/scripts/zkxback.bdf"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Log: ${HOME}/sysman/log/zkxback-"), std::string::npos) << run.output;
    // The home given to the program stays as PrivateHome made it: no script in the folder and no
    // log folder at all.
    EXPECT_TRUE(fs::is_empty(fs::path(home) / "sysman/scripts"));
    EXPECT_FALSE(fs::exists(fs::path(home) / "sysman/log"));
    EXPECT_TRUE(NoScratchLeft());
}

// Every file below folder, with its bytes.
std::map<std::string, std::string> FilesBelow(const fs::path& folder)
{
    // Keyed by the path relative to folder, two such maps are equal only if the same files are
    // there with the same bytes. Folders themselves are left out, and a missing folder throws.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadFileBytes(entry.path());
    }
    return files;
}

TEST_F(PlayTest, APlayNeitherReadsNorWritesThePersonsRememberedChoices)
{
    // The test process must have XDG_STATE_HOME set, as the value is used without a check.
    const fs::path state = std::getenv("XDG_STATE_HOME");
    ASSERT_EQ(Console("backup --tablespace TOOLS --directory '" + (folder / "b").string() + "' --script '" +
                      (folder / "t.bdf").string() + "'")
                  .status,
              0);
    const auto remembered = FilesBelow(state);
    // The one file is the record of the TOOLS backup. If it were missing, the later comparison
    // would prove nothing about the person's choices.
    ASSERT_EQ(remembered.size(), 1u);
    // Had the play read the person's choices, TOOLS would be chosen and the first backup would finish.
    const std::string text = "command backup --directory ${SCRATCH}/b --script ${SCRATCH}/a.bdf expect status 1\n"
                             "command backup --tablespace USERS --directory ${SCRATCH}/b --script ${SCRATCH}/a.bdf\n"
                             "command backup --directory ${SCRATCH}/b --script ${SCRATCH}/c.bdf\n";
    // The first backup names no tablespace and has to fail with status 1, the second chooses
    // USERS, and the third names none but finds USERS from the second. This run is on the
    // console's instance, the next on a scratch one.
    const Outcome own = Console("play '" + Scenario(text) + "'");
    EXPECT_EQ(own.status, 0) << own.output;
    EXPECT_NE(own.output.find("Tablespaces as chosen before: USERS"), std::string::npos)
        << "the play remembers in its own folder" << own.output;
    const Outcome alone = PlayAlone(text);
    EXPECT_EQ(alone.status, 0) << alone.output;
    // Compared after both plays, so a write by either of them shows.
    EXPECT_EQ(FilesBelow(state), remembered);
    EXPECT_TRUE(NoScratchLeft());
}

TEST_F(PlayTest, AScriptThatCopiesOutsideTheScratchFolderIsRefusedAsItsRunComes)
{
    // Written on the person's instance, to be run by a scenario on its scratch one.
    const std::string script = (folder / "outside.bdf").string();
    const std::string tape = (folder / "outside.tar").string();
    // Writing the script copies nothing yet. The tape file would come into being only when the
    // script is run, which is why its absence at the end shows that the run was refused.
    ASSERT_EQ(Console("backup --tablespace USERS --tape '" + tape + "' --script '" + script + "'").status, 0);
    const Outcome run = PlayAlone("command run-backup --script " + script + "\n");
    EXPECT_EQ(run.status, 2) << run.output;
    // Both paths are named: the script that was asked for and the destination found inside it.
    EXPECT_NE(run.output.find("s.scn:1: the destination of the script \"" + script + "\", \"" + tape +
                              "\" lies outside the scratch folder"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(tape));
}

TEST_F(PlayTest, AScenarioCannotPlayAScenarioItselfIncluded)
{
    // This is the path Scenario writes to, so the command names the very file it stands in. Were
    // it obeyed, each play would start another without end.
    const std::string self = (folder / "s.scn").string();
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "on the console's instance" : "on a scratch instance");
        const std::string text = "command play " + self + "\n";
        // The run on the console's own instance gets the same TMPDIR as PlayAlone gives, so the
        // check for leftovers covers both.
        const Outcome run = own ? Shell("TMPDIR='" + Temporary().string() + "' '" SORVCON "' --instance '" +
                                        instance() + "' play '" + Scenario(text) + "' 2>&1")
                                : PlayAlone(text);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("s.scn:1: a scenario's command cannot play a scenario"), std::string::npos)
            << run.output;
        EXPECT_TRUE(NoScratchLeft());
    }
}

TEST_F(PlayTest, AFailureBeforeThePlayStartsIsReportedNotThrown)
{
    // The folder called missing is never made. An exception that got out of the program would end
    // it by a signal and without the advice on TMPDIR.
    const Outcome run = Shell("TMPDIR='" + (folder / "missing").string() + "' '" SORVCON "' play '" +
                              Scenario("command groups\n") + "' 2>&1");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("error: No scratch folder can be made"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Set TMPDIR to a writable folder."), std::string::npos) << run.output;
}

TEST_F(PlayTest, APlayEndedByASignalLeavesNoScratchFolder)
{
    // The play waits for a writer on the pipe, as long as it takes.
    const std::string pipe = (folder / "pipe").string();
    // Opening a named pipe for reading blocks until someone opens it for writing. Nobody does
    // here, so the play stays at its check until the signal comes.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string scenario = Scenario("expect file \"" + pipe + "\" lines 1\n");
    // SIGKILL cannot be caught, so no handler in the player could clear up after it. That case
    // passes only if another process removes the folder.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL, SIGSEGV}) {
        SCOPED_TRACE(::strsignal(signal));
        const pid_t player = ::fork();
        ASSERT_GE(player, 0);
        // The child must leave through execl or _exit. If it went on, a second copy of the test
        // program would run the rest of the loop.
        if (player == 0) {
            ::setenv("TMPDIR", Temporary().c_str(), 1);
            // An ignored signal stays ignored across exec. Without this, a test run started with
            // SIGHUP ignored, as nohup does, would hand that on to the player.
            for (const int reset : {SIGINT, SIGTERM, SIGHUP})
                ::signal(reset, SIG_DFL);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::execl(SORVCON, SORVCON, "play", scenario.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Its scratch instance made, the play is at the check that waits.
        const auto started = std::chrono::steady_clock::now();
        // A folder that cannot be opened and a dictionary that is not there yet both count as not
        // made, and the loop below asks again.
        auto scratchMade = [&] {
            std::error_code gone;
            for (const auto& entry : fs::directory_iterator(Temporary(), gone))
                if (fs::exists(entry.path() / "instance/dictionary.db", gone))
                    return true;
            return false;
        };
        // Looks every 10 milliseconds. The 30 seconds count from one start time, which the wait
        // for the removal uses too, so both waits together share them.
        while (!scratchMade() && std::chrono::steady_clock::now() - started < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int status = 0;
        // With WNOHANG waitpid gives 0 while the child is still running. Any other answer means
        // the play is over and the signal would test nothing.
        ASSERT_EQ(::waitpid(player, &status, WNOHANG), 0) << "the play ended before the signal";
        // The loop may also have ended by its time limit, so the scratch instance is asked for
        // once more.
        ASSERT_TRUE(scratchMade());
        ::kill(player, signal);
        // This waits until the player is really gone and collects it, so no zombie is left for the
        // next signal.
        ASSERT_EQ(::waitpid(player, &status, 0), player);
        // Ending by the signal or with a status other than 0 will both do. Only a play that
        // reports success is wrong.
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The watcher removes it once the player is gone.
        while (!NoScratchLeft() && std::chrono::steady_clock::now() - started < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The next pass needs this as well: an old scratch instance would make scratchMade true
        // before the new player has made its own.
        EXPECT_TRUE(NoScratchLeft());
    }
}

} // namespace
