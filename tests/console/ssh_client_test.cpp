// The console's ssh client against a stand-in ssh first on PATH: a shell
// script that writes down the words it was given and answers as OpenSSH
// does (its own error lines, exit status 255), or never answers at all.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "console/remote_fixture.h"

// Drives the built console against a shell script named ssh, and judges it by its exit status, its
// two outputs and the words the script was given. A test first writes the script with StandIn() or
// Failing(), then runs the console through Remote(), which puts the script's folder first on PATH,
// and may read the recorded words back with Words(). The steps meet in files below the fixture's
// folder: run.out and run.err hold the latest run, while ssh.words grows over the runs of a test
// until it is removed. The signal test spawns the console itself, since it needs a process it can
// signal while the command runs.
extern char** environ;

namespace {

// gtest builds a new fixture object for each test, so the script and ssh.words do not pass from
// one test to the next. Within one test they do, which is why a test that runs the console twice
// has to mind what the first run recorded.
class SshClientTest : public RemoteTest {
protected:
    // The folder must exist before StandIn() writes into it. A test that writes no script still
    // names it on PATH, as a folder where no ssh is found.
    void SetUp() override { std::filesystem::create_directories(folder / "bin"); }

    // The stand-in runs body (sh) after writing its words, one a line, to ssh.words.
    void StandIn(const std::string& body) const
    {
        // Calling StandIn() again puts another script in the same place, so one test can go
        // through several answers of ssh. The recorded words are left as they were.
        const std::filesystem::path script = folder / "bin" / "ssh";
        // The words are written before the body, so they are kept even if the body exits at once
        // or is killed, and the loop leaves "$@" whole for the body to go through again. Appending
        // matters because one console command may start ssh more than once. The redirection
        // belongs to the loop, so the file appears even for a start without words; its absence
        // therefore shows that the script did not run. printf '%s\n' writes a word unchanged,
        // where echo might take it for an option.
        WriteFileBytes(script, "#!/bin/sh\nfor word in \"$@\"; do printf '%s\\n' \"$word\"; done >> '" +
                                   (folder / "ssh.words").string() + "'\n" + body + "\n");
        ::chmod(script.c_str(), 0755);
    }
    // It prints OpenSSH's lines on standard error and fails as ssh fails.
    void Failing(const std::string& lines, int status = 255) const
    {
        // The quoted 'EOF' keeps the shell from expanding $, backquotes or backslashes in the
        // lines, so they come out exactly as the test spells them. No line may itself be EOF, or
        // the text would end there.
        StandIn("cat >&2 <<'EOF'\n" + lines + "\nEOF\nexit " + std::to_string(status));
    }
    // env sets this PATH for the console and what it starts; env itself is still found on the
    // test's own PATH. The system folders follow bin because the scripts need cat and sleep. The
    // caller's variables come last, so a PATH among them would win.
    ConsoleRun Remote(const std::string& arguments, const std::string& variables = "") const
    {
        return Console(arguments, "PATH='" + (folder / "bin").string() + ":/usr/bin:/bin' " + variables);
    }
    // Gives back the words of all recorded starts as one list with no mark between them, so a
    // caller must find a start by a word that belongs to it, as the host key test does with -v. An
    // empty word stays an empty string, and a word holding a newline would come back as two.
    std::vector<std::string> Words() const
    {
        std::istringstream in(ReadFileBytes(folder / "ssh.words"));
        std::vector<std::string> words;
        for (std::string word; std::getline(in, word);)
            words.push_back(word);
        return words;
    }
};

// The process is gone, or ended and waiting for its reaper (reparented,
// it may be no child of anyone here).
bool Gone(const std::string& pidLine)
{
    const std::string stat = "/proc/" + pidLine.substr(0, pidLine.find('\n')) + "/stat";
    // Up to 200 looks 10 ms apart, about 2 s, since a killed process may take a moment to
    // disappear. The file begins with the pid, the name in parentheses and the state; a name with
    // a space would shift the state, but "(sleep)" has none.
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(stat);
        std::string pid, name, state;
        if (!(in >> pid >> name >> state) || state == "Z")
            return true;
        ::usleep(10000);
    }
    // Still running after the 2 s. The sleepers of these tests last 30 s, so they do not end by
    // themselves within that time.
    return false;
}

