// sorvcon schedule as a person uses it, on each engine through stand-ins
// that record every call: the exact calls of add, list, run and remove,
// a unit's ExecStart run as systemd would run it, a crontab line run as
// cron would, and nothing half-made when a step fails.

#include <nlohmann/json.hpp>

#include <filesystem>

#include "jobs/schedule_units.h"
#include "support/childprocess.h"
#include "tests/jobs/schedule_fixture.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Returns what follows ExecStart= on its line of a unit file, or an empty string when no line
// starts with it. The newline in the pattern ties the match to the start of a line; the 11
// characters skipped are that newline and the ten of ExecStart=. If the text ends without a
// newline, substr stops at its end.
std::string ExecStartOf(const std::string& service)
{
    const size_t at = service.find("\nExecStart=");
    return at == std::string::npos ? "" : service.substr(at + 11, service.find('\n', at + 1) - at - 11);
}

class ScheduleConsoleTest : public ScheduleTest {
protected:
    // Returns the job records newest first, so runs[0] is the job just made. It goes through
    // Console() and so replaces what Said() holds: check an earlier command's output before
    // calling it.
    nlohmann::json Runs()
    {
        EXPECT_EQ(Console({"jobs", "--json"}), 0) << Said();
        return nlohmann::json::parse(Said()).at("runs");
    }
};

// Takes one systemd schedule through add, list, two runs and remove. Calls() empties the record
// when it reads it, so each comparison covers only the calls since the one before, and their order
// counts.
TEST_F(ScheduleConsoleTest, SystemdTimerAddListRunRemoveMakeTheseCallsAndTheUnitRunsTheBackup)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    const std::string script = OddScript(dest);
    const std::string timer = "sorv-backup-nightly.timer";

    ASSERT_EQ(Console({"schedule", "add", "--script", script, "--on-calendar", "Mon,Fri 02:30", "--name", "nightly",
                       "--keep-last", "1"}),
              0)
        << Said();
    EXPECT_EQ(Calls(), (Lines{"crontab -l", "systemctl --user show-environment", "systemctl --user daemon-reload",
                              "systemctl --user enable --now " + timer,
                              "loginctl show-user " + UserName() + " -p Linger --value"}));
    EXPECT_TRUE(Contains(Said(), "Engine: systemd user timers")) << Said();
    EXPECT_TRUE(Contains(Said(), "loginctl enable-linger " + UserName())) << "the manager does not linger\n" << Said();
    EXPECT_EQ(UnitFiles(), (std::vector<std::string>{"sorv-backup-nightly.service", timer}));
    if (Contains(Said(), "systemd-analyze is not installed"))
        std::cout << "systemd-analyze is not installed: the calendar and units were not checked\n";
    else
        EXPECT_TRUE(Contains(Said(), "Next runs of Mon,Fri 02:30:\n  Mon ") ||
                    Contains(Said(), "Next runs of Mon,Fri 02:30:\n  Fri "))
            << Said();

    // Run as systemd runs it: the words of ExecStart, in the unit's environment.
    const std::string service = ReadFileBytes(UnitFolder() / "sorv-backup-nightly.service");
    // The script's path holds spaces, quotes, a percent sign, a dollar sign and a backslash, and
    // must come back from the unit's quoting as one unchanged word.
    const std::optional<std::vector<std::string>> command = SplitExecLine(ExecStartOf(service));
    ASSERT_TRUE(command) << service;
    // The bin folder under Home() is a link into the build, so canonical() is needed to get the
    // path the unit names.
    EXPECT_EQ(*command, (std::vector<std::string>{fs::canonical(Home() / "bin" / "sorvcon").string(), "--instance",
                                                  InstanceFolder(), "run-backup", "--script", script, "--trigger",
                                                  "timer", "--keep-last", "1"}));
    // The test process has ZUNDER_HOME set as well, so a successful run below would not prove that
    // the unit supplies it.
    EXPECT_TRUE(Contains(service, "Environment=ZUNDER_HOME=" + Home().string() + "\n")) << service;
    const ProgramRun run = RunProgram(*command);
    EXPECT_EQ(run.status, 0) << run.output;
    nlohmann::json runs = Runs();
    ASSERT_EQ(runs.size(), 1u) << runs;
    EXPECT_EQ(runs[0].at("trigger"), "timer");
    EXPECT_EQ(runs[0].at("status"), "complete");
    EXPECT_EQ(runs[0].at("script"), script);
    // Drops whatever was recorded since the add, so that the next comparison sees the calls of
    // list alone.
    Calls();

    EXPECT_EQ(Console({"schedule", "list"}), 0) << Said();
    EXPECT_EQ(Calls(), (Lines{"systemctl --user show -p Id -p NextElapseUSecRealtime " + timer, "crontab -l"}));
    EXPECT_TRUE(Contains(Said(), "nightly  systemd  Mon,Fri 02:30  Mon 2027-01-04 02:30:00 UTC  ")) << Said();
    EXPECT_TRUE(Contains(Said(), " complete (run " + std::to_string(runs[0].at("id").get<long long>()) + ")"))
        << Said();

    EXPECT_EQ(Console({"schedule", "run", "nightly"}), 0) << Said();
    EXPECT_EQ(Calls(), Lines{}) << "the run is the unit's command line, not a call of the manager";
    runs = Runs();
    ASSERT_EQ(runs.size(), 2u) << runs;
    EXPECT_EQ(runs[0].at("trigger"), "timer");
    EXPECT_EQ(runs[0].at("status"), "complete");
    // The earlier run has moved to runs[1]. Making the second backup expires the first one's
    // folder under --keep-last 1, but its record stays: two runs are listed while one folder is
    // left.
    const std::string first = runs[1].at("run_folder");
    EXPECT_EQ(RunFolders(dest).size(), 1u) << "--keep-last 1 keeps the run just made";
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(Console({"jobs", "show", std::to_string(runs[0].at("id").get<long long>())}), 0) << Said();
    EXPECT_TRUE(Contains(Said(), "  expired:       " + first + " (--keep-last 1)\n")) << Said();

    EXPECT_EQ(Console({"schedule", "remove", "nightly"}), 0) << Said();
    EXPECT_EQ(Calls(), (Lines{"systemctl --user disable --now " + timer, "systemctl --user daemon-reload"}));
    EXPECT_EQ(UnitFiles(), std::vector<std::string>{});
    EXPECT_EQ(Console({"schedule", "run", "nightly"}), 1);
    EXPECT_TRUE(Contains(Said(), "There is no schedule named nightly.")) << Said();
}

