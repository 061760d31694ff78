// The navigator window: its keys open the module's pages and questions on
// the selected object, and the tree follows what was changed.

#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "backup/sorvtswids.h"
#include "console/console.h"
#include "console/gui/log_viewer.h"
#include "console/gui/navigator.h"
#include "console/scenario/headlessdriver.h"
#include "console/scenario/scenariorunner.h"
#include "gui/gui_fixture.h"
#include "jobs/run_history.h"
#include "support/tempdir.h"
#include "toolkit/controls.h"
#include "wxdesk/wx_convert.h"
#include "wxdesk/wx_page.h"

namespace {

using Kind = NavigatorFrame::NodeKind;
using Button = CPropertySheet::Button;

// Each test gets a navigator already open on the demo instance that the base fixture made. The
// driver's calls queue steps, and the steps run inside RunUntilDone, even while a message box or a
// sheet is up. A check that belongs to a moment of the session therefore sits in a Then step, and
// one on the end state follows RunUntilDone. Locals captured by reference must live until that
// call returns.
class NavigatorTest : public GuiTest {
protected:
    NavigatorTest() : frame(new NavigatorFrame(desktop))
    {
        frame->SetPosition(wxPoint(0, 0));
        frame->Show();
        frame->OpenInstance(demo.instance()->Folder());
    }
    ~NavigatorTest() override
    {
        // Destroy puts off deleting a top-level window until idle time, so ProcessIdle is what
        // really deletes it. This must happen here: the base fixture's desktop, which the frame
        // was built on, goes only after this destructor has ended.
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }

    // Selects the object and gives the tree the keyboard, as a click would.
    void Choose(Kind kind, const std::string& key)
    {
        // Waiting first matters because these steps may be the first of the test, before the
        // window is mapped.
        driver.Until("see the navigator", [this] { return frame->IsShownOnScreen(); });
        // The key is captured by value: Choose has returned, and the temporary it was given is
        // gone, by the time the step runs. A failed ASSERT_TRUE leaves only this lambda, so the
        // tree is not focused on the wrong object.
        driver.Then("select " + key, nullptr, [this, kind, key] {
            ASSERT_TRUE(frame->Select(kind, key));
            frame->Tree()->SetFocus();
        });
        // Focus changes arrive as events after SetFocus returns. Without the pause, a key sent by
        // the next step could still reach the window that had the focus before.
        driver.Then("let the tree take the focus", nullptr, [] { WxDriver::Settle(150); });
    }
    // Asks the fixture's own instance object and not the navigator's tree, so a test can tell a
    // group that was really dropped from one that only went from view.
    bool HasGroup(long long number)
    {
        for (const auto& group : demo.instance()->LogGroups()) {
            if (group.number == number)
                return true;
        }
        return false;
    }