// One row of the table below: said and status go into Failing(), shown and consoleStatus are
// compared with what the console then does. The entries of shown are parts of the message, so the
// wording around them may vary. The rows name their fields, and C++ requires those names in the
// order declared here.
struct Failure {
    const char* what;
    const char* said; // what the stand-in prints on standard error
    int status;       // and exits with
    std::vector<const char*> shown;
    int consoleStatus;
};

// ssh exits with 255 for its own failures, so for those rows the console has only the text to tell
// them apart. 126 and 127 stand for a command that was refused or not found on the far side. The
// console is expected to answer 4 in these rows, except for the gate's refusal, which gives 1.
TEST_F(SshClientTest, EachFailureOfSshIsToldAsWhatToDo)
{
    const Failure cases[] = {
        {.what = "closed port",
         .said = "ssh: connect to host 10.1.2.3 port 22: Connection refused",
         .status = 255,
         .shown = {"PROD@db1: nothing answers on port 22 of db1 (is sshd running there?)",
                   "ssh said: ssh: connect to host 10.1.2.3 port 22: Connection refused"},
         .consoleStatus = 4},
        {.what = "no answer",
         .said = "ssh: connect to host 10.1.2.3 port 22: Connection timed out",
         .status = 255,
         .shown = {"no answer from db1 in 10 s (the host is down, or a firewall drops the connection)"},
         .consoleStatus = 4},
        {.what = "no banner",
         .said = "Connection timed out during banner exchange\nConnection to 10.1.2.3 port 22 timed out",
         .status = 255,
         .shown = {"no answer from db1 in 10 s"},
         .consoleStatus = 4},
        {.what = "link lost mid-command",
         .said = "Timeout, server 10.1.2.3 not responding.",
         .status = 255,
         .shown = {"the connection to db1 was lost during sorvcon --instance PROD groups; the result is unknown"},
         .consoleStatus = 4},
        {.what = "host closed the session",
         .said = "Connection to 10.1.2.3 closed by remote host.",
         .status = 255,
         .shown = {"was lost during"},
         .consoleStatus = 4},
        {.what = "turned away before the login",
         .said = "kex_exchange_identification: Connection closed by remote host\nConnection closed by 10.1.2.3 port 22",
         .status = 255,
         .shown = {"closed the connection before the login"},
         .consoleStatus = 4},
        {.what = "key refused",
         .said = "sorv@10.1.2.3: Permission denied (publickey).",
         .status = 255,
         .shown = {"db1 did not accept the key for user sorv", "~sorv/.ssh/authorized_keys",
                   "command=\"sorvcon gate --read-only\",restrict ssh-ed25519"},
         .consoleStatus = 4},
        {.what = "host key changed",
         .said = "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
                 "@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\n"
                 "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
                 "IT IS POSSIBLE THAT SOMEONE IS DOING SOMETHING NASTY!\n"
                 "The fingerprint for the ED25519 key sent by the remote host is\n"
                 "SHA256:kXeuPuob/EbTLkvo+WAsgha7HyVkY+csx8AvzjPkveg.\n"
                 "Please contact your system administrator.\n"
                 "Offending ED25519 key in /home/dba/.ssh/known_hosts:3\n"
                 "  remove with:\n"
                 "  ssh-keygen -f \"/home/dba/.ssh/known_hosts\" -R \"db1\"\n"
                 "Host key for db1 has changed and you have requested strict checking.\n"
                 "Host key verification failed.",
         .status = 255,
         .shown = {"the host key of db1 has changed since it was recorded, so it was not contacted",
                   "The fingerprint for the ED25519 key sent by the remote host is "
                   "SHA256:kXeuPuob/EbTLkvo+WAsgha7HyVkY+csx8AvzjPkveg.",
                   "Offending ED25519 key in /home/dba/.ssh/known_hosts:3",
                   "ssh-keygen -lf /etc/ssh/ssh_host_ed25519_key.pub", "Only if they agree"},
         .consoleStatus = 4},
        {.what = "name not found",
         .said = "ssh: Could not resolve hostname db1: Name or service not known",
         .status = 255,
         .shown = {"the name db1 is not found"},
         .consoleStatus = 4},
        {.what = "no route",
         .said = "ssh: connect to host 10.1.2.3 port 22: No route to host",
         .status = 255,
         .shown = {"no route to db1"},
         .consoleStatus = 4},
        {.what = "anything else",
         .said = "/home/dba/.ssh/config: line 4: Bad configuration option: identityfil",
         .status = 255,
         .shown = {"ssh could not run sorvcon --instance PROD groups on db1 (status 255)",
                   "Bad configuration option: identityfil"},
         .consoleStatus = 4},
        {.what = "gate refused",
         .said = "sorvcon gate: refused: the command 'groups' is not allowed; it allows sorvcon --version "
                 "(sorvcon 0.9.0)",
         .status = 126,
         .shown = {"PROD@db1: the console on db1 (sorvcon 0.9.0) refused sorvcon --instance PROD groups: the command "
                   "'groups' is not allowed",
                   "An older console may not know the command yet"},
         .consoleStatus = 1},
        {.what = "no console on the host",
         .said = "bash: line 1: sorvcon: command not found",
         .status = 127,
         .shown = {"db1 has no sorvcon to run", "command not found"},
         .consoleStatus = 4},
    };
    // One entry serves the whole table. Other tests use PROD@db1 without writing a registry, so
    // the name alone is enough to give the instance and the host.
    WriteRegistry("[PROD@db1]\nhost = db1\n");
    // The script is replaced for each row, and the trace puts the row's name into a failure's
    // message. The checks are EXPECT, so one wrong row does not hide the rows after it.
    for (const Failure& failure : cases) {
        SCOPED_TRACE(failure.what);
        Failing(failure.said, failure.status);
        const ConsoleRun run = Remote("--instance PROD@db1 groups");
        EXPECT_EQ(run.status, failure.consoleStatus) << run.err;
        EXPECT_EQ(run.out, "");
        // rfind with position 0 can match only at the very start, so this asks for a prefix, not
        // for the words somewhere in the text.
        EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
        for (const char* part : failure.shown)
            EXPECT_NE(run.err.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << run.err;
    }
}

TEST_F(SshClientTest, AnUnknownHostKeyIsRefusedWithTheFingerprintTheHostPresents)
{
    // Asked again verbose (and with every login turned off), ssh names the key it saw.
    StandIn("for word in \"$@\"; do [ \"$word\" = -v ] && echo 'debug1: Server host key: ssh-ed25519 "
            "SHA256:T3stF1ngerpr1nt' >&2; done\n"
            "echo 'No ED25519 host key is known for db1 and you have requested strict checking.' >&2\n"
            "echo 'Host key verification failed.' >&2\nexit 255");
    // The script prints the fingerprint only when -v is among its words, so finding it in the
    // message below shows that the second, verbose ask took place and was read.
    const ConsoleRun run = Remote("--instance PROD@db1 tablespaces");
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.err.find("db1 is not known yet"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("The host presents ssh-ed25519 SHA256:T3stF1ngerpr1nt."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("never accepts a host key by itself"), std::string::npos) << run.err;
    // The second ask never offers a key nor runs the command.
    const std::vector<std::string> words = Words();
    // The first ask has no -v, so everything from the first -v on belongs to the later ask. Words
    // placed before -v in that ask are not looked at here.
    const auto probe = std::find(words.begin(), words.end(), "-v");
    ASSERT_NE(probe, words.end());
    const std::vector<std::string> asked(probe, words.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), "PubkeyAuthentication=no"), asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), "-N"), asked.end());
    // The destination comes last, so no remote command follows it.
    EXPECT_EQ(asked.back(), "db1");
    // With that setting ssh would record an unknown key by itself and go on.
    EXPECT_EQ(std::find(asked.begin(), asked.end(), "StrictHostKeyChecking=no"), asked.end());
}

