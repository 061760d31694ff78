// The navigator's Jobs folder on runs the real runner made (complete,
// failed, killed outright) and on schedules made through the console's own
// schedule add, with systemctl, loginctl and crontab stood in for first on
// PATH. The console runs in a home of its own, so that the history holds
// this test's runs only.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "console/console.h"
#include "console/gui/jobs_folder.h"
#include "console/gui/log_viewer.h"
#include "console/gui/navigator.h"
#include "console/gui/restore_window.h"
#include "console/gui/schedule_dialog.h"
#include "gui/gui_fixture.h"
#include "jobs/child_process.h"
#include "jobs/run_history.h"
#include "support/tempdir.h"
#include "wxdesk/wx_convert.h"

namespace {

namespace fs = std::filesystem;
using Kind = NavigatorFrame::NodeKind;

// An unset variable comes back as an empty string, so OwnHome later restores an unset
// XDG_CONFIG_HOME as empty. The XDG base directory rules treat the two alike.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A home, a unit folder and stand-ins of the test's own, for as long as it runs.
class OwnHome {
public:
    // The old values are read in the initializer list, before the body changes the environment:
    // m_home is where the links point and m_path becomes the tail of the new PATH. The environment
    // belongs to the whole process, so child processes see the change too.
    explicit OwnHome(const fs::path& work)
        : m_home(Env("ZUNDER_HOME")), m_path(Env("PATH")), m_config(Env("XDG_CONFIG_HOME")), m_work(work)
    {
        fs::create_directories(work / "home");
        // Only these five folders are shared with the real home. Whatever else is looked up under
        // ZUNDER_HOME, such as the run history, is found in the work folder.
        for (const char* part : {"bin", "lib", "msg", "sql", "res"})
            fs::create_directory_symlink(fs::path(m_home) / part, work / "home" / part);
        const fs::path bin = work / "standin" / "bin";
        fs::create_directories(bin);
        const std::string calls = (work / "standin" / "calls").string();
        const auto standIn = [&](const char* name, const std::string& body) {
            WriteFileBytes(bin / name,
                           "#!/bin/sh\nprintf '%s\\n' \"" + std::string(name) + " $*\" >> '" + calls + "'\n" + body);
            fs::permissions(bin / name, fs::perms::owner_all);
        };
        // Only show gets an answer: one block, ended by a blank line, for each argument that ends
        // in .timer. The spaces put around the arguments let show match as a whole word. Every
        // other command prints nothing and succeeds, so enable and disable leave only their line
        // in the calls file.
        standIn("systemctl", "case \" $* \" in *\" show \"*) for unit in \"$@\"; do case \"$unit\" in *.timer)\n"
                             "  printf 'Id=%s\\nNextElapseUSecRealtime=Mon 2027-01-04 03:15:00 UTC\\n\\n' \"$unit\";; "
                             "esac; done;; esac\n");
        standIn("loginctl", "echo no\n");
        const std::string crontab = (work / "standin" / "crontab").string();
        // The table is kept in a plain file. Before the first write, -l prints "no crontab for"
        // the user and exits with 1, as the real program does; afterwards it prints what the last
        // "crontab -" read from its input.
        standIn("crontab", "case \"$1\" in\n  -l) cat '" + crontab +
                               "' 2>/dev/null || { echo \"no crontab for $(id -un)\" >&2; exit 1; };;\n  -) cat > '" +
                               crontab + "';;\nesac\n");
        setenv("ZUNDER_HOME", (work / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
        setenv("PATH", (bin.string() + ":" + m_path).c_str(), 1);
    }
    ~OwnHome()
    {
        setenv("ZUNDER_HOME", m_home.c_str(), 1);
        setenv("PATH", m_path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    }
    std::string Calls() const { return ReadFileBytes(m_work / "standin" / "calls"); }
    // The user's systemd units live under $XDG_CONFIG_HOME/systemd/user, so this follows from the
    // value the constructor sets.
    fs::path UnitFolder() const { return m_work / "config" / "systemd" / "user"; }

private:
    std::string m_home;
    std::string m_path;
    std::string m_config;
    fs::path m_work;
};

// Waits for up to 200 times 50 ms, about 10 seconds, and asks once more at the end, so a condition
// met during the last sleep still counts. done is called again after it has held, so it must bear
// repeating. No window events are handled meanwhile; waits on the windows go through driver.Until.
bool Eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 200 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
}

class JobsFolderTest : public GuiTest {
protected:
    // home comes before frame, so the navigator is built and opens the instance with the
    // environment already redirected.
    JobsFolderTest() : home(scratch.path()), frame(new NavigatorFrame(desktop))
    {
        frame->SetPosition(wxPoint(0, 0));
        frame->SetSize(wxSize(1100, 700));
        frame->Show();
        frame->OpenInstance(demo.instance()->Folder());
    }
    ~JobsFolderTest() override
    {
        // Destroy only marks a top-level window for deletion; the idle pass deletes it. That
        // happens here, in the body, while home still holds its environment, since members are
        // destroyed after the body.
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }

    // Runs one console command inside the test process against the demo instance, with an empty
    // input, and leaves what it printed in said. The method hides the class of the same name,
    // hence the leading :: below.
    int Console(const std::vector<std::string>& words)
    {
        std::istringstream in;
        std::ostringstream out;
        ::Console console(in, out, out, false);
        std::vector<std::string> args = {"--instance", demo.instance()->Folder()};
        args.insert(args.end(), words.begin(), words.end());
        const int status = console.Run(args);
        said = out.str();
        return status;
    }
    // Has the console write a backup script for tablespace USERS and returns its path. A failure
    // is reported with EXPECT, since ASSERT cannot be used in a function that returns a value, so
    // the path comes back either way.
    std::string Script(const std::string& name, const std::vector<std::string>& destination)
    {
        const std::string script = (scratch.path() / name).string();
        std::vector<std::string> words = {"backup", "--mode", "up-online", "--tablespace", "USERS", "--script", script};
        words.insert(words.end(), destination.begin(), destination.end());
        EXPECT_EQ(Console(words), 0) << said;
        return script;
    }
    // A run of the real console program, killed outright once its copy command has started.
    void KilledRun(const std::string& script)
    {
        const std::string output = (scratch.path() / "killed.out").string();
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const pid_t runner = StartChild({Env("ZUNDER_HOME") + "/bin/sorvcon", "--instance", demo.instance()->Folder(),
                                         "run-backup", "--script", script},
                                        ChildEnvironment(), {.input = -1, .output = fd, .error = fd}, "sorvcon");
        close(fd);
        // The runner prints "(process " and a number once the copy command is started, so killing
        // it later than this leaves a run begun but not finished. A failed ASSERT leaves this
        // helper only, not the test that called it.
        ASSERT_TRUE(Eventually([&] { return ReadFileBytes(output).find("(process ") != std::string::npos; }))
            << ReadFileBytes(output);
        // SIGKILL cannot be caught, so the runner gets no chance to record how the run ended.
        kill(runner, SIGKILL);
        int status = 0;
        // Reaps the runner; until then its process number would still exist as a zombie.
        waitpid(runner, &status, 0);
        const std::string text = ReadFileBytes(output);
        // "(process " is 9 characters long, so for "(process 4321)" stol reads 4321 and stops at
        // the bracket. The minus sign sends the signal to the process group of that number, which
        // takes the shell and its sleep together.
        kill(-static_cast<pid_t>(std::stol(text.substr(text.find("(process ") + 9))), SIGKILL);
    }
    // The labels under the folder of kind, in their order.
    std::vector<std::string> Under(Kind kind)
    {
        // Reading the labels moves the selection to the folder itself, so a test must select its
        // run or schedule again before sending a command for it. A folder that cannot be selected
        // gives the same empty list as one without entries.
        std::vector<std::string> labels;
        if (!frame->Select(kind, ""))
            return labels;
        wxArrayTreeItemIds items;
        frame->Tree()->GetSelections(items);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = frame->Tree()->GetFirstChild(items[0], cookie); child.IsOk();
             child = frame->Tree()->GetNextChild(items[0], cookie))
            labels.push_back(FromWx(frame->Tree()->GetItemText(child)).str());
        return labels;
    }
    wxTreeItemId Selected()
    {
        wxArrayTreeItemIds items;
        frame->Tree()->GetSelections(items);
        return items.empty() ? wxTreeItemId() : items[0];
    }
    // Looks through the navigator's child windows and gives nullptr while no log is open, which
    // lets a driver.Until step poll it.
    LogViewer* Viewer()
    {
        for (wxWindow* child : frame->GetChildren()) {
            if (auto* viewer = dynamic_cast<LogViewer*>(child))
                return viewer;
        }
        return nullptr;
    }
    // A command of the Jobs folder's context menu, as the menu sends it.
    void Command(int id)
    {
        wxCommandEvent choose(wxEVT_MENU, id);
        frame->ProcessWindowEvent(choose);
    }
    void Choose(const char* entry)
    {
        // The entry is found by its label, which wxWidgets compares without mnemonic marks.
        const int id = frame->GetMenuBar()->FindMenuItem("Object", entry);
        ASSERT_NE(id, wxNOT_FOUND) << entry;
        wxCommandEvent choose(wxEVT_MENU, id);
        frame->ProcessWindowEvent(choose);
    }

    // The order of these members matters: scratch is made before home, which builds its folders in
    // it, and is destroyed after it, when the environment no longer points there.
    TempDir scratch;
    OwnHome home;
    NavigatorFrame* frame;
    // What the latest Console call printed; each call replaces it.
    std::string said;
};

TEST_F(JobsFolderTest, RunsShowNewestFirstWithTheirStatusTheirLogAndRestoreFillsTheRunFolder)
{
    fs::create_directories(scratch.path() / "backup");
    const std::string good = Script("good.bdf", {"--directory", (scratch.path() / "backup").string()});
    EXPECT_EQ(Console({"run-backup", "--script", good}), 0) << said;
    const std::string failing = Script("failing.bdf", {"--command", "sh -c {exit 3} sh %s"});
    EXPECT_NE(Console({"run-backup", "--script", failing}), 0) << said;
    // The sleep keeps the copy command running well past the moment the runner is killed.
    KilledRun(Script("slow.bdf", {"--command", "sh -c {sleep 30} sh %s"}));

    // Asking for 10 would let a fourth run show up in the count. The runs were made as complete,
    // failed, killed, so newest first runs[0] is the killed one and runs[2] the complete one.
    const std::vector<RunEntry> runs = RunHistory::OpenForReading(DefaultHistoryPath())->Latest(10);
    ASSERT_EQ(runs.size(), 3u);
    // The navigator was opened before these runs were made, so it has to read them now.
    frame->Reload();
    const std::vector<std::string> labels = Under(Kind::Runs);
    ASSERT_EQ(labels.size(), 3u);
    // Newest first: killed, failed, complete, each with its duration and the complete one with its bytes.
    const char* statuses[] = {"  killed", "  failed", "  complete"};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(labels[i].find(std::string("  backup") + statuses[i]), std::string::npos) << labels[i];
    ASSERT_TRUE(runs[2].record.bytes);
    EXPECT_NE(labels[2].find("  " + BytesText(*runs[2].record.bytes)), std::string::npos) << labels[2];
    // Each status its own icon.
    std::set<int> icons;
    for (const RunEntry& run : runs) {
        ASSERT_TRUE(frame->Select(Kind::Run, std::to_string(run.record.id)));
        icons.insert(frame->Tree()->GetItemImage(Selected()));
    }
    // Three different images, and none of them -1, which is the tree's value for no image.
    EXPECT_EQ(icons.size(), 3u);
    EXPECT_EQ(icons.count(-1), 0u);

    const RunEntry& complete = runs[2];
    ASSERT_TRUE(frame->Select(Kind::Run, std::to_string(runs[1].record.id)));
    const std::string details = frame->DetailsText();
    EXPECT_NE(details.find("Status | failed"), std::string::npos) << details;
    EXPECT_NE(details.find("Log | " + runs[1].record.log), std::string::npos) << details;

    driver.Until("see the navigator", [this] { return frame->IsShownOnScreen(); });
    driver.Then("open the Runs", nullptr, [this] {
        ASSERT_TRUE(frame->Select(Kind::Runs, ""));
        frame->Tree()->Expand(Selected());
    });
    driver.Capture((fs::current_path() / "jobs_folder.png").string());
    // The steps capture complete by reference; it stays valid because runs lives until after
    // RunUntilDone.
    driver.Then("double-click the complete run", nullptr, [this, &complete] {
        ASSERT_TRUE(frame->Select(Kind::Run, std::to_string(complete.record.id)));
        wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, frame->Tree(), Selected());
        frame->Tree()->ProcessWindowEvent(activated);
    });
    driver.Until("see its log", [this] { return Viewer() && Viewer()->IsShownOnScreen(); });
    driver.Then("look at it", nullptr, [this, &complete] {
        EXPECT_EQ(Viewer()->Path(), complete.record.log);
        EXPECT_EQ(FromWx(Viewer()->Lines()->GetValue()).str(), ReadFileBytes(complete.record.log));
        Viewer()->Destroy();
    });
    // The complete run is still selected from the double-click step.
    driver.Then("choose Restore... on the complete run", nullptr, [this] { Command(kJobsRestoreRun); });
    driver.Until("see the restore window",
                 [] { return RestoreWindow::Shown() && RestoreWindow::Shown()->IsShownOnScreen(); });
    driver.Then("see its folder named", nullptr, [&complete] {
        RestoreWindow& window = *RestoreWindow::Shown();
        EXPECT_EQ(FromWx(window.Source()->GetValue()).str(), complete.record.runFolder);
        EXPECT_TRUE(window.FolderChoice()->GetValue());
        EXPECT_TRUE(window.CheckButton()->IsEnabled());
    });
    // The button is looked up when the step runs, as the window does not exist yet while the steps
    // are being listed.
    driver.ClickOn("Close", [] { return RestoreWindow::Shown() ? RestoreWindow::Shown()->CloseButton() : nullptr; });
    driver.Until("see the window closed", [] { return RestoreWindow::Shown() == nullptr; });
    driver.RunUntilDone();
    EXPECT_TRUE(driver.Failure().empty()) << driver.Failure();
    EXPECT_TRUE(NotBlank((fs::current_path() / "jobs_folder.png").string()));
}

TEST_F(JobsFolderTest, TheDialogSchedulesThroughTheEngineAndRemoveAsksFirst)
{
    fs::create_directories(scratch.path() / "backup");
    const std::string script = Script("users.bdf", {"--directory", (scratch.path() / "backup").string()});
    driver.Until("see the navigator", [this] { return frame->IsShownOnScreen(); });
    driver.Then("choose Schedule backup script...", nullptr, [this] { Choose("Schedule backup script..."); });
    driver.Until("see the dialog",
                 [] { return ScheduleDialog::Shown() && ScheduleDialog::Shown()->IsShownOnScreen(); });
    driver.Then("fill it in", nullptr, [script] {
        ScheduleDialog& dialog = *ScheduleDialog::Shown();
        dialog.Script()->SetValue(ToWx(CString(script)));
        dialog.Days()->SetSelection(1);
        dialog.Weekday(1)->SetValue(true);
        dialog.Weekday(5)->SetValue(true);
        dialog.Time()->SetValue("3:15");
        dialog.Keep()->SetSelection(1);
        dialog.TestRestore()->SetValue(true);
        // SetSelection sends no event, so the choice event is sent by hand, after all the fields
        // are filled, for the dialog to work out the next runs from the final values.
        wxCommandEvent changed(wxEVT_CHOICE);
        dialog.Days()->ProcessWindowEvent(changed);
    });
    driver.Then("see the next runs before OK", nullptr, [] {
        ScheduleDialog& dialog = *ScheduleDialog::Shown();
        // Entry 1 with boxes 1 and 5 ticked gives Mon,Fri, and the typed 3:15 becomes 03:15. A
        // dialog without a calendar would compare as an empty string and fail here.
        EXPECT_EQ(dialog.Calendar().value_or(""), "Mon,Fri *-*-* 03:15");
        const std::string next = FromWx(dialog.NextRuns()->GetValue()).str();
        EXPECT_NE(next.find("Mon "), std::string::npos) << next;
        EXPECT_NE(next.find("Fri "), std::string::npos) << next;
        EXPECT_NE(next.find(" 03:15:00"), std::string::npos) << next;
        EXPECT_EQ(next.find("Tue "), std::string::npos) << next;
    });
    driver.Capture((fs::current_path() / "jobs_schedule_dialog.png").string());
    driver.ClickOn("OK",
                   [] { return ScheduleDialog::Shown() ? ScheduleDialog::Shown()->FindWindow(wxID_OK) : nullptr; });
    driver.Until("see what schedule add said", [this] { return desktop.OpenMessageBox() != nullptr; });
    driver.Answer(IDOK);
    driver.Until("see the schedule under Schedules", [this] { return Under(Kind::Schedules).size() == 1; });
    // The schedule bears the script's name without its ending, users.bdf giving users. It is
    // selected afresh because the step before left the folder selected.
    driver.Then("select it", nullptr, [this] { ASSERT_TRUE(frame->Select(Kind::Schedule, "users")); });
    // Run now starts the command line its timer would; the run records itself, as a timer's.
    driver.Then("choose Run now", nullptr, [this] { Command(kJobsRunNow); });
    driver.Until("see it told", [this] { return desktop.OpenMessageBox() != nullptr; });
    driver.Answer(IDOK);
    // Refresh is part of the condition, so each poll reads the history anew until the run has
    // finished. It is run 1 because the history in this test's home starts empty.
    driver.Until("see its run complete after Refresh", [this] {
        Command(kJobsRefresh);
        const std::vector<std::string> schedules = Under(Kind::Schedules);
        return schedules.size() == 1 && schedules[0].find(" complete (run 1)") != std::string::npos &&
               Under(Kind::Runs).size() == 1;
    });
    driver.Then("see the run as the timer's", nullptr, [this] {
        ASSERT_TRUE(frame->Select(Kind::Run, "1"));
        const std::string details = frame->DetailsText();
        EXPECT_NE(details.find("Trigger | timer"), std::string::npos) << details;
        EXPECT_NE(details.find("Test restore | restored"), std::string::npos) << details;
        // Back from the run to the schedule, which is what Remove... is to act on.
        ASSERT_TRUE(frame->Select(Kind::Schedule, "users"));
    });
    driver.Then("choose Remove...", nullptr, [this] { Command(kJobsRemoveSchedule); });
    driver.Until("see the question", [this] { return desktop.OpenMessageBox() != nullptr; });
    // No must leave both the entry in the tree and the timer's unit file; the next step checks
    // each before asking again.
    driver.Answer(IDNO);
    driver.Then("see it kept", nullptr, [this] {
        EXPECT_EQ(Under(Kind::Schedules).size(), 1u);
        EXPECT_TRUE(fs::exists(home.UnitFolder() / "sorv-backup-users.timer"));
        ASSERT_TRUE(frame->Select(Kind::Schedule, "users"));
        Command(kJobsRemoveSchedule);
    });
    driver.Until("see the question again", [this] { return desktop.OpenMessageBox() != nullptr; });
    driver.Answer(IDYES);
    driver.Until("see it gone", [this] { return Under(Kind::Schedules).empty(); });
    driver.RunUntilDone();
    EXPECT_TRUE(driver.Failure().empty()) << driver.Failure();
    EXPECT_FALSE(fs::exists(home.UnitFolder() / "sorv-backup-users.timer"));
    const std::string calls = home.Calls();
    EXPECT_NE(calls.find("enable --now sorv-backup-users.timer"), std::string::npos) << calls;
    EXPECT_NE(calls.find("disable --now sorv-backup-users.timer"), std::string::npos) << calls;
}

TEST_F(JobsFolderTest, ARefusedScheduleSaysWhyAndKeepsTheDialogOpen)
{
    const std::string missing = (scratch.path() / "gone.bdf").string();
    driver.Until("see the navigator", [this] { return frame->IsShownOnScreen(); });
    driver.Then("choose Schedule backup script...", nullptr, [this] { Choose("Schedule backup script..."); });
    driver.Until("see the dialog",
                 [] { return ScheduleDialog::Shown() && ScheduleDialog::Shown()->IsShownOnScreen(); });
    driver.Then("name a script that is not there", nullptr, [missing] {
        ScheduleDialog& dialog = *ScheduleDialog::Shown();
        dialog.Script()->SetValue(ToWx(CString(missing)));
        dialog.Time()->SetValue("25:00");
        EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
        EXPECT_NE(FromWx(dialog.NextRuns()->GetValue()).str().find("HH:MM"), std::string::npos);
        // A valid time is enough to enable OK, although the script does not exist: that is found
        // out only when OK is pressed. Setting a text field's value sends its change event, so
        // none is sent by hand here.
        dialog.Time()->SetValue("23:59");
        EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());
    });
    driver.ClickOn("OK",
                   [] { return ScheduleDialog::Shown() ? ScheduleDialog::Shown()->FindWindow(wxID_OK) : nullptr; });
    driver.Until("see the refusal", [this] { return desktop.OpenMessageBox() != nullptr; });
    driver.Then("read it", nullptr, [this, missing] {
        const std::string text = desktop.Recorder().Text();
        EXPECT_NE(text.find("The schedule was not added."), std::string::npos) << text;
        EXPECT_NE(text.find(missing), std::string::npos) << text;
    });
    driver.Answer(IDOK);
    driver.Until("see the dialog still open", [] { return ScheduleDialog::Shown() != nullptr; });
    driver.ClickOn("Cancel",
                   [] { return ScheduleDialog::Shown() ? ScheduleDialog::Shown()->FindWindow(wxID_CANCEL) : nullptr; });
    driver.Until("see it closed", [] { return ScheduleDialog::Shown() == nullptr; });
    driver.RunUntilDone();
    EXPECT_TRUE(driver.Failure().empty()) << driver.Failure();
    EXPECT_TRUE(Under(Kind::Schedules).empty());
    EXPECT_EQ(home.Calls().find("enable"), std::string::npos) << home.Calls();
}
} // namespace