    // Owned by wxWidgets and released through Destroy, never by delete. One test puts a second
    // navigator here halfway through, so steps capture this and read the pointer when they run.
    NavigatorFrame* frame;
};

// Three rounds on the same group, and their order counts: Escape and No must leave group 3 in
// place for the next round to select it again, so Yes comes last.
TEST_F(NavigatorTest, DropAnsweredEscapeOrNoKeepsTheGroupAndYesDropsIt)
{
    Choose(Kind::Group, "3");
    driver.Key("Delete");
    // Escape is the question's safe answer, never its affirmative one.
    driver.Until("see the question", [this] {
        wxDialog* box = desktop.OpenMessageBox();
        return box && box->IsShownOnScreen();
    });
    driver.Then("let the question settle", nullptr, [] { WxDriver::Settle(150); });
    driver.Key("Escape");
    // The group is there in any case while the question is still up, so checking before the box is
    // gone would prove nothing about Escape.
    driver.Until("see the question answered", [this] { return !desktop.OpenMessageBox(); });
    driver.Then("see group 3 kept", nullptr, [this] { EXPECT_TRUE(HasGroup(3)); });
    Choose(Kind::Group, "3");
    driver.Key("Delete");
    driver.Answer(IDNO);
    driver.Then("see group 3 kept", nullptr, [this] {
        EXPECT_TRUE(HasGroup(3));
        // Answering No must also leave the selection as it was, with the one group still selected.
        EXPECT_EQ(frame->Selection().size(), 1u);
    });
    Choose(Kind::Group, "3");
    driver.Key("Delete");
    driver.Answer(IDYES);
    driver.RunUntilDone();

    EXPECT_FALSE(HasGroup(3));
    // Select returns false for an object the tree does not hold, which makes it a probe for what
    // the tree shows.
    EXPECT_FALSE(frame->Select(Kind::Group, "3")) << "the tree still shows the dropped group";
    EXPECT_TRUE(frame->Select(Kind::Group, "2"));
    // The count is unsigned, so on an empty journal the index below would wrap round to a huge
    // number. The assertion stops the test before that.
    ASSERT_GT(frame->Journal()->GetCount(), 0u);
    EXPECT_NE(frame->Journal()->GetString(frame->Journal()->GetCount() - 1).Find("DROP LOG GROUP 3"), wxNOT_FOUND);
}

TEST_F(NavigatorTest, EnterOpensTheMemberPageAndTheTreeFollowsTheNewName)
{
    // This is a copy of the name taken before the rename, so it still holds the old one when the
    // tree is searched afterwards.
    const std::string member = demo.instance()->LogGroups().front().members.front();
    const std::string renamed = member + ".new";
    Choose(Kind::Member, member);
    driver.Key("Return");
    driver.OnPage(12554);
    driver.Type(12539, renamed);
    driver.Press(Button::OK);
    driver.RunUntilDone();

    // Both halves are needed: a tree that only added the new name would pass the second check and
    // fail this one.
    EXPECT_FALSE(frame->Select(Kind::Member, member));
    EXPECT_TRUE(frame->Select(Kind::Member, renamed));
}

TEST_F(NavigatorTest, TreeFollowsAnApplyWhileTheSheetStaysOpen)
{
    Choose(Kind::Group, "1");
    driver.Key("Return");
    driver.OnPage(12553);
    driver.Type(12533, "/redo/g1c.log");
    driver.Click(12534);
    driver.Press(Button::Apply);
    // The condition asks for the sheet and the tree together, so an update that came only when the
    // sheet closed would not satisfy it. Select is tried again at each poll until the new member
    // has a node.
    driver.Until("see the new member in the tree beside the open sheet",
                 [this] { return desktop.FrontSheet() && frame->Select(Kind::Member, "/redo/g1c.log"); });
    driver.Then("see the statement in the journal with the time it was sent", nullptr, [this] {
        ASSERT_NE(desktop.FrontSheet(), nullptr);
        const unsigned count = frame->Journal()->GetCount();
        ASSERT_GT(count, 0u);
        const std::string line = FromWx(frame->Journal()->GetString(count - 1)).str();
        EXPECT_NE(line.find("/redo/g1c.log"), std::string::npos) << line;
        // A journal line begins with its time as HH:MM:SS, which is eight characters: from
        // "14:05:09 ..." the call parses "14:05:09". ParseISOTime succeeds only when the whole
        // string is a time, so a line without one fails here.
        EXPECT_TRUE(wxDateTime().ParseISOTime(ToWx(CString(line.substr(0, 8))))) << line;
    });
    driver.Press(Button::Cancel);
    driver.RunUntilDone();
}

TEST_F(NavigatorTest, TheJournalPaneKeepsItsHeightForTheNextStart)
{
    // The splitter whose lower pane holds the journal.
    auto journalHeight = [](NavigatorFrame* shown) {
        // The journal sits in a panel whose parent is the splitter, hence the two steps up. The
        // sash position counts from the top, so the height less the position is the lower part. If
        // the layout changes and the cast fails, the answer is -1, which is 261 away from 260 and
        // never passes for a match.
        auto* split = dynamic_cast<wxSplitterWindow*>(shown->Journal()->GetParent()->GetParent());
        return split ? split->GetSize().GetHeight() - split->GetSashPosition() : -1;
    };
    driver.Until("see the navigator", [this] { return frame->IsShownOnScreen(); });
    driver.Then("make the journal taller", nullptr, [this] {
        auto* split = dynamic_cast<wxSplitterWindow*>(frame->Journal()->GetParent()->GetParent());
        ASSERT_NE(split, nullptr);
        // Measured from the bottom: in a splitter 700 pixels high the sash goes to 440, leaving
        // 260 for the journal and the sash.
        split->SetSashPosition(split->GetSize().GetHeight() - 260);
    });
    // The first navigator has to be fully deleted, not just marked for it, before the second is
    // built, or two would be alive at once. The new one is stored in frame, so the later steps and
    // the destructor deal with it.
    driver.Then("start the console again", nullptr, [this] {
        frame->Destroy();
        wxTheApp->ProcessIdle();
        frame = new NavigatorFrame(desktop);
        frame->SetPosition(wxPoint(0, 0));
        frame->Show();
    });
    // Two pixels of difference are allowed between the height that was set and the one restored.
    driver.Until("see the journal as tall as it was", [&] { return std::abs(journalHeight(frame) - 260) <= 2; });
    driver.RunUntilDone();
}

TEST_F(NavigatorTest, FinishNamesTheScriptInTheJournalAndTheStatusBar)
{
    TempDir scratch;
    const std::string script = (scratch / "users.bdf").string();
    // Starting from a log group means that no tablespace is preselected in the wizard, so the test
    // has to move one over itself with the first entry and the Add button.
    Choose(Kind::Group, "1");
    driver.Key("ctrl+b");
    driver.OnPage(12555);
    driver.Press(Button::Next);
    driver.OnPage(12556);
    driver.SelectEntry(sorvtsw::kAvailable, 0);
    driver.Click(sorvtsw::kAdd);
    driver.Press(Button::Next);
    driver.OnPage(12557);
    driver.Click(sorvtsw::kDirectory);
    driver.Type(sorvtsw::kDirectoryEdit, scratch.path().string());
    driver.Press(Button::Next);
    driver.OnPage(12558);
    driver.Type(sorvtsw::kScriptFile, script);
    driver.Press(Button::Finish);
    driver.Answer(IDOK);
    // The box after Finish is answered first, then the sheet goes. The status bar and the journal
    // are read only once the navigator is alone again.
    driver.Until("see the wizard close", [this] { return !desktop.FrontSheet(); });
    driver.Then("see the script named", nullptr, [this, script] {
        EXPECT_NE(FromWx(frame->GetStatusBar()->GetStatusText()).str().find(script), std::string::npos);
        const unsigned count = frame->Journal()->GetCount();
        ASSERT_GT(count, 0u);
        EXPECT_NE(FromWx(frame->Journal()->GetString(count - 1)).str().find("script written: " + script),
                  std::string::npos);
    });
    driver.RunUntilDone();
    EXPECT_TRUE(std::filesystem::exists(script));
}

// The lines of a transcript that the desktop showed or the person did.
std::vector<std::string> DesktopLines(const std::string& transcript)
{
    std::vector<std::string> lines;
    std::istringstream in(transcript);
    for (std::string line; std::getline(in, line);) {
        // Calling rfind with position 0 tests only the start of the line. None of these words
        // begins another, so a line is taken at most once: "page 12553" is kept through "page ",
        // while the same words further along a line do not count. Whatever else a transcript holds
        // stays out of the comparison.
        for (const char* kind : {"start:", "drop:", "action:", "preview:", "page ", "message", "wizard buttons:"}) {
            if (line.rfind(kind, 0) == 0)
                lines.push_back(line);
        }
    }
    return lines;
}

TEST_F(NavigatorTest, ARecordedSessionPlaysBackToTheSameTranscript)
{
    std::string recorded;
    // The navigator reports its own commands through this callback and the desktop reports the
    // actions on pages and boxes through the hook below. Both append to one string, so the two
    // kinds of line stand in the order in which they happened and form one scenario.
    frame->SetRecording([&](const std::string& line) { recorded += line + "\n"; });
    desktop.SetRecordHook([&](const UserAction& action) { recorded += action.Describe() + "\n"; });
    Choose(Kind::Group, "1");
    driver.Key("Return");
    driver.OnPage(12553);
    driver.Type(12533, "redo01c.log");
    driver.Click(12534);
    driver.Press(Button::OK);
    Choose(Kind::Tablespace, "TOOLS");
    driver.Key("ctrl+b");
    driver.OnPage(12555);
    driver.Press(Button::Next);
    driver.OnPage(12556);
    driver.Press(Button::Cancel);
    driver.RunUntilDone();
    // A session that broke off would leave a partial recording, and playing that back would only
    // hide the first failure.
    ASSERT_EQ(driver.Failure(), "");

    // The replay needs an untouched instance, since the one used so far already has the new member
    // and would not answer the same way a second time.
    DemoInstance fresh;
    const Scenario scenario = ParseScenario(recorded, "recorded.scn", {});
    RecordingSession played(fresh.repository(), fresh.instance());
    HeadlessScenarioDriver headless;
    ScenarioRunner runner(scenario, headless, played, {});
    std::ostringstream errors;
    ASSERT_EQ(runner.Run(errors), 0) << errors.str() << "\n" << recorded;
    // One transcript comes from real windows and the other from the headless driver, so equal
    // lines show that the recording carries enough to repeat the session without a screen.
    EXPECT_EQ(DesktopLines(runner.Transcript()), DesktopLines(desktop.Recorder().Text())) << recorded;
    // The focus GTK gives a window as it maps is not the person's.
    EXPECT_EQ(recorded.find("move the focus to 12512"), std::string::npos) << recorded;
}

TEST_F(NavigatorTest, ARecordedDropAnsweredNoPlaysBackAndTheRunGoesOn)
{
    std::string recorded;
    frame->SetRecording([&](const std::string& line) { recorded += line + "\n"; });
    desktop.SetRecordHook([&](const UserAction& action) { recorded += action.Describe() + "\n"; });
    // The three drops cover No, Yes and a refusal. The middle one prepares the last: once
    // redo02b.log is gone, redo02a.log is the only member of group 2.
    Choose(Kind::Group, "3");
    driver.Key("Delete");
    driver.Answer(IDNO);
    Choose(Kind::Member, "redo02b.log");
    driver.Key("Delete");
    driver.Answer(IDYES);
    // The last member of its group: the instance refuses, and the console says why.
    Choose(Kind::Member, "redo02a.log");
    driver.Key("Delete");
    driver.Answer(IDYES);
    // This drop takes two answers, Yes to the question and then OK to the box that gives the
    // refusal. Both have to be recorded, or the playback would stop at the second box.
    driver.Answer(IDOK);
    driver.RunUntilDone();
    ASSERT_EQ(driver.Failure(), "");
    // The text is compared exactly because the scenario parser reads it back: a group is written
    // as a bare number, a member's name in quotes, and each answer on a line of its own after its
    // drop.
    EXPECT_EQ(recorded, "drop group 3\nanswer no\ndrop member \"redo02b.log\"\nanswer yes\n"
                        "drop member \"redo02a.log\"\nanswer yes\nanswer ok\n");

    DemoInstance fresh;
    const Scenario scenario = ParseScenario(recorded, "recorded.scn", {});
    RecordingSession played(fresh.repository(), fresh.instance());
    HeadlessScenarioDriver headless;
    ScenarioRunner runner(scenario, headless, played, {});
    std::ostringstream errors;
    ASSERT_EQ(runner.Run(errors), 0) << errors.str() << "\n" << recorded;
    EXPECT_EQ(DesktopLines(runner.Transcript()), DesktopLines(desktop.Recorder().Text())) << recorded;
    // The playback must leave the same result as the session: three groups because the first drop
    // was answered No, and group 2, at index 1, with the one member that could not be dropped.
    EXPECT_EQ(fresh.instance()->LogGroups().size(), 3u);
    EXPECT_EQ(fresh.instance()->LogGroups()[1].members, std::vector<std::string>{"redo02a.log"});
}

TEST_F(NavigatorTest, RunBackupScriptCopiesTheFilesAndSaysSo)
{
    // A script written by the console's own backup command, through the wizard's pages.
    TempDir scratch;
    const std::string script = (scratch / "users.bdf").string();
    // The destination is made beforehand because a run into a folder that is not there is refused,
    // as the test of the log window relies on.
    std::filesystem::create_directories(scratch / "backup");
    {
        // The block ends the console's life before the navigator runs the script. Its output goes
        // to one stream, which is printed if the command fails.
        std::istringstream in;
        std::ostringstream out;
        Console console(in, out, out, false);
        ASSERT_EQ(console.Run({"--instance", demo.instance()->Folder(), "backup", "--mode", "up-online", "--tablespace",
                               "USERS", "--directory", (scratch / "backup").string(), "--script", script}),
                  0)
            << out.str();
    }
    driver.Until("see the navigator", [this] { return frame->IsShownOnScreen(); });
    // The script is named here: the open dialog's file icons bring in an
    // image loader whose own start-up allocations the leak check reports.
    driver.Then("run the backup script", nullptr, [this, script] { frame->RunBackupScriptFile(script); });
    driver.Answer(IDOK);
    driver.RunUntilDone();

    std::string told;
    // Each pass overwrites the last, so what remains is the final message, the run's result.
    for (const TranscriptEntry& entry : desktop.Recorder().EntriesOf(TranscriptEntry::Kind::Message))
        told = entry.text.str();
    EXPECT_NE(told.find("complete"), std::string::npos) << told;
    size_t runs = 0;
    // Counts finished runs: a directory adds one unless its name contains ".incomplete". Exactly
    // one is expected, so a leftover partial copy does not pass for a backup.
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "backup"))
        runs += entry.is_directory() && entry.path().filename().string().find(".incomplete") == std::string::npos;
    EXPECT_EQ(runs, 1u);
    // The history tells a run from this window from one typed or timed.
    const auto history = RunHistory::OpenForReading(DefaultHistoryPath());
    ASSERT_NE(history, nullptr);
    const std::vector<RunEntry> recorded = history->Latest(1000);
    // The script lies in this test's own temporary folder, so its path picks out this run whatever
    // else the history holds.
    const auto run = std::find_if(recorded.begin(), recorded.end(),
                                  [&](const RunEntry& entry) { return entry.record.script == script; });
    ASSERT_NE(run, recorded.end());
    EXPECT_EQ(run->record.trigger, RunTrigger::Window);
    EXPECT_EQ(run->status, RunStatus::Complete) << run->record.result;
    EXPECT_NE(frame->Session(), nullptr) << "the navigator has its session back";
    EXPECT_TRUE(frame->Select(Kind::Tablespace, "USERS"));
}