TEST_F(SshClientTest, AKeyNotAcceptedNamesTheKeysSshOffered)
{
    // "ssh -G" shows the configuration without a connection; only the key that exists is named.
    WriteFileBytes(folder / "id_console", "key");
    // The script plays two parts: with -G it prints a configuration and exits with 0, otherwise it
    // refuses the key. The tilde stands inside single quotes, so the shell does not expand it and
    // the console receives it as written.
    StandIn("for word in \"$@\"; do [ \"$word\" = -G ] && { printf 'user sorv\\nidentityfile "
            "~/.ssh/id_missing_here\\nidentityfile " +
            (folder / "id_console").string() +
            "\\n'; exit 0; }; done\n"
            "echo 'sorv@10.1.2.3: Permission denied (publickey).' >&2\nexit 255");
    const ConsoleRun run = Remote("--instance PROD@db1 groups");
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.err.find("ssh offered " + (folder / "id_console").string() +
                           ": the line takes the public key of one (" + (folder / "id_console").string() + ".pub)."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("id_missing_here"), std::string::npos) << run.err;
}

TEST_F(SshClientTest, ACommandPastItsDeadlineIsStoppedWithEverythingItStarted)
{
    // The link answers keepalives, but the command never ends.
    StandIn("sleep 30 &\necho $! > '" + (folder / "sleeper").string() + "'\nwait");
    // The steady clock is not moved by changes of the system time, so the measured span can be
    // trusted to be elapsed time.
    const auto begun = std::chrono::steady_clock::now();
    const ConsoleRun run = Remote("--instance PROD@db1 groups", "SORV_REMOTE_TIMEOUT=1");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.err.find("PROD@db1: sorvcon --instance PROD groups gave no result within 1 s, so it was stopped"),
              std::string::npos)
        << run.err;
    // The deadline is 1 s and the sleeper lasts 30 s. A limit of 10 s leaves room for a slow
    // machine and still fails if the console waited for the sleeper to end.
    EXPECT_LT(seconds, 10);
    // The stand-in's own child went with it: it was in the stand-in's process group.
    EXPECT_TRUE(Gone(ReadFileBytes(folder / "sleeper"))) << "the command's child still runs";
}

