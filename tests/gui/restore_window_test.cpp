// Restore from backup... in the navigator: a real backup of the demo
// instance, a datafile scribbled on, then the window driven as a person
// does: name the run folder, check it, restore, answer the question.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "console/console.h"
#include "console/gui/navigator.h"
#include "console/gui/restore_window.h"
#include "gui/gui_fixture.h"
#include "jobs/sha256.h"
#include "lumsql/datafilecontent.h"
#include "support/tempdir.h"
#include "wxdesk/wx_convert.h"

namespace {

namespace fs = std::filesystem;
using Kind = NavigatorFrame::NodeKind;

// Tests a restore through the real window, from the menu choice to the files on disk. Backing up,
// scribbling and taking digests happen at once in the test body, while the steps for the window
// are only queued on the driver and play when RunUntilDone is called. What a step learns therefore
// goes into locals of the test and is asserted afterwards. The helpers must be queued in the order
// open, name and check, start, answer, close, since each relies on the window state the one before
// it leaves. Digests of the datafiles taken before and after decide whether the instance was
// changed.
class RestoreWindowTest : public GuiTest {
protected:
    // The base fixture has already made the desktop and the demo instance here. The datafiles are
    // filled before the frame opens the instance, so a test body starts with content worth backing
    // up and a navigator that has its session.
    RestoreWindowTest() : frame(new NavigatorFrame(desktop))
    {
        LumFillDatafiles(*demo.instance(), 256 * 1024);
        frame->SetPosition(wxPoint(0, 0));
        frame->Show();
        frame->OpenInstance(demo.instance()->Folder());
    }
    // Destroy on a wx frame only marks it for deletion. The idle pass carries the deletion out
    // now, while the demo instance and desktop of the base fixture still exist.
    ~RestoreWindowTest() override
    {
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }

    // Backs USERS up with the console's own commands; the run folder.
    std::string BackUpUsers()
    {
        const std::string script = (scratch / "users.bdf").string();
        fs::create_directories(scratch / "backup");
        std::istringstream in;
        std::ostringstream out;
        Console console(in, out, out, false);
        const std::string folder = demo.instance()->Folder();
        // The first command writes the script and the second runs it, so their order is fixed.
        // EXPECT is used because the ASSERT macros cannot return from a function that yields a
        // value.
        EXPECT_EQ(console.Run({"--instance", folder, "backup", "--mode", "up-online", "--tablespace", "USERS",
                               "--directory", (scratch / "backup").string(), "--script", script}),
                  0)
            << out.str();
        EXPECT_EQ(console.Run({"--instance", folder, "run-backup", "--script", script}), 0) << out.str();
        // The run folder's name is not known beforehand, so the first directory found is taken.
        // That is enough because the backup folder lies in this test's own scratch folder and one
        // run was made into it.
        for (const auto& entry : fs::directory_iterator(scratch / "backup")) {
            if (entry.is_directory())
                return entry.path().string();
        }
        // Marks the test as failed but does not stop it; the caller goes on with an empty folder
        // name.
        ADD_FAILURE() << "no run folder: " << out.str();
        return "";
    }

    // Covers the datafiles of every tablespace, not just USERS, so comparing two of these maps
    // also shows a change to a file that should have been left alone.
    std::map<std::string, std::string> Digests()
    {
        std::map<std::string, std::string> digests;
        for (const LumInstance::Tablespace& tablespace : demo.instance()->Tablespaces()) {
            for (const std::string& datafile : tablespace.datafiles)
                digests[datafile] = Sha256OfFile(datafile);
        }
        return digests;
    }
    std::vector<std::string> UsersFiles()
    {
        for (const LumInstance::Tablespace& tablespace : demo.instance()->Tablespaces()) {
            if (tablespace.name == "USERS")
                return tablespace.datafiles;
        }
        return {};
    }
    // Truncating first leaves each USERS file with exactly 4096 bytes of x, so size and content
    // both differ from the backup. The stream closes at the end of each pass, which puts the bytes
    // on disk before a later Digests reads them.
    void Scribble()
    {
        for (const std::string& datafile : UsersFiles()) {
            std::ofstream out(datafile, std::ios::binary | std::ios::trunc);
            out << std::string(4096, 'x');
        }
    }