// The instance's refusal on the run's thread is a result the person is
// told, not the end of the program.
TEST_F(NavigatorTest, RunBackupScriptOnADictionaryFailingOnceOpenTellsTheRefusal)
{
    TempDir scratch;
    const std::string script = (scratch / "users.bdf").string();
    {
        std::istringstream in;
        std::ostringstream out;
        Console console(in, out, out, false);
        ASSERT_EQ(console.Run({"--instance", demo.instance()->Folder(), "backup", "--mode", "up-online", "--tablespace",
                               "USERS", "--directory", scratch.str(), "--script", script}),
                  0)
            << out.str();
    }
    // The table goes only after the script has been written, so the command above works on a whole
    // dictionary and the failure is met by the run. A second connection is used because the
    // instance's own statements are not needed for it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((demo.instance()->Folder() + "/dictionary.db").c_str(), &other), SQLITE_OK);
    // An expectation and not an assertion, so that the connection is closed below even if the
    // statement fails.
    EXPECT_EQ(sqlite3_exec(other, "DROP TABLE datafile", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    driver.Until("see the navigator", [this] { return frame->IsShownOnScreen(); });
    driver.Then("run the backup script", nullptr, [this, script] { frame->RunBackupScriptFile(script); });
    driver.Answer(IDOK);
    driver.RunUntilDone();

    std::string told;
    for (const TranscriptEntry& entry : desktop.Recorder().EntriesOf(TranscriptEntry::Kind::Message))
        told = entry.text.str();
    EXPECT_NE(told.find("refused: "), std::string::npos) << told;
    EXPECT_NE(told.find("no such table: datafile"), std::string::npos) << told;
    EXPECT_NE(told.find("The run's log: "), std::string::npos) << told;
}

// A run's result offers its log, which opens in a window of its own with
// the lines the runner wrote.
TEST_F(NavigatorTest, ShowLogOpensTheRunsLogInAWindowOfItsOwn)
{
    TempDir scratch;
    const std::string script = (scratch / "users.bdf").string();
    {
        std::istringstream in;
        std::ostringstream out;
        Console console(in, out, out, false);
        // The folder "gone" is never created. Writing a script that names it succeeds, and only
        // running the script finds it missing.
        ASSERT_EQ(console.Run({"--instance", demo.instance()->Folder(), "backup", "--mode", "up-online", "--tablespace",
                               "USERS", "--directory", (scratch / "gone").string(), "--script", script}),
                  0)
            << out.str();
    }
    driver.Until("see the navigator", [this] { return frame->IsShownOnScreen(); });
    // The destination is not there: the run is refused, and says so in its log.
    driver.Then("run the backup script", nullptr, [this, script] { frame->RunBackupScriptFile(script); });
    driver.ClickInBox(wxID_HELP);
    // Set by the polling step and used by the two after it, all through references to this local.
    // Once the window has closed the pointer must not be used, which is why the last wait searches
    // the list of windows instead.
    LogViewer* viewer = nullptr;
    driver.Until("see the log's window", [&] {
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* shown = dynamic_cast<LogViewer*>(window); shown && shown->IsShownOnScreen())
                viewer = shown;
        }
        return viewer != nullptr;
    });
    driver.Then("read the log's window", nullptr, [&] {
        const std::string told = desktop.Recorder().EntriesOf(TranscriptEntry::Kind::Message).back().text.str();
        EXPECT_NE(told.find("The run's log: " + viewer->Path()), std::string::npos) << told;
        // The window has to show the file byte for byte, so a change of line ends or encoding on
        // the way would fail here.
        EXPECT_EQ(FromWx(viewer->Lines()->GetValue()).str(), ReadFileBytes(viewer->Path()));
        EXPECT_NE(FromWx(viewer->Lines()->GetValue()).str().find((scratch / "gone").string()), std::string::npos);
        EXPECT_FALSE(viewer->Lines()->IsEditable());
    });
    driver.Then("close the log's window", nullptr, [&] { viewer->Close(); });
    // Closing it destroys it.
    driver.Until("see the log's window closed", [&] {
        for (wxWindow* window : wxTopLevelWindows) {
            // A viewer that is closed can stay in the list until idle time, so one that is merely
            // hidden already counts as closed.
            if (dynamic_cast<LogViewer*>(window) && window->IsShown())
                return false;
        }
        return true;
    });
    driver.RunUntilDone();
    // Lets the deletions that are still pending take place before the fixture is torn down.
    wxTheApp->ProcessIdle();
}