// Whichever step of add fails, the console must exit with 1, leave no unit file and list no
// schedule. The last part covers the opposite direction, a remove whose disable is refused.
TEST_F(ScheduleConsoleTest, AScheduleThatCannotBeMadeLeavesNothingOfIt)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    const std::string script = WriteScript(Definition("offline", {"USERS"}, CopyProcedure::ToDirectory, dest));
    const std::string timer = "sorv-backup-job.timer";
    const Lines before = {"crontab -l", "systemctl --user show-environment"};
    struct Failure {
        const char* step;
        std::vector<std::string> failing;
        const char* calendar;
        Lines calls; // after the two before
        const char* said;
    };
    // Only systemd-analyze can reject the calendar of the last case, so that case is skipped where
    // the program is missing.
    const bool analyzer = Shell("command -v systemd-analyze > /dev/null") == 0;
    for (const Failure& failure : {
             Failure{"reload",
                     {"daemon-reload"},
                     "daily",
                     {"systemctl --user daemon-reload", "systemctl --user daemon-reload"},
                     "systemctl --user daemon-reload failed (exit status 1): systemctl: daemon-reload refused"},
             Failure{"enable",
                     {"enable"},
                     "daily",
                     {"systemctl --user daemon-reload", "systemctl --user enable --now " + timer,
                      "systemctl --user disable --now " + timer, "systemctl --user daemon-reload"},
                     "enable --now sorv-backup-job.timer failed"},
             Failure{
                 "timer file", {}, "daily", {"systemctl --user daemon-reload"}, ".timer.part' could not be created"},
             Failure{"calendar", {}, "Mon..Funday 02:30", {}, "systemd does not read the calendar 'Mon..Funday 02:30'"},
         }) {
        SCOPED_TRACE(failure.step);
        if (std::string(failure.step) == "calendar" && !analyzer)
            continue;
        FailCallsWith(failure.failing);
        // What stands where the timer's temporary file goes makes its writing fail.
        if (std::string(failure.step) == "timer file")
            fs::create_directories(UnitFolder() / (timer + ".part"));
        EXPECT_EQ(Console({"schedule", "add", "--script", script, "--on-calendar", failure.calendar}), 1) << Said();
        EXPECT_TRUE(Contains(Said(), failure.said)) << Said();
        Lines expected = before;
        expected.insert(expected.end(), failure.calls.begin(), failure.calls.end());
        EXPECT_EQ(Calls(), expected);
        std::error_code ignored;
        // The folder that blocked the timer's temporary file would itself appear in UnitFiles(),
        // so it goes first. In the other cases there is nothing to remove.
        fs::remove(UnitFolder() / (timer + ".part"), ignored);
        EXPECT_EQ(UnitFiles(), std::vector<std::string>{}) << "nothing of the schedule is left";
        // Fail words stay in force until they are replaced. They are cleared so that list meets no
        // refusal, and the calls of list are dropped below so that the next case starts with an
        // empty record.
        FailCallsWith({});
        EXPECT_EQ(Console({"schedule", "list"}), 0) << Said();
        EXPECT_TRUE(Contains(Said(), "No schedule is set up")) << Said();
        Calls();
    }

    // A timer the manager would not stop may still run: the person is told how to stop it.
    ASSERT_EQ(Console({"schedule", "add", "--script", script, "--on-calendar", "daily"}), 0) << Said();
    Calls();
    FailCallsWith({"disable"});
    EXPECT_EQ(Console({"schedule", "remove", "job"}), 1);
    EXPECT_TRUE(Contains(Said(), "the timer could not be stopped: systemctl --user disable --now " + timer +
                                     " failed (exit status 1): systemctl: disable refused. Stop it with systemctl "
                                     "--user stop " +
                                     timer + "."))
        << Said();
    // Remove carries on after the refused disable: it still reloads the manager and deletes both
    // unit files. The exit status and the message are then what tells the person about a timer
    // that may be active.
    EXPECT_EQ(Calls(), (Lines{"systemctl --user disable --now " + timer, "systemctl --user daemon-reload"}));
    EXPECT_EQ(UnitFiles(), std::vector<std::string>{});
}

