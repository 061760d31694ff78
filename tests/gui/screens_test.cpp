// The pictures of the README: the navigator, each sheet and each wizard
// page, a refused run's result and its log, taken from the X server.
// SORV_SCREENS_DIR keeps them (scripts/screens.sh, which also names the
// instance's folder in SORV_SCREENS_INSTANCE, one a person would have);
// each must show something, and a wizard page its picture.

#include <cstdlib>
#include <map>
#include <sstream>

#include "backup/sorvtswids.h"
#include "console/console.h"
#include "console/gui/log_viewer.h"
#include "console/gui/navigator.h"
#include "gui/gui_fixture.h"
#include "support/tempdir.h"
#include "wxdesk/wx_page.h"

#include <wx/app.h>
#include <wx/dialog.h>

namespace {

using Kind = NavigatorFrame::NodeKind;
using Button = CPropertySheet::Button;

// Walks the navigator, its sheets, the backup wizard and a refused run in one pass, and takes a
// picture at each stop. Folders, script and frame are prepared at once; everything after that is
// queued through the shot and choose helpers and plays in RunUntilDone. Order matters throughout,
// because a key or a button acts on whatever the steps before it left selected or open.
TEST_F(GuiTest, ScreenshotsShowEveryWindowWithItsPictures)
{
    TempDir scratch;
    const char* keep = std::getenv("SORV_SCREENS_DIR");
    // A variable that is set but empty counts as not set, so the pictures then go to the scratch
    // folder and vanish with it.
    const std::filesystem::path folder = keep && *keep ? std::filesystem::path(keep) : scratch.path();
    std::filesystem::create_directories(folder);
    const char* where = std::getenv("SORV_SCREENS_INSTANCE");
    std::string instance = demo.instance()->Folder();
    // With a folder named, a demo instance is created there and takes the place of the fixture's
    // own.
    if (where && *where) {
        instance = where;
        LumInstance::CreateDemo(instance, "DEMO");
    }
    // A script whose destination is not there: its run is refused.
    const std::filesystem::path scripts = std::filesystem::path(instance).parent_path() / "scripts";
    std::filesystem::create_directories(scripts);
    const std::string script = (scripts / "users.bdf").string();
    {
        std::istringstream in;
        std::ostringstream out;
        Console console(in, out, out, false);
        // Writes the script without running it. The backup folder it names is not created here,
        // and the refusal photographed later depends on that.
        ASSERT_EQ(console.Run({"--instance", instance, "backup", "--mode", "up-online", "--tablespace", "USERS",
                               "--directory", (std::filesystem::path(instance).parent_path() / "backup").string(),
                               "--script", script}),
                  0)
            << out.str();
    }
    auto* frame = new NavigatorFrame(desktop);
    frame->SetPosition(wxPoint(0, 0));
    frame->SetSize(900, 640);
    frame->Show();
    frame->OpenInstance(instance);

    std::map<std::string, PagePanel*> pictures; // wizard pages: where the picture stood
    // Queues up to three steps: remember the panel, capture, check. Page 0 stands for a window
    // without a wizard picture, which is only checked for not being blank. The file name is
    // captured by value because the steps run after this helper has returned.
    auto shot = [&](const std::string& name, unsigned wizardPage = 0) {
        const std::string png = (folder / (name + ".png")).string();
        if (wizardPage)
            driver.Then("remember the panel", nullptr,
                        [&, png, wizardPage] { pictures[png] = driver.Panel(wizardPage); });
        driver.Capture(png);
        driver.Then("check " + name, nullptr, [&, png, wizardPage] {
            EXPECT_TRUE(NotBlank(png));
            if (wizardPage) {
                ASSERT_NE(pictures[png], nullptr);
                EXPECT_TRUE(ShowsPicture(png, *pictures[png]));
            }
        });
    };
    auto choose = [&](Kind kind, const std::string& key) {
        driver.Then("select " + key, nullptr, [&, kind, key] {
            ASSERT_TRUE(frame->Select(kind, key));
            // The keys sent next, such as Return or ctrl+b, go to the widget with the focus, so
            // the tree has to have it.
            frame->Tree()->SetFocus();
        });
        driver.Then("settle", nullptr, [] { WxDriver::Settle(150); });
    };
    driver.Until("see the navigator", [&] { return frame->IsShownOnScreen(); });
    choose(Kind::Group, "1");
    driver.Then("open group 1 and the tablespaces", nullptr, [&] {
        frame->Tree()->Expand(frame->Tree()->GetFocusedItem());
        // Selecting a datafile opens the branch above it for the picture. Group 1 is then selected
        // again, as the Return after the shot must open that group's sheet.
        frame->Select(Kind::Datafile, frame->Session()->Instance().Tablespaces().front().datafiles.front());
        frame->Select(Kind::Group, "1");
    });
    shot("navigator");
    driver.Key("Return");
    driver.OnPage(12553);
    shot("group-sheet");
    driver.Press(Button::Cancel);
    // The member's name is read while the steps are still being queued, which works because the
    // instance was opened above.
    choose(Kind::Member, frame->Session()->Instance().LogGroups().front().members.front());
    driver.Key("Return");
    driver.OnPage(12554);
    shot("member-sheet");
    driver.Press(Button::Cancel);
    choose(Kind::Tablespace, "USERS");
    driver.Key("ctrl+b");
    driver.OnPage(12555);
    shot("wizard-1-mode", 12555);
    // Proves that ShowsPicture can say no: an image of one pixel cannot hold the panel. It stands
    // before Next because it needs the first page's panel.
    driver.Then("see a screenshot without the page refused", nullptr, [&] {
        const std::string tiny = (scratch / "tiny.png").string();
        ASSERT_TRUE(wxImage(1, 1).SaveFile(tiny, wxBITMAP_TYPE_PNG));
        EXPECT_FALSE(ShowsPicture(tiny, *driver.Panel(12555)));
    });
    driver.Press(Button::Next);
    driver.OnPage(12556);
    shot("wizard-2-tablespaces", 12556);
    driver.Press(Button::Next);
    driver.OnPage(12557);
    driver.Click(sorvtsw::kDirectory);
    shot("wizard-3-destination", 12557);
    driver.Press(Button::Next);
    driver.OnPage(12558);
    shot("wizard-4-script", 12558);
    // The wizard is left without finishing. The run below uses the script the console wrote at the
    // start.
    driver.Press(Button::Cancel);
    driver.Until("see the wizard closed", [&] { return !desktop.FrontSheet(); });
    driver.Then("run the script", nullptr, [&] { frame->RunBackupScriptFile(script); });
    driver.Until("see the run's result", [&] {
        wxDialog* box = desktop.OpenMessageBox();
        return box && box->IsShownOnScreen();
    });
    shot("run-result");
    driver.ClickInBox(wxID_HELP);
    // Filled by the waiting step and used by the closing one, so it must live until RunUntilDone
    // returns.
    LogViewer* viewer = nullptr;
    driver.Until("see the log", [&] {
        // The viewer is looked up among wx's top-level windows by its type, and counts only once
        // it is on screen.
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* shown = dynamic_cast<LogViewer*>(window); shown && shown->IsShownOnScreen())
                viewer = shown;
        }
        return viewer != nullptr;
    });
    shot("run-log");
    driver.Then("close the log", nullptr, [&] { viewer->Close(); });
    driver.RunUntilDone();

    frame->Destroy();
    wxTheApp->ProcessIdle();
}

} // namespace