TEST_F(NavigatorTest, AnInstanceLostDuringARunLeavesTheCommandsHarmless)
{
    // The run's own session lets go of the instance; when it cannot be
    // opened again the navigator has none, and its commands must not reach for it.
    const std::filesystem::path folder = demo.instance()->Folder();
    const std::filesystem::path away = folder.string() + ".away";
    Choose(Kind::Member, "redo01a.log");
    driver.Then("run a script while the instance is gone", nullptr, [&] {
        // Files that are already open survive the rename, but opening the instance again by its
        // old path fails, which is the loss this test wants.
        std::filesystem::rename(folder, away);
        frame->RunBackupScriptFile((away / "none.bdf").string());
    });
    // Two boxes, one straight after the other: each is answered once it is the one up.
    for (const bool reopening : {true, false}) {
        driver.Then(
            reopening ? "answer that the instance cannot be opened again" : "answer the run's result",
            [this, reopening] {
                auto* box = dynamic_cast<wxMessageDialogBase*>(desktop.OpenMessageBox());
                // The step for the second box must not take the first one, which may still be up.
                // With reopening false, a box whose message contains "again" gives true == false
                // and the wait goes on until the other box appears.
                return box && box->IsShownOnScreen() && (box->GetMessage().Find("again") != wxNOT_FOUND) == reopening;
            },
            [this] { desktop.OpenMessageBox()->EndModal(wxID_OK); });
    }
    // The member is still selected in the tree, so the command has an object to act on but no
    // session to reach it through. It must return quietly: the count of two messages below would
    // show a third box.
    driver.Then("add a member to the selected member's group", nullptr, [this] {
        EXPECT_EQ(frame->Session(), nullptr);
        frame->AddMember();
    });
    driver.RunUntilDone();
    // The folder goes back under its own name before the fixture lets go of the demo instance.
    std::filesystem::rename(away, folder);

    const auto messages = desktop.Recorder().EntriesOf(TranscriptEntry::Kind::Message);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].text.str().find("cannot be opened again"), std::string::npos) << messages[0].text.str();
}

