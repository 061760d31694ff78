// restore-backup in the console program as shipped: it asks before it
// replaces datafiles (No when Enter alone is typed), refuses to go on
// without a terminal to ask at unless told --yes, and a restore killed
// while it fetched its copies is cleaned up by the next command.

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/jobs/restore_fixture.h"

namespace fs = std::filesystem;

namespace {

// Starts the console program and judges it by its exit status, by what it prints and by the
// digests of the datafiles. Console runs it with its output in a file and no terminal to ask at,
// OnATerminal runs it on a pseudo-terminal and types the answer; both keep the output for Said,
// which thus speaks of the latest of these calls. The datafiles are scribbled over after the
// backup, so a restore that took place shows in the digests and one that did not leaves them as
// scribbled.
class RestoreConsoleTest : public RestoreTest {
protected:
    int Console(const std::vector<std::string>& args)
    {
        std::vector<std::string> words = {"--instance", InstanceFolder()};
        words.insert(words.end(), args.begin(), args.end());
        const int status = ExitOf(StartConsole(words, Output()));
        m_said = ReadFileBytes(Output());
        return status;
    }

    // The console on a terminal of its own, answering the question with typed.
    int OnATerminal(const std::vector<std::string>& args, const std::string& typed)
    {
        std::vector<std::string> words = {std::string(std::getenv("ZUNDER_HOME")) + "/bin/sorvcon", "--instance",
                                          InstanceFolder()};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // argv points into the strings of words, so words must not change from here to execv.
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        int terminal = -1;
        // The child gets a new session with the pseudo-terminal as its input, output and error, so
        // the console finds a terminal to ask at.
        const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
        if (child == 0) {
            execv(argv[0], argv.data());
            // _exit leaves out the exit handlers and the flushing of buffers copied from the test
            // program, which must happen once, in the parent.
            _exit(127);
        }
        m_said.clear();
        bool answered = false;
        char buffer[4096];
        // Ends when the child closes its side, which Linux reports on this end as the error EIO
        // and not as an end of file.
        for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
            m_said.append(buffer, static_cast<size_t>(got));
            // Searches all that was said so far, since the question may arrive split over two
            // reads; answered keeps the reply from being typed again at the next read.
            if (!answered && Contains(m_said, "[y/N] ")) {
                answered = true;
                EXPECT_EQ(write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
            }
        }
        close(terminal);
        return ExitOf(child);
    }