// Takes a schedule through the crontab engine, starting from a crontab that already has lines of
// its own. Those lines must stay in front of the added block and be all that is left, byte for
// byte, once the schedule is removed.
TEST_F(ScheduleConsoleTest, WithoutAUserManagerTheScheduleIsACrontabLineThatRunsTheBackup)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    const std::string script = OddScript(dest);
    const std::string theirs = "MAILTO=dba@example.org\n0 1 * * * /usr/bin/true # their own\n";
    WriteFileBytes(Crontab(), theirs);
    // A refused show-environment is what makes add turn from systemd to the crontab.
    FailCallsWith({"show-environment"});

    EXPECT_EQ(Console({"schedule", "add", "--script", script, "--on-calendar", "Mon..Fri *-*-* 4:05", "--notify",
                       "/bin/true"}),
              0)
        << Said();
    // The table is read a second time just before the write, because "crontab -" replaces all of
    // it and the user's own lines have to be written back.
    EXPECT_EQ(Calls(), (Lines{"crontab -l", "systemctl --user show-environment", "crontab -l", "crontab -"}));
    EXPECT_TRUE(Contains(Said(), "Engine: the user's crontab, since no systemd user manager answers")) << Said();
    const std::string crontab = ReadFileBytes(Crontab());
    ASSERT_TRUE(crontab.starts_with(theirs)) << crontab;
    // Without --name the schedule is named after the script file, "nightly run.bdf", with the
    // space turned into a hyphen. Mon..Fri at 4:05 becomes minute 5, hour 4 and weekdays 1 to 5.
    EXPECT_TRUE(Contains(crontab, "\n# schedule nightly-run on-calendar Mon..Fri *-*-* 4:05\n5 4 * * 1,2,3,4,5 "))
        << crontab;
    // cron ends the command at an unescaped percent sign and feeds the rest to it as input, which
    // would cut the path at "100%". With the quotes closed around it, the shell reads a plain
    // percent sign whether or not cron has dropped the backslash.
    EXPECT_TRUE(Contains(crontab, "'\\%'")) << "each % outside the quotes, escaped for cron\n" << crontab;
    EXPECT_TRUE(crontab.ends_with("# END SORV backup schedules\n")) << crontab;
    EXPECT_EQ(UnitFiles(), std::vector<std::string>{});

    EXPECT_EQ(Console({"schedule", "list"}), 0) << Said();
    // There are no unit files, so list has no timer to ask systemctl about.
    EXPECT_EQ(Calls(), Lines{"crontab -l"});
    EXPECT_TRUE(Contains(Said(), "nightly-run  cron    Mon..Fri *-*-* 4:05  ")) << Said();

    // Run as cron runs it: the line's command with cron's '%' rule, read by /bin/sh.
    EXPECT_EQ(Console({"schedule", "run", "nightly-run"}), 0) << Said();
    EXPECT_EQ(Calls(), Lines{"crontab -l"});
    const nlohmann::json runs = Runs();
    ASSERT_EQ(runs.size(), 1u) << runs;
    EXPECT_EQ(runs[0].at("script"), script) << "the path came through cron's and the shell's quoting";
    EXPECT_EQ(runs[0].at("trigger"), "timer");
    EXPECT_EQ(runs[0].at("status"), "complete");

    // When both day fields are restricted, cron runs on a day that matches either one. "0 4 1-7 *
    // 6" would therefore run on the first seven days of the month and on every Saturday, not on
    // the first Saturday alone.
    EXPECT_EQ(Console({"schedule", "add", "--script", script, "--on-calendar", "Sat *-*-1..7 04:00", "--name",
                       "first-saturday"}),
              1);
    EXPECT_TRUE(Contains(Said(), "A crontab line cannot express the calendar 'Sat *-*-1..7 04:00'. With cron, a "
                                 "schedule takes one of the forms both engines read: daily at a time"))
        << Said();
    FailCallsWith({"show-environment", "-"});
    EXPECT_EQ(Console({"schedule", "add", "--script", script, "--on-calendar", "daily", "--name", "other"}), 1);
    EXPECT_TRUE(Contains(Said(), "The crontab is as it was.")) << Said();
    EXPECT_EQ(ReadFileBytes(Crontab()), crontab);
    Calls();

    FailCallsWith({});
    EXPECT_EQ(Console({"schedule", "remove", "nightly-run"}), 0) << Said();
    // show-environment would answer again by now, but the schedule is found in the crontab and
    // removed there without a call to systemctl.
    EXPECT_EQ(Calls(), (Lines{"crontab -l", "crontab -l", "crontab -"}));
    EXPECT_EQ(ReadFileBytes(Crontab()), theirs) << "the block goes with its last schedule; their lines stay";
}