TEST_F(NavigatorTest, AnotherInstanceOpensAndAFolderWithoutOneIsRefusedPlainly)
{
    DemoInstance other("OTHER");
    TempDir empty;
    driver.Until("see the navigator", [this] { return frame->IsShownOnScreen(); });
    // The refusal box comes up inside this call, so the next step answers it while OpenInstance is
    // still waiting, and the false result is checked after that.
    driver.Then("open a folder that holds no instance", nullptr,
                [&] { EXPECT_FALSE(frame->OpenInstance(empty.str())); });
    driver.Answer(IDOK);
    driver.Then("see the first instance still shown", nullptr,
                [&] { EXPECT_EQ(frame->InstanceFolder(), demo.instance()->Folder()); });
    driver.Then("open the other instance", nullptr,
                [&] { EXPECT_TRUE(frame->OpenInstance(other.instance()->Folder())); });
    driver.RunUntilDone();

    // The refusal named the folder.
    const auto messages = desktop.Recorder().EntriesOf(TranscriptEntry::Kind::Message);
    // One message in all: the refusal is told, while the opening that succeeded says nothing.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.str().find(empty.str()), std::string::npos) << messages[0].text.str();
    EXPECT_EQ(frame->InstanceFolder(), other.instance()->Folder());
    EXPECT_NE(frame->GetStatusBar()->GetStatusText().Find("OTHER"), wxNOT_FOUND);
    EXPECT_EQ(FromWx(frame->Tree()->GetItemText(frame->Tree()->GetRootItem())), CString("OTHER  (OPEN)"));
}