    std::string Output() const { return (Work() / "console.out").string(); }
    const std::string& Said() const { return m_said; }

private:
    std::string m_said;
};

TEST_F(RestoreConsoleTest, ItAsksBeforeItReplacesDatafilesAndNoIsTheDefault)
{
    const RestoreOptions from = BackUp("offline", {"USERS"}, Kind::Folder);
    const std::map<std::string, std::string> backedUp = Digests();
    Scribble({"USERS"});
    const std::map<std::string, std::string> scribbled = Digests();

    EXPECT_EQ(Console({"restore-backup", from.runFolder}), 1) << Said();
    EXPECT_TRUE(Contains(Said(), "there is no terminal to ask at: give --yes to go ahead")) << Said();
    EXPECT_EQ(OnATerminal({"restore-backup", from.runFolder}, "\n"), 1) << Said();
    EXPECT_TRUE(Contains(Said(), "Replace the 1 datafiles of USERS with the copies from the folder " + from.runFolder))
        << Said();
    EXPECT_TRUE(Contains(Said(), "USERS is offline while they are swapped.")) << Said();
    EXPECT_TRUE(Contains(Said(), "refused: the restore was not confirmed; nothing was changed")) << Said();
    EXPECT_EQ(Digests(), scribbled);
    EXPECT_TRUE(Leftovers().empty()) << Joined(Leftovers());

    EXPECT_EQ(OnATerminal({"restore-backup", from.runFolder}, "y\n"), 0) << Said();
    EXPECT_EQ(Digests(), backedUp);
    // The restore just confirmed has put the files back, so they are scribbled over again to give
    // --yes something to restore.
    Scribble({"USERS"});
    EXPECT_EQ(Console({"restore-backup", from.runFolder, "--yes"}), 0) << Said();
    EXPECT_TRUE(Contains(Said(), "result: complete: restored 1 files")) << Said();
    EXPECT_TRUE(Contains(Said(), "Log: " + std::string(std::getenv("ZUNDER_HOME")) + "/sysman/log/restore-")) << Said();
    EXPECT_EQ(Digests(), backedUp);
    EXPECT_EQ(States(), AllOnline());

    // Neither a plan nor a restore into a folder asks.
    EXPECT_EQ(Console({"restore-backup", from.runFolder, "--dry-run"}), 0) << Said();
    EXPECT_EQ(Console({"restore-backup", from.runFolder, "--to", (Work() / "out").string()}), 0) << Said();
    EXPECT_EQ(Console({"restore-backup", "--tape", "x", from.runFolder}), 1) << Said();
    EXPECT_TRUE(Contains(Said(), "Give one backup to restore from")) << Said();
}

TEST_F(RestoreConsoleTest, ARestoreKilledWhileItFetchesIsCleanedUpByTheNextCommand)
{
    RestoreOptions from = BackUp("offline", {"USERS", "INDX"}, Kind::Command);
    Scribble({"USERS", "INDX"});
    const std::map<std::string, std::string> scribbled = Digests();
    // The first file comes at once, the second takes its time.
    const std::string slow =
        "sh -c 'case \"$1\" in *indx01*) sleep 30;; esac; cp \"" + Store() + "/$(basename \"$1\")\" \"$2\"' sh %s %d";
    // Killed outright twice: once run-backup cleans up, once end-backup.
    const struct {
        int signal;
        const char* next;
    } ways[] = {{SIGINT, ""}, {SIGKILL, "run-backup"}, {SIGKILL, "end-backup"}};
    for (const auto& [signal, next] : ways) {
        SCOPED_TRACE(signal == SIGINT ? "Ctrl-C" : std::string("killed outright, then ") + next);
        const pid_t console = StartConsole({"--instance", InstanceFolder(), "restore-backup", "--manifest",
                                            from.manifest, "--fetch-command", slow, "--yes"},
                                           Output());
        bool fetching = false;
        // Waits up to 200 times 50 ms, 10 seconds, well within the 30 that the fetch of indx01.dbf
        // sleeps, so the signal arrives while the copies are incomplete.
        for (int i = 0; i < 200 && !fetching; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            fetching = Contains(ReadFileBytes(Output()), "indx01.dbf (process ");
        }
        ASSERT_TRUE(fetching) << ReadFileBytes(Output());
        // A terminal sends Ctrl-C to the whole foreground process group, so the negative number
        // signals the console's group, which the console must lead. SIGKILL goes to the console
        // alone and leaves the fetch command running.
        kill(signal == SIGINT ? -console : console, signal);
        const int status = ExitOf(console);
        const std::string said = ReadFileBytes(Output());
        if (signal == SIGINT) {
            EXPECT_EQ(status, 2) << said;
            EXPECT_TRUE(Contains(said, "No datafile was replaced and no state changed; the copies written were "
                                       "removed."))
                << said;
            EXPECT_TRUE(Leftovers().empty()) << Joined(Leftovers());
        } else {
            EXPECT_EQ(status, 128 + SIGKILL);
            const size_t started = said.rfind("(process ");
            ASSERT_NE(started, std::string::npos) << said;
            // 9 is the length of '(process ', and stol stops at the first character that is no
            // digit, so '(process 4321)' gives 4321. The fetch command's group is killed here
            // because it outlived the console and would wake from its sleep to write its copy.
            kill(-static_cast<pid_t>(std::stol(said.substr(started + 9))), SIGKILL);
            EXPECT_FALSE(Leftovers().empty());
            // A plan meanwhile says what the next restore puts right first, and changes nothing.
            EXPECT_EQ(Console({"restore-backup", "--manifest", from.manifest, "--fetch-command", slow, "--dry-run"}), 0)
                << Said();
            EXPECT_TRUE(Contains(Said(), "was cut short while it wrote its copies: the tablespace USERS keeps its "
                                         "datafiles, none of which was replaced yet;"))
                << Said();
            EXPECT_TRUE(Contains(Said(), "the restore does that first")) << Said();
            EXPECT_FALSE(Leftovers().empty());
            if (std::string(next) == "run-backup") {
                // Backs up TOOLS, which the restore did not touch, so the cleaning up comes from
                // starting a run and not from the tablespace chosen.
                const std::string script =
                    WriteScript(Definition("online", {"TOOLS"}, CopyProcedure::ToDirectory, Store()), "next.bdf");
                EXPECT_EQ(Console({"run-backup", "--script", script}), 0) << Said();
            } else {
                EXPECT_EQ(Console({"end-backup"}), 0) << Said();
            }
            EXPECT_TRUE(Contains(Said(), "recovered: a restore from the command sh with the manifest " + from.manifest +
                                             " by process " + std::to_string(console) +
                                             " was cut short while it wrote its copies"))
                << Said();
            EXPECT_TRUE(Contains(Said(), "recovered: the tablespace INDX keeps its datafiles")) << Said();
            EXPECT_TRUE(Leftovers().empty()) << Joined(Leftovers());
        }
        // No round may replace a datafile, so the next one starts from the same scribbled state.
        EXPECT_EQ(Digests(), scribbled);
        EXPECT_EQ(States(), AllOnline());
    }
}

} // namespace