    // Selects the object, then opens the window through the Object menu, as a person would.
    void OpenRestoreWindow(Kind kind, const std::string& key)
    {
        driver.Until("see the navigator", [this] { return frame->IsShownOnScreen(); });
        // Kind and key are captured by value because the step runs after this method has returned.
        driver.Then("select " + key, nullptr, [this, kind, key] { ASSERT_TRUE(frame->Select(kind, key)); });
        driver.Then("choose Restore from backup...", nullptr, [this] {
            const int id = frame->GetMenuBar()->FindMenuItem("Object", "Restore from backup...");
            ASSERT_NE(id, wxNOT_FOUND);
            // The event below goes straight to the frame and would get past a greyed menu item, so
            // the enabled state is checked separately.
            ASSERT_TRUE(frame->GetMenuBar()->IsEnabled(id));
            wxCommandEvent choose(wxEVT_MENU, id);
            frame->ProcessWindowEvent(choose);
        });
    }
    // Dereferences without a check, so it may be used only once the window is up. Steps that can
    // run earlier test Shown() for null first.
    static RestoreWindow& Window() { return *RestoreWindow::Shown(); }
    // Ends when the check has a result, whatever its outcome; the caller judges whether it was
    // complete or refused.
    void NameAndCheck(const std::string& run)
    {
        driver.Until("see the restore window",
                     [] { return RestoreWindow::Shown() && RestoreWindow::Shown()->IsShownOnScreen(); });
        driver.Then("name the run folder", nullptr, [run] { Window().Source()->SetValue(run); });
        driver.ClickOn("Check", [] { return RestoreWindow::Shown() ? Window().CheckButton() : nullptr; });
        driver.Until("see the check's result", [] { return Window().Checked().has_value(); });
    }
    // Leaves the question open on purpose: the caller must queue its answer or key as the next
    // step.
    void StartRestore()
    {
        driver.ClickOn("Restore...", [] { return RestoreWindow::Shown() ? Window().RestoreButton() : nullptr; });
        driver.Until("see the question", [this] {
            wxDialog* box = desktop.OpenMessageBox();
            return box && box->IsShownOnScreen();
        });
        driver.Then("let the question settle", nullptr, [] { WxDriver::Settle(150); });
    }
    // The window is gone after this step, so text and results needed later must be copied out
    // before it.
    void Close()
    {
        driver.ClickOn("Close", [] { return RestoreWindow::Shown() ? Window().CloseButton() : nullptr; });
        driver.Until("see the window closed", [] { return RestoreWindow::Shown() == nullptr; });
    }

    TempDir scratch;
    // A plain pointer, because wx frees its top-level windows through Destroy and they must not be
    // deleted directly.
    NavigatorFrame* frame;
};

TEST_F(RestoreWindowTest, YesRestoresTheTablespaceFromTheRunFolderAndTheTreeReadsTheInstanceAgain)
{
    const std::string run = BackUpUsers();
    // Taken after the backup and before the scribbling, so this is the state the restore has to
    // bring back.
    const std::map<std::string, std::string> backedUp = Digests();
    Scribble();
    const std::map<std::string, std::string> scribbled = Digests();
    // Without a real difference here, the equality at the end would hold even if the restore did
    // nothing.
    ASSERT_NE(scribbled, backedUp);

    std::string plan;
    std::string log;
    std::optional<BackupResult> result;
    std::vector<std::string> recorded;
    // Set before the window opens, so the exact comparison at the end also shows that opening,
    // checking and closing add no line of their own.
    frame->SetRecording([&](const std::string& line) { recorded.push_back(line); });
    OpenRestoreWindow(Kind::Tablespace, "USERS");
    NameAndCheck(run);
    driver.Then("see the plan", nullptr, [&] {
        plan = FromWx(Window().Report()->GetValue()).str();
        EXPECT_EQ(Window().Checked()->outcome, BackupOutcome::Complete) << plan;
        EXPECT_TRUE(Window().RestoreButton()->IsEnabled());
    });
    driver.Capture((scratch / "plan.png").string());
    StartRestore();
    driver.Answer(IDYES);
    driver.Until("see the result", [] { return Window().Restored().has_value(); });
    driver.Capture((scratch / "restored.png").string());
    driver.Then("read the result", nullptr, [&] {
        result = Window().Restored();
        log = FromWx(Window().Report()->GetValue()).str();
        EXPECT_FALSE(Window().RestoreButton()->IsEnabled()) << "a new restore is checked first";
    });
    Close();
    driver.RunUntilDone();

    // The plan names the tablespace's files and changes nothing; only USERS is put back.
    for (const std::string& datafile : UsersFiles())
        EXPECT_NE(plan.find(datafile), std::string::npos) << plan;
    // TOOLS is another tablespace of the demo instance; its absence shows that the plan kept to
    // the selected one.
    EXPECT_EQ(plan.find("TOOLS"), std::string::npos) << plan;
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, BackupOutcome::Complete) << result->text;
    // Equality of the whole map proves two things: USERS has its old bytes again, and the other
    // datafiles kept theirs.
    EXPECT_EQ(Digests(), backedUp);
    EXPECT_NE(log.find("answered yes"), std::string::npos) << log;
    EXPECT_NE(log.find("The restore's log: " + result->log), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(result->log));
    EXPECT_NE(frame->Session(), nullptr) << "the navigator has its session back";
    EXPECT_TRUE(frame->Select(Kind::Tablespace, "USERS"));
    EXPECT_NE(frame->DetailsText().find("online"), std::string::npos) << frame->DetailsText();
    EXPECT_TRUE(NotBlank((scratch / "plan.png").string()));
    // A recording plays the restore back as the console's command, answered.
    EXPECT_EQ(recorded, std::vector<std::string>{"command restore-backup " + run + " --tablespace USERS --yes"});
}