// The console's backup command leaves the instance's choices in the state folder.
void BackUpFromTheCommandLine(const std::string& instance, const std::vector<std::string>& options)
{
    std::istringstream in;
    std::ostringstream out;
    Console console(in, out, out, false);
    // The fixed words come first and the caller's options follow the command. A failed assertion
    // at the end returns from this helper only, so the calling test goes on.
    std::vector<std::string> words = {"--instance", instance, "backup"};
    words.insert(words.end(), options.begin(), options.end());
    ASSERT_EQ(console.Run(words), 0) << out.str();
}

TEST_F(NavigatorTest, BackUpShowsTheInstancesLastChoicesAndThenThoseOfThisRun)
{
    TempDir scratch;
    const std::string tape = (scratch / "tape").string();
    const std::string script = (scratch / "tools.bdf").string();
    BackUpFromTheCommandLine(demo.instance()->Folder(),
                             {"--mode", "up-offline", "--tablespace", "TOOLS", "--tape", tape, "--script", script});
    // A group is selected on purpose: selected tablespaces would be put into the wizard's list
    // themselves and hide whether the remembered one was used.
    Choose(Kind::Group, "1");
    driver.Key("ctrl+b");
    driver.OnPage(12555);
    driver.Then("see the mode kept", nullptr, [this] {
        CWnd& page = driver.Panel(12555)->Page();
        // The mode up-offline shows as two checked buttons, 12512 and 12513.
        EXPECT_EQ(page.IsDlgButtonChecked(12512), BST_CHECKED);
        EXPECT_EQ(page.IsDlgButtonChecked(12513), BST_CHECKED);
    });
    // Changes the mode away from the remembered one, so that the second opening can show which of
    // the two it took.
    driver.Click(12511);
    driver.Press(Button::Next);
    driver.OnPage(12556);
    driver.Then("see the tablespace kept", nullptr, [this] {
        auto* chosen = driver.Panel(12556)->Page().GetDlgItemAs<CListBox>(12547);
        ASSERT_NE(chosen, nullptr);
        ASSERT_EQ(chosen->GetCount(), 1);
        EXPECT_EQ(chosen->GetTextString(0), CString("TOOLS"));
    });
    driver.Press(Button::Next);
    driver.OnPage(12557);
    driver.Then("see the destination kept", nullptr, [this, tape] {
        CWnd& page = driver.Panel(12557)->Page();
        EXPECT_EQ(page.IsDlgButtonChecked(12501), BST_CHECKED);
        EXPECT_EQ(page.GetDlgItem(12507)->GetWindowTextString().str(), tape);
    });
    driver.Press(Button::Next);
    driver.OnPage(12558);
    driver.Then("see the script file kept", nullptr, [this, script] {
        EXPECT_EQ(driver.Panel(12558)->Page().GetDlgItem(12524)->GetWindowTextString().str(), script);
    });
    // The wizard is cancelled, yet the choices made on its pages are expected again at the next
    // opening, so remembering them must not depend on Finish.
    driver.Press(Button::Cancel);
    // The same run of the console: the wizard shows what the one before chose.
    driver.Key("ctrl+b");
    driver.OnPage(12555);
    driver.Then("see this run's mode", nullptr, [this] {
        CWnd& page = driver.Panel(12555)->Page();
        EXPECT_EQ(page.IsDlgButtonChecked(12511), BST_CHECKED);
        EXPECT_FALSE(page.GetDlgItem(12513)->IsWindowEnabled());
    });
    driver.Press(Button::Cancel);
    driver.RunUntilDone();
}