// Each bad request must exit with 1 and say why. Nothing is reset between the cases, so anything
// one of them wrote would show in the checks after the loop.
TEST_F(ScheduleConsoleTest, WhatCannotBeScheduledIsRefusedBeforeAnyCall)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    const std::string script = WriteScript(Definition("offline", {"USERS"}, CopyProcedure::ToDirectory, dest));
    const std::string tape =
        WriteScript(Definition("offline", {"USERS"}, CopyProcedure::ToTape, (Work() / "t.tar").string()), "t.bdf");
    struct Refusal {
        std::vector<std::string> words;
        const char* said;
    };
    // Some cases sit on an edge: 0 is just below the lowest count allowed, a slash in the name
    // would point the unit's file into another folder, and a line break in the calendar would
    // split the line that carries it.
    for (const Refusal& refusal : {
             Refusal{{"--script", script}, "Give the script with --script FILE and its calendar"},
             Refusal{{"--script", script, "--on-calendar", "daily", "--keep-last", "2", "--keep-days", "3"},
                     "Give --keep-last N or --keep-days D, not both."},
             Refusal{{"--script", script, "--on-calendar", "daily", "--keep-last", "0"},
                     "--keep-last takes a number of 1 to 100000, not '0'."},
             Refusal{{"--script", tape, "--on-calendar", "daily", "--keep-days", "3"},
                     "The script copies to a tape, whose backups the console never expires"},
             Refusal{{"--script", script, "--on-calendar", "daily", "--name", "no/slash"},
                     "A schedule's name holds letters, digits, '-' and '_' only"},
             Refusal{{"--script", script, "--on-calendar", "daily\n02:30"}, "which no calendar expression has"},
             Refusal{{"--script", script, "--on-calendar", "daily", "--notify", "no-such-notifier-program x"},
                     "The notifier's program no-such-notifier-program is not found on PATH"},
             Refusal{{"--script", script, "--on-calendar", "daily", "--notify", "{unclosed"},
                     "--notify takes a command, as the copy command is written"},
             Refusal{{"--script", (Work() / "none.bdf").string(), "--on-calendar", "daily"},
                     "is not a file that can be read"},
             Refusal{{"--script", script, "--on-calendar", "daily", "--engine", "at"},
                     "--engine takes systemd or cron, not 'at'."},
         }) {
        std::vector<std::string> words = {"schedule", "add"};
        words.insert(words.end(), refusal.words.begin(), refusal.words.end());
        EXPECT_EQ(Console(words), 1) << Said();
        EXPECT_TRUE(Contains(Said(), refusal.said)) << Said();
    }
    // Calls that only read, such as "crontab -l", are allowed here. Looking for daemon-reload also
    // covers enable, which add calls only after a reload.
    const Lines calls = Calls();
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const std::string& call) {
        return call.starts_with("systemctl --user daemon") || call == "crontab -";
    })) << "nothing was written";
    EXPECT_EQ(UnitFiles(), std::vector<std::string>{});

    // A PATH with no crontab at all, so that a real one is never reached.
    FailCallsWith({"show-environment"});
    const fs::path bare = Work() / "bare-bin";
    fs::create_directories(bare);
    fs::create_symlink(Work() / "standin" / "bin" / "systemctl", bare / "systemctl");
    fs::create_symlink(fs::canonical("/bin/cat"), bare / "cat");
    // PATH is copied into a string because the pointer from getenv may not survive the setenv that
    // follows.
    const std::string path = std::getenv("PATH");
    setenv("PATH", bare.c_str(), 1);
    EXPECT_EQ(Console({"schedule", "add", "--script", script, "--on-calendar", "daily"}), 1);
    setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(Contains(Said(), "No systemd user manager answers (systemctl --user show-environment failed (exit "
                                 "status 1): systemctl: show-environment refused), and crontab is not installed"))
        << Said();
}

} // namespace

