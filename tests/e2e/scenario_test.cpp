// The scenario reader's refusals, and the runner on a real demo instance:
// where a run stops, with which status and what it leaves behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "backup/sorvtablespace.h"
#include "console/console.h"
#include "console/scenario/headlessdriver.h"
#include "console/scenario/scenariocontrols.h"
#include "console/scenario/scenariorunner.h"
#include "kel/kelpropertysheet.h"
#include "support/demo_session.h"
#include "support/tempdir.h"

namespace {

const std::map<std::string, std::string> kVariables = {{"SCRATCH", "/scratch"}};

TEST(ScenarioReader, AMalformedScenarioIsRefusedAtItsLineWithTheReason)
{
    struct Case {
        const char* text;
        int line;
        const char* reason;
    };
    // Lines count from 1 and include comments and blank lines, so the click after "# a comment"
    // and an empty line is at 3. The reader also follows what was started: it looks up controls on
    // the pages of that start, and a bare drop needs an existing group or member started before
    // it. A backup or a new group gives it nothing to drop.
    const Case cases[] = {
        {"wiggle 3", 1, "unknown action or check: \"wiggle\""},
        {"# a comment\n\nclick 12534", 3, "an action before any start"},
        {"start group", 1, "a group number"},
        {"start group one", 1, "a group number in place of \"one\""},
        {"start backup", 1, "name at least one tablespace"},
        {"start nothing", 1, "after \"start\""},
        {"start group 1\nclick \"Nowhere\"", 2, "no page of this start (12553) has a control \"Nowhere\""},
        {"start group 1\ntype \"x\" into \"Add\"", 2, "that takes this action"},
        {"start group 1\nclick 99999", 2, "has a control 99999"},
        {"start backup USERS\nclick \"File name\"", 2, "no page of this start (12555, 12556, 12557, 12558)"},
        {"start group 1\nselect entry \"a\" of", 2, "cut short"},
        {"start group 1\npress Onward", 2, "a button name"},
        {"start group 1\nanswer maybe", 2, "yes, no, ok"},
        {"start group 1\ntype \"x into 12533", 2, "not closed"},
        {"start group 1\nexpect \"Members\" shiny", 2, "in place of \"shiny\""},
        {"start group 1\nexpect", 2, "what to check"},
        {"expect file \"/x\" line 0 \"a\"", 1, "lines count from 1"},
        {"expect file \"/x\" sha256 abc", 1, "64 hexadecimal digits"},
        {"expect file /x lines 3", 1, "in quotes"},
        {"expect buttons Back Onward", 1, "in place of \"Onward\""},
        {"expect button Onward enabled", 1, "expected OK, Apply, Cancel, Back, Next or Finish"},
        {"expect button OK shiny", 1, "expected enabled or disabled in place of \"shiny\""},
        {"expect result maybe", 1, "ok, cancel, finish or a number"},
        {"expect statements many", 1, "a number of statements"},
        {"expect preview \"a\" more", 1, "unexpected \"more\""},
        {"start group 1\nreplace the text of 12533 with \"${NOPE}/x\"", 2,
         "there is no variable ${NOPE}; there are ${SCRATCH}"},
        {"command", 1, "name the console command"},
        {"command groups expect 1", 1, "expected \"expect status N\" at the end"},
        {"command groups expect status", 1, "expected \"expect status N\" at the end"},
        {"command groups expect status one", 1, "exit status from 0 to 255 in place of \"one\""},
        {"command groups expect status 256", 1, "exit status from 0 to 255 in place of \"256\""},
        {"command expect status 1", 1, "name the console command"},
        {"drop", 1, "nothing is selected to drop"},
        {"start backup USERS\npress Cancel\ndrop", 3, "nothing is selected to drop"},
        {"start new group\npress Cancel\ndrop", 3, "nothing is selected to drop"},
        {"drop group x", 1, "a group number in place of \"x\""},
        {"drop tablespace USERS", 1, "expected group N or member FILE after \"drop\""},
        {"drop group 3 now", 1, "unexpected \"now\""},
        {"drop group 3\nclick \"Add\"", 2, "the drop before this line opens no page"},
        {"# nothing but a comment\n", 1, "no steps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // Returning at all is the failure here: an accepted text runs on into ADD_FAILURE, and
            // a refused one jumps over it to the catch.
            ParseScenario(c.text, "t.scn", kVariables);
            ADD_FAILURE() << "accepted";
        } catch (const ScenarioError& e) {
            EXPECT_EQ(e.Line(), c.line);
            const std::string what = e.what();
            // rfind with position 0 tests only the start of the text, so the message has to begin
            // with the file and line, such as "t.scn:3: ", and not merely contain them.
            EXPECT_EQ(what.rfind("t.scn:" + std::to_string(c.line) + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
    }
}

TEST(ScenarioReader, LabelsAndVariablesAreReadAsWritten)
{
    // The second line ends in a comment after a quoted text, which must be cut off without
    // becoming part of the value.
    const Scenario scenario = ParseScenario("start backup USERS TOOLS\n"
                                            "replace the text of \"Script file\" with \"${SCRATCH}/a.bdf\"  # page 5\n"
                                            "select entry \"USERS\" of \"Available\"\n",
                                            "t.scn", kVariables);
    ASSERT_EQ(scenario.steps.size(), 3u);
    EXPECT_EQ(scenario.steps[0].start.names, (std::vector<std::string>{"USERS", "TOOLS"}));
    // The escape \xBF ends before the s of start only because s is no hexadecimal digit. A word
    // beginning with a to f would be drawn into the escape.
    EXPECT_EQ(ParseScenario("\xEF\xBB\xBFstart group 1\r\npress OK\r\n", "t.scn", kVariables).steps.size(), 2u)
        << "a byte order mark and CR LF line ends, as an editor may save it";
    // Variables are already replaced in the parsed step, while labels and entry texts stay text.
    // Finding the control or the list position that they mean is left to the run.
    EXPECT_EQ(scenario.steps[1].action.action.text, "/scratch/a.bdf");
    EXPECT_EQ(scenario.steps[1].action.controlLabel, CString("Script file"));
    EXPECT_EQ(scenario.steps[2].action.entryText, CString("USERS"));
    // The step keeps its source line so that an error during the run can name it.
    EXPECT_EQ(scenario.steps[2].line, 3);
}

// A scenario's console commands on a scratch folder that is real, so that
// its links are followed as the commands' writes would follow them.
class ScenarioCommandLines : public testing::Test {
protected:
    // Lays out the links the cases below need: "out" leads from the scratch folder to a folder
    // beside it, and "in" leads back to a folder inside. A path must therefore be judged by where
    // it ends up, not by how it is spelled.
    ScenarioCommandLines()
    {
        std::filesystem::create_directories(folder / "scratch/backups");
        std::filesystem::create_directories(folder / "elsewhere");
        std::filesystem::create_directory_symlink(folder / "elsewhere", folder / "scratch/out");
        // The target does not exist, so std::filesystem::exists says false for this link, yet
        // opening it for writing would create the file in elsewhere. Testing for existence is not
        // enough to find where a write goes.
        std::filesystem::create_symlink(folder / "elsewhere/nothing-yet.bdf", folder / "scratch/dangling.bdf");
        std::filesystem::create_directory_symlink(folder / "scratch/backups", folder / "scratch/in");
    }
    std::string Scratch() const { return (folder / "scratch").string(); }
    // The reader's refusal of the command line, or empty when it takes it.
    std::string Refusal(const std::string& line, bool ownInstance = false)
    {
        try {
            ParseScenario("command " + line + "\n", "t.scn", {{"SCRATCH", Scratch()}},
                          ownInstance ? std::string() : Scratch());
            return {};
        } catch (const ScenarioError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("t.scn:1: ", 0), 0u) << e.what();
            return e.what();
        }
    }

    // Set up before the constructor's body runs, which is why the body can already create folders
    // in it.
    TempDir folder;
};

TEST_F(ScenarioCommandLines, ACommandKeepsToThePlayersInstanceAndItsWritesToTheScratchFolder)
{
    struct Case {
        std::string line;
        const char* refusal; // empty: taken
    };
    // Paths are compared by folder and not by leading characters: ${SCRATCH}-other begins with the
    // same text but is a neighbour. ${SCRATCH}/new/../a.bdf is taken although "new" does not
    // exist. A --command is refused only together with --run, since without it no program is
    // started, and a backup with --run has to name its destination.
    const Case cases[] = {
        {"groups", ""},
        {"--instance /home/me/real drop-group --group 2 --yes", "leave out --instance"},
        {"drop-group --instance=/home/me/real --group 2 --yes", "leave out --instance"},
        {"play ${SCRATCH}/other.scn", "cannot play a scenario"},
        {"--trace play t.scn", "cannot play a scenario"},
        {"complete play", "cannot run the command complete"},
        {"backup --tablespace USERS --script ${SCRATCH}/a.bdf --directory ${SCRATCH}/backups", ""},
        {"backup --tablespace USERS --script ${SCRATCH}/in/a.bdf", ""},
        {"backup --tablespace USERS --script ${SCRATCH}/new/../a.bdf", ""},
        {"backup --tablespace USERS --script /elsewhere/x.bdf --replace yes", "backup --script \"/elsewhere/x.bdf\""},
        {"backup --tablespace USERS --script=${SCRATCH}/../x.bdf", "lies outside the scratch folder"},
        {"backup --tablespace USERS --script ${SCRATCH}/out/x.bdf", "lies outside"},
        {"backup --tablespace USERS --script ${SCRATCH}/dangling.bdf", "lies outside"},
        {"backup --tablespace USERS --script ${SCRATCH}-other/x.bdf", "lies outside"},
        {"backup --tablespace USERS --script relative.bdf", "lies outside"},
        {"backup --tablespace USERS --directory /var/backups", "backup --directory"},
        {"backup --tablespace USERS --tape /dev/nst0 --run", "backup --tape"},
        {"backup --tablespace USERS --command \"cp %s ${SCRATCH}\" --run", "runs a program"},
        {"backup --tablespace USERS --command \"cp %s ${SCRATCH}\"", ""},
        {"backup --tablespace USERS --run", "name it with --directory or --tape"},
        {"end-backup", ""},
        {"jobs --json", ""},
        {"restore-backup ${SCRATCH}/b/DEMO-1 --to ${SCRATCH}/restored --yes", ""},
        {"restore-backup ${SCRATCH}/b/DEMO-1 --to /tmp/restored --yes", "lies outside"},
        {"restore-backup --manifest ${SCRATCH}/m --fetch-command \"cp %s %d\" --yes", "runs a program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string refusal = Refusal(c.line);
        // An empty expectation needs its own exact comparison: find("") succeeds on any text, so
        // an unexpected refusal would pass unnoticed.
        if (!*c.refusal)
            EXPECT_EQ(refusal, "");
        else
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
}

TEST_F(ScenarioCommandLines, OnAnInstanceOfThePlayersOwnOnlyTheInstanceAndPlayRulesHold)
{
    // The script outside the scratch folder and the program run by --command with --run are both
    // refused in the test above. Here they are taken, because the reader gets no folder to keep
    // to.
    EXPECT_EQ(Refusal("backup --tablespace USERS --script /elsewhere/x.bdf --command \"cp %s /x\" --run", true), "");
    EXPECT_NE(Refusal("--instance /home/me/other groups", true).find("leave out --instance"), std::string::npos);
    EXPECT_NE(Refusal("play t.scn", true).find("cannot play a scenario"), std::string::npos);
}

// Runs scenarios against one demo instance for the length of a test. Each Play gets a new desktop
// but the same session and instance, so what one run changes there is seen by the next. The
// members scenario, errors and transcript hold the results of the latest Play only.
class ScenarioRun : public testing::Test {
protected:
    // Plays text; the status, with what went to the error stream in errors.
    int Play(const std::string& text)
    {
        // Parsed into the member rather than a local, so a test can look at the steps after the
        // run, as the one about writes inside the folder does.
        scenario = ParseScenario(text, "t.scn", {{"SCRATCH", Scratch()}});
        HeadlessScenarioDriver driver; // a desktop of its own for each run
        ScenarioRunner runner(scenario, driver, session, Options());
        std::ostringstream err;
        const int status = runner.Run(err);
        errors = err.str();
        transcript = runner.Transcript();
        return status;
    }
    std::vector<std::string> MembersOf(long long number)
    {
        for (const auto& group : demo.instance()->LogGroups()) {
            if (group.number == number)
                return group.members;
        }
        // A missing group gives the same empty list as a group without members, so comparing with
        // an empty list would not tell the two apart.
        return {};
    }

    std::string Scratch() { return demo.folder().path().string(); }
    ScenarioRunner::Options Options()
    {
        ScenarioRunner::Options options;
        options.variables = {{"SCRATCH", Scratch()}};
        // Left unset unless a test asks for it, so the other tests run without a limit on where a
        // page writes.
        if (keepWritesInside)
            options.writesInside = Scratch();
        return options;
    }

    DemoInstance demo;
    // Built from demo, so it must be declared after it: members are initialised in the order of
    // declaration and destroyed in reverse.
    RecordingSession session{demo.repository(), demo.instance()};
    bool keepWritesInside = false;
    Scenario scenario;
    std::string errors;
    std::string transcript;
};

const char* const kToPage5 = "start backup USERS\n"
                             "press Next\n"
                             "select entry \"USERS\" of \"Available\"\n"
                             "click \"Add\"\n"
                             "press Next\n"
                             "click \"Directory\"\n"
                             "replace the text of 12506 with \"${SCRATCH}/backup\"\n"
                             "press Next\n"
                             "replace the text of \"Script file\" with \"${SCRATCH}/a.bdf\"\n";

TEST_F(ScenarioRun, AFailedCheckStopsTheRunAtItsLineAndNothingIsSentAfterIt)
{
    const int status = Play("start group 1\n"
                            "type \"redo01c.log\" into \"File name\"\n"
                            "click \"Add\"\n"
                            "expect preview \"DROP EVERYTHING\"\n"
                            "press OK\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors, "t.scn:4: expected the preview \"DROP EVERYTHING\", seen "
                      "\"ADD LOG MEMBERS 'redo01c.log' TO LOG GROUP 1\"\n");
    EXPECT_EQ(transcript.find("press OK"), std::string::npos);
    // The new member had reached the sheet but not the instance, so group 1 still has its two
    // files.
    EXPECT_EQ(MembersOf(1), (std::vector<std::string>{"redo01a.log", "redo01b.log"}));
}

TEST_F(ScenarioRun, AQuestionNothingAnswersFailsAtThatLineAndLeavesTheFileAlone)
{
    {
        // The inner block closes the stream, which puts the text on disk before the run looks at
        // the file.
        std::ofstream earlier(Scratch() + "/a.bdf");
        earlier << "earlier\n";
    }
    for (const char* after : {"", "press Cancel\n"}) {
        SCOPED_TRACE(after);
        const int status = Play(std::string(kToPage5) + "press Finish\n" + after);
        EXPECT_EQ(status, 1);
        const std::string line = *after ? "t.scn:11: " : "t.scn:10: ";
        EXPECT_EQ(errors.rfind(line + "nothing answers: The file " + Scratch() + "/a.bdf already exists.", 0), 0u)
            << errors;
        // Read again after each round, because both ways of failing must leave the old content,
        // and the second round needs the file to meet the same question.
        std::ifstream kept(Scratch() + "/a.bdf");
        std::string first;
        std::getline(kept, first);
        EXPECT_EQ(first, "earlier");
    }
}

TEST_F(ScenarioRun, WhatCannotBeDoneAsWrittenStopsTheRunWithTheReason)
{
    struct Case {
        std::string text;
        int status;
        std::string error;
    };
    // In these cases status 2 means that the scenario names an entry or control that is not there,
    // and status 1 that the step cannot be taken at this moment or that a sheet stays open at the
    // end. "Add" on the first wizard page passes the reader, since another page of the same start
    // has it; only the run knows which page is in front.
    const Case cases[] = {
        {"start backup USERS\npress Next\nselect entry \"NOPE\" of \"Available\"\n", 2,
         "t.scn:3: the list \"Available\" has no entry \"NOPE\"; it holds SYSTEM, USERS, TOOLS, INDX\n"},
        {"start backup USERS\nclick \"Add\"\n", 2, "t.scn:2: the page in front has no control \"Add\"\n"},
        {"start backup USERS\npress Next\nclick \"Add\"\n", 1,
         "t.scn:3: control 12545 takes no input: it is disabled.\n"},
        {"start group 1\npress OK\n", 1, "t.scn:2: The button OK is not enabled.\n"},
        {"start group 1\npress Cancel\nclick \"Add\"\n", 1,
         "t.scn:3: nothing is open to take the action: click \"Add\"\n"},
        {"start group 1\n", 1,
         "t.scn:1: nothing closes the sheet: The sheet \"Redo log group 1\" is open on page 12553\n"},
        {"start group 1\nanswer yes\n", 1, "t.scn:2: no question or file dialog is open to take: answer yes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Play(c.text), c.status);
        EXPECT_EQ(errors, c.error);
    }
}

TEST_F(ScenarioRun, ChecksOfMessagesFilesAndTheInstanceSayWhatTheySaw)
{
    {
        // Binary mode and no line end keep the file at exactly the three bytes of "abc", which the
        // digest below belongs to.
        std::ofstream known(Scratch() + "/abc.txt", std::ios::binary);
        known << "abc";
    }
    const std::string run = std::string(kToPage5) + "press Finish\n";
    struct Case {
        std::string checks;
        std::string error; // empty: every check holds
    };
    // The digest of abc.txt is written in capitals to show that case does not matter. A message
    // number without a facility is taken as QRB, as the error for 3000 shows. "expect statements
    // 0" holds because writing a script sends nothing to the instance.
    const Case cases[] = {
        {"expect message \"The backup script was written. The job system can now run it to back up the chosen "
         "tablespaces.\"\nanswer ok\nexpect no message\n",
         ""},
        {"expect message 3000\n", "t.scn:11: expected the message QRB 3000 \"No tablespace is chosen"},
        {"answer ok\nexpect tablespaces SYSTEM USERS TOOLS INDX\nexpect statements 0\n", ""},
        {"answer ok\nexpect tablespaces USERS\n",
         "t.scn:12: expected the tablespaces USERS, seen SYSTEM USERS TOOLS INDX"},
        {"answer ok\nexpect file \"${SCRATCH}/abc.txt\" sha256 "
         "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\n",
         ""},
        {"answer ok\nexpect file \"${SCRATCH}/abc.txt\" sha256 " + std::string(64, '0') + "\n",
         "t.scn:12: expected the SHA-256 of \""},
        {"answer ok\nexpect file \"${SCRATCH}/missing\" lines 1\n", "cannot be read"},
        {"answer ok\nexpect \"Add\" enabled\n", "t.scn:12: no page is in front to check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checks);
        // The case before has written this file. If it stayed, "press Finish" would ask about the
        // existing file instead of reporting the script as written, and the checks would meet the
        // wrong message.
        std::filesystem::remove(Scratch() + "/a.bdf");
        const int status = Play(run + c.checks);
        // Status 0 when no error is expected, 2 for a check of a control with no page in front,
        // and 1 for a check that was made and did not hold.
        EXPECT_EQ(status, c.error.empty() ? 0 : c.error.find("no page") != std::string::npos ? 2 : 1) << errors;
        if (!c.error.empty()) {
            EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        }
    }
}

TEST_F(ScenarioRun, APageWritesItsScriptOnlyInsideTheFolderTheRunKeepsTo)
{
    TempDir elsewhere;
    std::filesystem::create_directory_symlink(elsewhere.path(), Scratch() + "/out");
    const std::string toPage5 = std::string(kToPage5).substr(0, std::string(kToPage5).rfind("replace"));
    struct Case {
        std::string script;
        int status;
    };
    // The third path is spelled inside the scratch folder but leads out through the link made
    // above, so it must fare like the second. Only the first run gets as far as message 6000.
    const Case cases[] = {
        {"${SCRATCH}/in.bdf", 0},
        {elsewhere.str() + "/a.bdf", 2},
        {"${SCRATCH}/out/a.bdf", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Must be set before Play, which reads it through Options when it builds the runner.
        keepWritesInside = true;
        const int status = Play(toPage5 + "replace the text of \"Script file\" with \"" + c.script +
                                "\"\npress Finish\nexpect message 6000\nanswer ok\n");
        EXPECT_EQ(status, c.status) << errors;
        if (c.status != 0) {
            // The step at index 8 is the script path with its variable already replaced. The error
            // therefore names the path as the page was given it, not the place the link leads to.
            EXPECT_NE(errors.find("t.scn:10: the file \"" + scenario.steps[8].action.action.text.str() +
                                  "\" lies outside the scratch folder"),
                      std::string::npos)
                << errors;
        }
    }
    // A refusal must come before the file is opened: even an empty file left behind in the other
    // folder fails this.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST_F(ScenarioRun, TheTranscriptReplaysAsAScenario)
{
    ASSERT_EQ(Play(std::string(kToPage5) + "press Finish\nanswer ok\nexpect result finish\n"), 0) << errors;
    // The action lines of a transcript are a scenario of their own, by ids and positions.
    std::string replay = "start backup USERS\n";
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);) {
        // "action: " is eight characters long, so substr(8) leaves the bare action. The start is
        // not logged as an action, which is why the replay begins with it written by hand.
        if (line.rfind("action: ", 0) == 0)
            replay += line.substr(8) + '\n';
    }
    // The first run wrote this file. Left in place, it would bring up a question the first run did
    // not have, and the replayed "answer ok" would meet that instead.
    std::filesystem::remove(Scratch() + "/a.bdf");
    const std::string first = transcript;
    HeadlessScenarioDriver again;
    const Scenario replayed = ParseScenario(replay, "replay.scn", {{"SCRATCH", Scratch()}});
    ScenarioRunner runner(replayed, again, session, Options());
    std::ostringstream err;
    ASSERT_EQ(runner.Run(err), 0) << err.str() << replay;
    // The replay holds no checks, so the first transcript is compared only up to its "expect".
    // That check was the last line of the scenario, so no action is lost by the cut.
    EXPECT_EQ(runner.Transcript(), first.substr(0, first.find("expect")));
}

TEST(ScenarioReader, ADropTakesTheObjectStartedLastAndACommandItsExpectedStatus)
{
    const Scenario scenario = ParseScenario("start member \"redo01a.log\"\npress Cancel\ndrop\n"
                                            "start group 2\npress Cancel\ndrop\ndrop\n"
                                            "command drop-group --group 2 --no expect status 1\ncommand groups\n",
                                            "t.scn", kVariables);
    // Three steps for the member, four for group 2 with its two drops, and two commands make nine.
    // The indexes below depend on this, hence the ASSERT.
    ASSERT_EQ(scenario.steps.size(), 9u);
    using Kind = ScenarioStart::Kind;
    EXPECT_EQ(scenario.steps[2].start.kind, Kind::DropMember);
    EXPECT_EQ(scenario.steps[2].start.name, "redo01a.log");
    // A drop does not use up what was started: both bare drops after "start group 2" aim at group
    // 2, and the member started earlier no longer counts.
    for (const size_t drop : {5u, 6u}) {
        EXPECT_EQ(scenario.steps[drop].start.kind, Kind::DropGroup);
        EXPECT_EQ(scenario.steps[drop].start.name, "2");
    }
    // "expect status 1" is taken off the end and kept apart, so the command receives only its own
    // words. A line without it expects status 0.
    EXPECT_EQ(scenario.steps[7].command, (std::vector<std::string>{"drop-group", "--group", "2", "--no"}));
    EXPECT_EQ(scenario.steps[7].commandStatus, 1);
    EXPECT_EQ(scenario.steps[8].commandStatus, 0);
}

TEST_F(ScenarioRun, ADropAnsweredNoKeepsTheObjectAndTheRunGoesOn)
{
    // The order matters. Dropping redo02b.log leaves redo02a.log alone in group 2, which is what
    // makes the instance refuse the last drop. That refusal shows a message of its own, so "answer
    // yes" is followed by "answer ok". The declined and refused drops both end as cancel and add
    // no statement, so one is counted.
    const int status = Play("start group 3\npress Cancel\n"
                            "drop\n"
                            "expect message QRB 1000\n"
                            "answer no\n"
                            "expect result cancel\n"
                            "drop member \"redo02b.log\"\n"
                            "expect message 2000\n"
                            "answer yes\n"
                            "expect result ok\n"
                            "drop member \"redo02a.log\"\n" // the last of its group: the instance refuses
                            "answer yes\n"
                            "answer ok\n"
                            "expect result cancel\n"
                            "expect statements 1\n");
    ASSERT_EQ(status, 0) << errors << transcript;
    EXPECT_EQ(MembersOf(3), (std::vector<std::string>{"redo03a.log", "redo03b.log"}));
    EXPECT_EQ(MembersOf(2), (std::vector<std::string>{"redo02a.log"}));
    // The transcript records answers as numbers: 7 is what "answer no" gave for group 3, and 1 in
    // the next check is what "answer ok" gave for the refusal.
    EXPECT_NE(transcript.find("drop: group 3\nmessage (style 36, answer 7): Drop redo log group 3?"), std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("\nmessage (style 0, answer 1): The file 'redo02a.log' is the only member"),
              std::string::npos)
        << transcript;
}

TEST_F(ScenarioRun, ACommandEndsWithTheStatusItsLineExpectsOrStopsTheRun)
{
    Options(); // the commands run on this test's instance
    struct Case {
        const char* line;
        int status;
        const char* error;
    };
    // drop-group with --no ends with status 1. That satisfies the first line and fails the second,
    // where 0 is expected. The third shows the reverse: a command that succeeds stops the run when
    // its line expects a failure.
    const Case cases[] = {
        {"command drop-group --group 3 --no expect status 1", 0, ""},
        {"command drop-group --group 3 --no", 1, "t.scn:1: the command failed (status 1)\n"},
        {"command groups expect status 1", 1, "t.scn:1: the command ended with status 0, not the 1 the line expects\n"},
        {"command groups expect status 0", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        scenario = ParseScenario(std::string(c.line) + "\n", "t.scn", {});
        HeadlessScenarioDriver driver;
        ScenarioRunner::Options options;
        // The runner hands each command to this function and judges only the status it returns.
        // The console here gets an empty input, so nothing can be typed in answer to a question,
        // and both its output streams go to the runner's one.
        options.runCommand = [this](const std::vector<std::string>& words, std::ostream& out) {
            std::istringstream none;
            Console console(none, out, out, false);
            // The instance is put in front of the scenario's words. The reader refuses --instance
            // in a command line, so the two cannot compete.
            std::vector<std::string> line = {"--instance", demo.instance()->Folder()};
            line.insert(line.end(), words.begin(), words.end());
            return console.Run(line);
        };
        ScenarioRunner runner(scenario, driver, session, std::move(options));
        std::ostringstream err;
        EXPECT_EQ(runner.Run(err), c.status);
        EXPECT_EQ(err.str(), c.error);
    }
    EXPECT_EQ(MembersOf(3), (std::vector<std::string>{"redo03a.log", "redo03b.log"}));
}

TEST(ScenarioWords, AnActionOnAPageIsWrittenInAPersonsWordsAndReadsBackTheSame)
{
    DemoInstance demo;
    CoMazSes session(demo.repository(), demo.instance());
    HeadlessDesktop desktop;
    ScopedDesktop installed(desktop);
    SorvTablespace tablespace;
    ASSERT_TRUE(tablespace.Init("USERS", &session, 0).Succeeded());
    KelPropertySheet sheet("Backup");
    ASSERT_TRUE(sheet.PrepareWizard(&tablespace));
    ASSERT_TRUE(desktop.Show(sheet));
    struct Case {
        UserAction action;
        const char* words;
        int page; // presses of Next before it
    };
    // The cases share one open wizard and each starts from the state the last one left: the entry
    // selected in the second enables the button clicked in the third. The page number counts
    // further presses of Next, so 0 means staying on the page in front. List positions count from
    // 0, and 1 is USERS after SYSTEM.
    const Case cases[] = {
        {UserAction::ClickOn(12512), "click \"The database stays up\"", 0},
        {UserAction::SelectEntry(12544, 1), "select entry \"USERS\" of \"Available:\"", 1},
        {UserAction::ClickOn(12545), "click \"Add >\"", 0},
        {UserAction::ReplaceText(12506, "/b"), "replace the text of \"Directory:\" with \"/b\"", 1},
        {UserAction::ClickOn(12502), "click \"Directory\"", 0},
        {UserAction::PressButton(CPropertySheet::Button::Next), "press Next", 0},
    };
    for (const Case& c : cases) {
        for (int next = 0; next < c.page; ++next)
            desktop.Perform(UserAction::PressButton(CPropertySheet::Button::Next));
        // The words come from the labels of the page in front, so they must be made before the
        // action is performed; pressing Next would bring another page to the front.
        const WrittenAction written = ScenarioControls::InWords(c.action, desktop.Front());
        EXPECT_EQ(written.Describe(), c.words);
        const auto parsed = WrittenAction::Parse(written.Describe());
        ASSERT_TRUE(parsed.has_value()) << c.words;
        // Closes the circle from action to words, to the parsed form and back to the same action.
        // The kinds that suit the action type are needed because labels can be alike: "Directory"
        // is the choice 12502 to click, and "Directory:" the text field 12506.
        EXPECT_EQ(ScenarioControls::Resolve(*parsed, ScenarioControls::KindsFor(c.action.type), desktop.Front()),
                  c.action)
            << c.words;
        // Performed only after the checks, to give the next case the page and selection it relies
        // on.
        desktop.Perform(c.action);
    }
    // The cases end with the wizard still open, so it is closed while both the sheet and the
    // desktop exist.
    desktop.Close(sheet);
}

} // namespace