TEST_F(NavigatorTest, ARecordedSessionStartsWithNothingRemembered)
{
    TempDir scratch;
    BackUpFromTheCommandLine(demo.instance()->Folder(),
                             {"--mode", "down", "--tablespace", "TOOLS", "--directory", (scratch / "b").string(),
                              "--script", (scratch / "t.bdf").string()});
    // The callback does nothing, because having one set is what matters. A recorded session must
    // start from the defaults, or its playback would depend on choices that the scenario does not
    // contain.
    frame->SetRecording([](const std::string&) {});
    Choose(Kind::Group, "1");
    driver.Key("ctrl+b");
    driver.OnPage(12555);
    // The command line left the mode "down" behind, so finding 12512 checked shows that the stored
    // choice was passed over.
    driver.Then("see the first run's mode", nullptr,
                [this] { EXPECT_EQ(driver.Panel(12555)->Page().IsDlgButtonChecked(12512), BST_CHECKED); });
    driver.Press(Button::Next);
    driver.OnPage(12556);
    driver.Then("see nothing chosen", nullptr,
                [this] { EXPECT_EQ(driver.Panel(12556)->Page().GetDlgItemAs<CListBox>(12547)->GetCount(), 0); });
    driver.Press(Button::Cancel);
    driver.RunUntilDone();
}

TEST_F(NavigatorTest, BackUpStartsTheWizardWithTheSelectedTablespacesChosen)
{
    Choose(Kind::Tablespace, "USERS");
    // The third argument adds to the selection where a plain Select would replace it. The wizard
    // then lists USERS before TOOLS, as checked below.
    driver.Then("add TOOLS to the selection", nullptr,
                [this] { ASSERT_TRUE(frame->Select(Kind::Tablespace, "TOOLS", true)); });
    driver.Key("ctrl+b");
    driver.OnPage(12555);
    driver.Press(Button::Next);
    driver.OnPage(12556);
    driver.Then("see both chosen", nullptr, [this] {
        auto* chosen = driver.Panel(12556)->Page().GetDlgItemAs<CListBox>(12547);
        ASSERT_NE(chosen, nullptr);
        ASSERT_EQ(chosen->GetCount(), 2);
        EXPECT_EQ(chosen->GetTextString(0), CString("USERS"));
        EXPECT_EQ(chosen->GetTextString(1), CString("TOOLS"));
    });
    driver.Press(Button::Cancel);
    driver.RunUntilDone();
}

// The number of a process that has ended, as a killed backup run's is.
std::string GoneProcess()
{
    pid_t child = -1;
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    EXPECT_EQ(posix_spawn(&child, program, nullptr, nullptr, argv, environ), 0);
    // Waiting also reaps the child. Without it the process would stay as a zombie, whose number
    // still looks alive to a check by signal.
    waitpid(child, nullptr, 0);
    return std::to_string(child);
}