TEST_F(RestoreWindowTest, NoOrEscapeToTheQuestionChangesNothing)
{
    const std::string run = BackUpUsers();
    Scribble();
    // The damaged state is the baseline here: a refused restore must leave even the scribbled
    // bytes as they are.
    const std::map<std::string, std::string> scribbled = Digests();
    std::vector<std::string> answers;

    OpenRestoreWindow(Kind::Tablespace, "USERS");
    NameAndCheck(run);
    StartRestore();
    driver.Answer(IDNO);
    driver.Until("see the first refusal", [] { return Window().Restored().has_value(); });
    driver.Then("keep it", nullptr, [&] { answers.push_back(Window().Restored()->text); });
    // After an answer the restore is checked again before it is offered.
    driver.ClickOn("Check", [] { return RestoreWindow::Shown() ? Window().CheckButton() : nullptr; });
    // Waits for the button and not for Checked(), which had already been given a value in the
    // first round.
    driver.Until("see the check again", [] { return Window().RestoreButton()->IsEnabled(); });
    StartRestore();
    driver.Key("Escape");
    driver.Until("see the question answered", [this] { return !desktop.OpenMessageBox(); });
    driver.Until("see the second refusal", [] { return Window().Restored().has_value(); });
    driver.Then("keep it", nullptr, [&] { answers.push_back(Window().Restored()->text); });
    Close();
    driver.RunUntilDone();

    // Makes sure both refusals were really read, since the loop below would pass on an empty list.
    ASSERT_EQ(answers.size(), 2u);
    for (const std::string& answer : answers)
        EXPECT_NE(answer.find("not confirmed; nothing was changed"), std::string::npos) << answer;
    EXPECT_EQ(Digests(), scribbled);
    EXPECT_NE(frame->Session(), nullptr);
}

// A run folder that disagrees with its manifest is told in the window, and no restore is offered.
TEST_F(RestoreWindowTest, ADamagedRunFolderIsRefusedByTheCheck)
{
    const std::string run = BackUpUsers();
    for (const auto& entry : fs::recursive_directory_iterator(run)) {
        // The two listing files are passed over so that the damage hits backed-up content. A size
        // above 100 bytes keeps offset 50 well inside the file.
        if (entry.is_regular_file() && entry.path().filename() != "MANIFEST" &&
            entry.path().filename() != "SHA256SUMS" && entry.file_size() > 100) {
            // Opening for both reading and writing keeps the existing content, so one byte is
            // overwritten and the file's size stays the same.
            std::fstream file(entry.path(), std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(50);
            file.put('!');
            break;
        }
    }
    const std::map<std::string, std::string> before = Digests();
    std::string report;
    // The whole instance is selected this time, which has an empty key.
    OpenRestoreWindow(Kind::Instance, "");
    NameAndCheck(run);
    driver.Then("read the refusal", nullptr, [&] {
        report = FromWx(Window().Report()->GetValue()).str();
        EXPECT_EQ(Window().Checked()->outcome, BackupOutcome::Refused) << report;
        EXPECT_FALSE(Window().RestoreButton()->IsEnabled());
    });
    driver.Capture((scratch / "refused.png").string());
    Close();
    driver.RunUntilDone();

    EXPECT_NE(report.find("refused"), std::string::npos) << report;
    EXPECT_EQ(Digests(), before);
}

} // namespace