namespace {

// Runs a schedule made with --test-restore, then restores its backup by hand, and checks how the
// job list tells the two kinds of job apart.
TEST_F(ScheduleConsoleTest, AScheduleWithTestRestoreProvesEachRunAndJobsListsRunsAndRestores)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    const std::string script = WriteScript(Definition("online", {"USERS"}, CopyProcedure::ToDirectory, dest));
    ASSERT_EQ(
        Console({"schedule", "add", "--script", script, "--on-calendar", "daily", "--name", "proof", "--test-restore"}),
        0)
        << Said();
    const std::optional<std::vector<std::string>> command =
        SplitExecLine(ExecStartOf(ReadFileBytes(UnitFolder() / "sorv-backup-proof.service")));
    ASSERT_TRUE(command);
    // back() on an empty vector is undefined, so the test stops here if the command has no words.
    ASSERT_FALSE(command->empty());
    EXPECT_EQ(command->back(), "--test-restore");
    const ProgramRun run = RunProgram(*command);
    EXPECT_EQ(run.status, 0) << run.output;
    nlohmann::json runs = Runs();
    ASSERT_EQ(runs.size(), 1u) << runs;
    EXPECT_EQ(runs[0].at("kind"), "backup");
    EXPECT_EQ(runs[0].at("test_restore"), "restored") << runs;
    EXPECT_EQ(runs[0].at("tablespaces"), nlohmann::json::array({"USERS"}));

    const std::string into = (Work() / "restored").string();
    EXPECT_EQ(Console({"restore-backup", runs[0].at("run_folder"), "--to", into}), 0) << Said();
    runs = Runs();
    ASSERT_EQ(runs.size(), 2u) << runs;
    EXPECT_EQ(runs[0].at("kind"), "restore");
    EXPECT_EQ(runs[0].at("status"), "complete");
    EXPECT_EQ(runs[0].at("destination"), into);
    // A restore's record names the folder it read from, which ties it to the backup it came from.
    EXPECT_EQ(runs[0].at("run_folder"), runs[1].at("run_folder"));
    // The key is present with a null value for a restore; at() would throw if it were missing.
    EXPECT_TRUE(runs[0].at("test_restore").is_null());

    EXPECT_EQ(Console({"jobs"}), 0) << Said();
    // Backups and restores share one numbering, so in this fresh instance the backup is job 1 and
    // the restore job 2.
    EXPECT_TRUE(Contains(Said(), "2  restore  ")) << Said();
    EXPECT_TRUE(Contains(Said(), "1  backup   ")) << Said();
    EXPECT_TRUE(Contains(Said(), "  yes       complete  complete: ")) << Said();
    EXPECT_EQ(Console({"jobs", "show", "2"}), 0) << Said();
    EXPECT_TRUE(Contains(Said(), "Restore 2\n  status:        complete (exit status 0)\n")) << Said();
    EXPECT_TRUE(Contains(Said(), "  into:          the folder " + into + "\n")) << Said();
    EXPECT_EQ(Console({"jobs", "show", "1"}), 0) << Said();
    EXPECT_TRUE(Contains(Said(), "  restored:      yes: restored into a scratch folder: ")) << Said();
    EXPECT_EQ(Console({"schedule", "remove", "proof"}), 0) << Said();
}

} // namespace
