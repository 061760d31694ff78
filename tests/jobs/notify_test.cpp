// Notice of a run that did not end complete: the notifier runs with the
// run's record in its environment and its words as given, its output in
// the run's log; one that fails or cannot be started is logged and never
// changes the run's status; a complete run calls nobody.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "jobs/run_history.h"
#include "tests/jobs/job_fixture.h"

namespace fs = std::filesystem;

namespace {

// Backs up with a small shell script as the notifier and checks what reached it. The script saves
// its SORV_ variables and its words in files beside itself, prints a line and exits with the
// status found in NOTIFIER_EXIT. RunWithNotice hands a notifier to a run, Told reads the saved
// variables back and deletes them, and the tests compare them with the run's result, log and
// history entry. The destructor takes the two variables out of the process environment, where
// later tests would inherit them.
class NotifyTest : public JobTest {
protected:
    NotifyTest()
    {
        // $0 is the path the script was started by, so the files are pager.env and pager.args in
        // the work folder. printf repeats its format for each word and so gives one line per
        // argument.
        WriteFileBytes(Notifier(), "#!/bin/sh\n"
                                   "env | grep '^SORV_' > \"$0.env\"\n"
                                   "printf '%s\\n' \"$@\" > \"$0.args\"\n"
                                   "echo told the pager\n"
                                   "exit ${NOTIFIER_EXIT:-0}\n");
        fs::permissions(Notifier(), fs::perms::owner_all);
        // What a run that started this one was told must not reach its notifier.
        setenv("SORV_RUN_FOLDER", "stale", 1);
    }
    ~NotifyTest() override
    {
        unsetenv("SORV_RUN_FOLDER");
        unsetenv("NOTIFIER_EXIT");
    }

    std::string Notifier() const { return (Work() / "pager").string(); }

    // The variables the notifier was given, none when it did not run.
    std::map<std::string, std::string> Told() const
    {
        std::map<std::string, std::string> told;
        if (!fs::exists(Notifier() + ".env"))
            return told;
        std::istringstream lines(ReadFileBytes(Notifier() + ".env"));
        // Splits at the first '=', so a value may hold more of them: SORV_RUN_STATUS=refused gives
        // the key SORV_RUN_STATUS and the value refused. A value of several lines would come back
        // cut, since grep drops lines that do not start with SORV_.
        for (std::string line; std::getline(lines, line);)
            told[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        // Without this a later call would read the same variables again and take an old notice for
        // a new one.
        fs::remove(Notifier() + ".env");
        return told;
    }

    BackupResult RunWithNotice(const BackupDefinition& definition, std::vector<std::string> notify)
    {
        RecordingProgress progress;
        BackupRunOptions options;
        options.script = WriteScript(definition);
        options.notify = std::move(notify);
        return Run(options, progress);
    }
};

TEST_F(NotifyTest, ARunThatDidNotEndCompleteCallsTheNotifierWithItsRecord)
{
    struct Case {
        const char* what;
        BackupDefinition definition;
        BackupOutcome outcome;
        const char* status;
    };
    // One case is refused because its folder was never made, the other fails because its copy
    // command exits with 3.
    for (const Case& c : {
             Case{"refused", Definition("offline", {"USERS"}, CopyProcedure::ToDirectory, (Work() / "none").string()),
                  BackupOutcome::Refused, "refused"},
             Case{"failed", Definition("offline", {"USERS"}, CopyProcedure::UsingCommand, "sh -c {exit 3} sh %s"),
                  BackupOutcome::Failed, "failed"},
         }) {
        SCOPED_TRACE(c.what);
        const BackupResult result = RunWithNotice(c.definition, {Notifier(), "--to", "dba on call"});
        EXPECT_EQ(result.outcome, c.outcome) << result.text;
        const std::map<std::string, std::string> told = Told();
        const std::vector<RunEntry> runs = RunHistory::OpenForReading(HistoryFile())->Latest(1);
        ASSERT_EQ(runs.size(), 1u);
        // at() throws when a variable is missing, so a notifier told too little fails the test
        // here instead of comparing an empty string.
        EXPECT_EQ(told.at("SORV_RUN_ID"), std::to_string(runs[0].record.id));
        EXPECT_EQ(told.at("SORV_RUN_STATUS"), c.status);
        EXPECT_EQ(told.at("SORV_RUN_EXIT_STATUS"), std::to_string(result.ExitStatus()));
        EXPECT_EQ(told.at("SORV_RUN_RESULT"), result.text);
        EXPECT_EQ(told.at("SORV_RUN_LOG"), result.log);
        EXPECT_EQ(told.at("SORV_RUN_SCRIPT"), runs[0].record.script);
        EXPECT_EQ(told.at("SORV_RUN_INSTANCE"), "DEMO");
        EXPECT_EQ(told.at("SORV_RUN_TRIGGER"), "command-line");
        EXPECT_EQ(told.at("SORV_RUN_STARTED"), runs[0].record.started);
        EXPECT_EQ(told.at("SORV_RUN_ENDED"), runs[0].record.ended);
        // The constructor put stale in this variable, so equality also shows that the run replaced
        // the inherited value.
        EXPECT_EQ(told.at("SORV_RUN_FOLDER"), result.folder);
        // Had the words been split at their spaces, dba on call would fill three lines here.
        EXPECT_EQ(ReadFileBytes(Notifier() + ".args"), "--to\ndba on call\n");
        const std::string log = ReadFileBytes(result.log);
        EXPECT_TRUE(Contains(log, "notify output: told the pager")) << log;
        EXPECT_TRUE(Contains(log, "notify: " + Notifier() + " ended with exit status 0")) << log;
    }
}

TEST_F(NotifyTest, ANotifierThatFailsNeverChangesTheRunsStatusAndACompleteRunCallsNobody)
{
    const BackupDefinition refused =
        Definition("offline", {"USERS"}, CopyProcedure::ToDirectory, (Work() / "none").string());
    setenv("NOTIFIER_EXIT", "7", 1);
    BackupResult result = RunWithNotice(refused, {Notifier()});
    EXPECT_EQ(result.outcome, BackupOutcome::Refused) << result.text;
    EXPECT_TRUE(Contains(ReadFileBytes(result.log), "notify: warning: the notifier " + Notifier() +
                                                        " ended with exit status 7; the run's status stays as it was"))
        << ReadFileBytes(result.log);

    result = RunWithNotice(refused, {(Work() / "no-such-notifier").string()});
    EXPECT_EQ(result.outcome, BackupOutcome::Refused) << result.text;
    EXPECT_TRUE(Contains(ReadFileBytes(result.log), "notify: warning: The notifier " +
                                                        (Work() / "no-such-notifier").string() +
                                                        " could not be started: No such file or directory"))
        << ReadFileBytes(result.log);
    EXPECT_EQ(RunHistory::OpenForReading(HistoryFile())->Latest(1).at(0).status, RunStatus::Refused);
    // Drops the variables saved by the notifier that exited with 7; left in place, they would make
    // the complete run below look as if it had called somebody.
    Told();

    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    result = RunWithNotice(Definition("offline", {"USERS"}, CopyProcedure::ToDirectory, dest), {Notifier()});
    EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
    EXPECT_TRUE(Told().empty()) << "a complete run calls nobody";
    EXPECT_FALSE(Contains(ReadFileBytes(result.log), "notify"));
}

} // namespace