TEST_F(SshClientTest, ASignalToTheConsoleStopsSshAndWhatItStarted)
{
    // ssh is in a process group of its own, where the terminal's Ctrl-C does not reach it.
    StandIn("echo $PPID > '" + (folder / "console.pid").string() + "'\nsleep 30 &\necho $! > '" +
            (folder / "sleeper").string() + "'\nwait");
    // exec lets the spawned shell become env, and env becomes the console, all under one pid. The
    // waitpid() on that pid below therefore gives the console's own status and not that of a shell
    // in between.
    const std::string line =
        "exec " + CommandLine("--instance PROD@db1 groups", "PATH='" + (folder / "bin").string() + ":/usr/bin:/bin'");
    pid_t shell = -1;
    const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
    ASSERT_EQ(::posix_spawn(&shell, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // Waits at most 500 times 10 ms, about 5 s. The size is checked as well because the shell
    // creates the file before echo fills it. The script writes console.pid first, so once sleeper
    // has content the console's pid is there to read.
    for (int i = 0; i < 500 && !(std::filesystem::exists(folder / "sleeper") &&
                                 std::filesystem::file_size(folder / "sleeper") > 0);
         ++i)
        ::usleep(10000);
    const std::string console = ReadFileBytes(folder / "console.pid");
    // The signal goes to this one process, not to a group, so the end of ssh and its child has to
    // be the console's doing. stoi stops at the newline after the number.
    ASSERT_EQ(::kill(std::stoi(console), SIGTERM), 0);
    int raw = 0;
    ASSERT_EQ(::waitpid(shell, &raw, 0), shell);
    const ConsoleRun run = Finished(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1);
    // SIGTERM is 15, so 143 is expected, and as a normal exit: a console killed outright by the
    // signal would give -1 from the line above.
    EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
    EXPECT_NE(run.err.find("PROD@db1: sorvcon --instance PROD groups was interrupted (Terminated) and stopped; the "
                           "result is unknown."),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(Gone(ReadFileBytes(folder / "sleeper"))) << "what ssh started outlived the console";
}

TEST_F(SshClientTest, ItsWordsAskForNoTerminalNoQuestionAndABoundedConnect)
{
    StandIn("echo 'Redo log groups of PROD:'\necho '  group 1  size 1024K'\necho 'a warning' >&2");
    WriteRegistry("[PROD@db1]\nhost = db1\nuser = sorv\nport = 2222\n[NOSHARE@db2]\nhost = db2\nshare = no\n");
    const std::filesystem::path runtime = folder / "run";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    // CommandLine() first removes XDG_RUNTIME_DIR from the environment, so a shared connection is
    // possible only because it is named again here.
    const ConsoleRun run = Remote("--instance PROD@db1 groups", "XDG_RUNTIME_DIR='" + runtime.string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // The heading holds the time of the listing, which changes with each run. The text before the
    // time and the text after it are therefore checked separately.
    EXPECT_EQ(run.out.rfind("On db1 (PROD@db1), as listed at ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find(" UTC:\nRedo log groups of PROD:\n  group 1  size 1024K\n"), std::string::npos) << run.out;
    // What the remote side wrote on standard error comes through, marked with its instance.
    EXPECT_EQ(run.err, "PROD@db1: a warning\n");

    const std::vector<std::string> words = Words();
    // %C is for ssh to expand, into a hash that differs by connection, so it must reach the script
    // literally.
    const std::string control = "ControlPath=" + (runtime / "sorv" / "ssh").string() + "/%C";
    // These words are looked for one by one, wherever they stand. An interval of 5 s and a count
    // of 3 make ssh give up a silent link after about 15 s.
    for (const std::string expected :
         {"-T", "BatchMode=yes", "StrictHostKeyChecking=yes", "ConnectTimeout=10", "ServerAliveInterval=5",
          "ServerAliveCountMax=3", "ControlMaster=auto", control.c_str(), "ControlPersist=60"})
        EXPECT_NE(std::find(words.begin(), words.end(), expected), words.end()) << expected;
    // Options end before the destination, so no registry value is read as one.
    const std::vector<std::string> tail = {"-l",  "sorv",    "-p",         "2222", "--",
                                           "db1", "sorvcon", "--instance", "PROD", "groups"};
    // Without enough words, end() minus the tail's size would point before the beginning of the
    // vector, so this has to stop the test and not merely note a failure.
    ASSERT_GE(words.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(words.end() - tail.size(), words.end()), tail);
    EXPECT_EQ(std::filesystem::status(runtime / "sorv" / "ssh").permissions(), std::filesystem::perms::owner_all);

    // share = no, and no runtime folder, each keep the connection to the one command.
    std::filesystem::remove(folder / "ssh.words");
    // The first run's words held ControlMaster=auto, so the file was removed first. Both runs
    // below are recorded into one new file, and the single search for that word then covers the
    // two of them.
    ASSERT_EQ(Remote("--instance NOSHARE@db2 groups --json", "XDG_RUNTIME_DIR='" + runtime.string() + "'").status, 0);
    ASSERT_EQ(Remote("--instance PROD@db1 groups --json").status, 0);
    const std::vector<std::string> unshared = Words();
    EXPECT_EQ(std::find(unshared.begin(), unshared.end(), "ControlMaster=auto"), unshared.end());
    EXPECT_NE(std::find(unshared.begin(), unshared.end(), "--json"), unshared.end());
}

TEST_F(SshClientTest, AJsonListingIsTheDocumentAloneAndARemoteErrorKeepsItsStatus)
{
    StandIn("echo '{\"instance\":\"PROD\",\"groups\":[]}'");
    const ConsoleRun json = Remote("--instance PROD@db1 groups --json");
    EXPECT_EQ(json.status, 0) << json.err;
    // The whole output is compared, so the "On db1 ..." heading of a plain listing would fail
    // here.
    EXPECT_EQ(json.out, "{\"instance\":\"PROD\",\"groups\":[]}\n");

    // The console there ran and failed: its own words and status, marked with the instance.
    StandIn("echo 'error: the dictionary cannot be read' >&2\nexit 1");
    const ConsoleRun failed = Remote("--instance PROD@db1 tablespaces");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "PROD@db1: error: the dictionary cannot be read\n");

    // Nothing the host sends can drive this terminal.
    StandIn("printf 'Redo log groups of \\033[2J:\\n'");
    // The shell's printf turns \033 into a real escape byte, and ESC [2J would clear the screen.
    // The console must show the byte as the four characters \x1b and leave the rest of the line as
    // it was.
    const ConsoleRun shown = Remote("--instance PROD@db1 groups");
    EXPECT_NE(shown.out.find("Redo log groups of \\x1b[2J:\n"), std::string::npos) << shown.out;
}

TEST_F(SshClientTest, OnlyTheListingsRunOnAnotherHostAndAFolderStaysAFolder)
{
    // A script that succeeds makes a slip visible: if a refused command reached ssh, it would end
    // with 0 and leave ssh.words behind.
    StandIn("exit 0");
    const ConsoleRun drop = Remote("--instance PROD@db1 drop-group --group 1 --yes");
    EXPECT_EQ(drop.status, 1);
    EXPECT_NE(drop.err.find("PROD@db1 is an instance on db1, where only groups and tablespaces run"), std::string::npos)
        << drop.err;
    EXPECT_NE(Remote("--instance PROD@db1").err.find("the prompt is for this host's instances"), std::string::npos);
    EXPECT_NE(Remote("--instance PROD@db1 groups --limit 3").err.find("The word --limit was not understood"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "ssh.words")) << "ssh was started for a refused command";
    EXPECT_EQ(Remote("--instance PROD@db1 groups --help").status, 0);

    // A '/' keeps the old meaning: a folder, never a host.
    const ConsoleRun local = Remote("--instance '" + (folder / "PROD@db1").string() + "' init-demo");
    EXPECT_EQ(local.status, 0) << local.err;
    // ssh.words is looked for again because the help request and the local command came after the
    // first look.
    EXPECT_FALSE(std::filesystem::exists(folder / "ssh.words"));
}

TEST_F(SshClientTest, WithoutSshTheConsoleSaysWhatToInstall)
{
    // Uses Console() and not Remote(), whose PATH goes on to /usr/bin, where a real ssh may be
    // installed. The bin folder is empty here, since no script was written.
    const ConsoleRun run = Console("--instance PROD@db1 groups", "PATH='" + (folder / "bin").string() + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("ssh cannot be started (ssh: No such file or directory); install the ssh client"),
              std::string::npos)
        << run.err;
}

TEST_F(SshClientTest, InstancesListsEveryEntryWithItsStatus)
{
    EXPECT_NE(Console("instances").out.find("No instances are registered: "), std::string::npos);

    // A real instance is made for the LOCAL entry; its 3 groups and 4 tablespaces are expected
    // below. The folder of GONE is never made.
    ASSERT_EQ(Console("--instance '" + (folder / "local").string() + "' init-demo --name LOCAL").status, 0);
    // db1 answers, db2 refuses the connection.
    StandIn("for word in \"$@\"; do [ \"$word\" = db2 ] && { echo 'ssh: connect to host db2 port 22: Connection "
            "refused' >&2; exit 255; }; done\n"
            "printf 'Redo log groups of PROD:\\n  group 1  size 1024K\\n    a.log\\n  group 2  size 1024K\\n'");
    WriteRegistry("[LOCAL]\nfolder = " + (folder / "local").string() +
                  "\n[GONE]\nfolder = " + (folder / "gone").string() +
                  "\n[PROD@db1]\nhost = db1\n[SALES@db2]\nhost = db2\n[ODD]\nhost = x\n"
                  "colour = blue\n");
    const ConsoleRun run = Remote("instances");
    // GONE, SALES@db2 and ODD fail here, and the entries are still listed to the end.
    EXPECT_EQ(run.status, 1) << "not every entry answers";
    const std::string expected = "Instances in " + (folder / "config" / "sorv" / "instances.conf").string() +
                                 ":\n"
                                 "  LOCAL  local, " +
                                 (folder / "local").string() +
                                 "\n"
                                 "      ok: instance LOCAL, 3 redo log groups, 4 tablespaces\n"
                                 "  GONE  local, " +
                                 (folder / "gone").string() +
                                 "\n"
                                 "      no instance in this folder\n"
                                 "  PROD@db1  on db1 as PROD\n"
                                 "      ok: 2 redo log groups (answered in ";
    // The expected text stops before the answer time, which varies, so only that many characters
    // are compared. The 2 groups of PROD@db1 match the script's two group lines; its a.log line is
    // not counted as one.
    EXPECT_EQ(run.out.substr(0, expected.size()), expected) << run.out;
    EXPECT_NE(run.out.find("  SALES@db2  on db2 as SALES\n      SALES@db2: nothing answers on port 22 of db2"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  ODD  on x as ODD\n      "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(":11: unknown key 'colour'"), std::string::npos) << run.out;
}

} // namespace