TEST_F(NavigatorTest, EndBackupIsOfferedOnlyOnATablespaceAGoneRunLeftAndPutsItBack)
{
    LumInstance& instance = *demo.instance();
    // One tablespace for each case: USERS held by a process that has ended, TOOLS taken offline
    // with no process named, INDX held by a live process, and SYSTEM left online.
    instance.Execute("SET TABLESPACE 'USERS' OFFLINE BY PROCESS " + GoneProcess());
    instance.Execute("SET TABLESPACE 'TOOLS' OFFLINE");
    // This test's own process stands for a run that is still alive.
    instance.Execute("BEGIN BACKUP OF TABLESPACE 'INDX' BY PROCESS " + std::to_string(getpid()));
    wxMenuBar* bar = frame->GetMenuBar();
    const int endBackup = bar->FindMenuItem("Object", "End backup");
    ASSERT_NE(endBackup, wxNOT_FOUND);
    // Reading a label also changes the selection, so a step that depends on what is selected must
    // choose it again afterwards. Anything but exactly one selected item gives an empty string.
    const auto label = [this](const std::string& name) {
        frame->Select(Kind::Tablespace, name);
        wxArrayTreeItemIds selected;
        frame->Tree()->GetSelections(selected);
        return selected.size() == 1 ? FromWx(frame->Tree()->GetItemText(selected[0])).str() : std::string();
    };

    driver.Until("see the navigator", [this] { return frame->IsShownOnScreen(); });
    // The statements above went through the fixture's instance after the navigator had read it, so
    // the tree would still show the old states.
    driver.Then("read the instance again", nullptr, [this] { frame->Reload(); });
    for (const auto& [name, offered] :
         {std::pair{"SYSTEM", false}, {"TOOLS", false}, {"INDX", false}, {"USERS", true}}) {
        Choose(Kind::Tablespace, name);
        // The loop's variables are gone when the step runs, so they are captured by value.
        driver.Then(std::string("see End backup ") + (offered ? "enabled on " : "disabled on ") + name, nullptr,
                    [=, this] { EXPECT_EQ(bar->IsEnabled(endBackup), offered) << name; });
    }
    driver.Then("see each state in the tree", nullptr, [&] {
        EXPECT_EQ(label("USERS"), "USERS  (offline, left by a backup run that is gone)");
        EXPECT_EQ(label("TOOLS"), "TOOLS  (offline, set by hand)");
        EXPECT_EQ(label("INDX"), "INDX  (in backup, set by a backup run that is running)");
        EXPECT_EQ(label("SYSTEM"), "SYSTEM  (online)");
    });
    Choose(Kind::Tablespace, "USERS");
    driver.Then("add TOOLS to the selection", nullptr, [&] {
        ASSERT_TRUE(frame->Select(Kind::Tablespace, "TOOLS", true));
        // One tablespace that does not qualify is enough to disable the command for the whole
        // selection.
        EXPECT_FALSE(bar->IsEnabled(endBackup)) << "one of the two was set by hand";
    });
    Choose(Kind::Tablespace, "USERS");
    driver.Then("choose End backup", nullptr, [&] {
        // The menu event is sent straight to the frame, so no menu has to be opened on the screen.
        wxCommandEvent chosen(wxEVT_MENU, endBackup);
        frame->ProcessWindowEvent(chosen);
    });
    driver.Answer(IDOK);
    driver.RunUntilDone();

    const auto messages = desktop.Recorder().EntriesOf(TranscriptEntry::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.str().find("recovered: the tablespace USERS was left offline"), std::string::npos)
        << messages[0].text.str();
    EXPECT_EQ(messages[0].text.str().find("INDX"), std::string::npos) << "only the tablespace chosen is told of";
    std::string states;
    for (const LumInstance::Tablespace& tablespace : instance.Tablespaces())
        states += tablespace.name + ":" + tablespace.status + " ";
    // Only USERS has changed: TOOLS stays offline as it was set by hand, and INDX stays in backup
    // because its process is alive.
    EXPECT_EQ(states, "SYSTEM:ONLINE USERS:ONLINE TOOLS:OFFLINE INDX:BACKUP ");
    EXPECT_NE(frame->Journal()->GetString(frame->Journal()->GetCount() - 1).Find("SET TABLESPACE 'USERS' ONLINE"),
              wxNOT_FOUND);
    // The call leaves USERS as the selected item, so the check below is made on the tablespace
    // just put back, which no longer has anything to end.
    EXPECT_EQ(label("USERS"), "USERS  (online)") << "the tree was read again";
    EXPECT_FALSE(bar->IsEnabled(endBackup));
}

} // namespace
