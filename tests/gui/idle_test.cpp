// A window that nobody uses costs nothing: with a wizard page, a property
// sheet or the navigator in front, the GUI thread sleeps in the event loop,
// and an action mirrors only the controls it changed.

#include <time.h>

#include <chrono>
#include <memory>

#include <wx/app.h>
#include <wx/listbox.h>

#include "backup/sorvtswids.h"
#include "console/gui/navigator.h"
#include "gui/gui_fixture.h"
#include "support/tempdir.h"
#include "toolkit/controls.h"
#include "toolkit/propertypage.h"
#include "wxdesk/wx_convert.h"
#include "wxdesk/wx_page.h"

namespace {

using Kind = NavigatorFrame::NodeKind;
using Button = CPropertySheet::Button;
using Clock = std::chrono::steady_clock;

// CPU time of the calling thread: the driver's steps run on the GUI thread.
std::chrono::nanoseconds ThreadCpu()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

class IdleTest : public GuiTest {
protected:
    IdleTest()
    {
        // Many tablespaces: page 2's lists are long, as on a large instance.
        LumDemoShape shape;
        shape.tablespaces = 2000;
        shape.datafilesPerTablespace = 1;
        LumInstance::CreateDemo((big / "BIG").string(), "BIG", shape);
        frame = new NavigatorFrame(desktop);
        frame->SetPosition(wxPoint(0, 0));
        frame->Show();
        frame->OpenInstance((big / "BIG").string());
    }
    ~IdleTest() override
    {
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }

    // Lets the window in front sit for two seconds and checks the share of
    // them the GUI thread spent on the CPU (the driver's own ticks included).
    void ExpectIdle(const std::string& where)
    {
        auto since = std::make_shared<std::pair<Clock::time_point, std::chrono::nanoseconds>>();
        driver.Then("let " + where + " settle", nullptr, [] { WxDriver::Settle(300); });
        driver.Then("start the clocks on " + where, nullptr, [since] { *since = {Clock::now(), ThreadCpu()}; });
        driver.Until("two idle seconds on " + where,
                     [since] { return Clock::now() - since->first >= std::chrono::seconds(2); });
        driver.Then("read the clocks on " + where, nullptr, [since, where] {
            const double wall = std::chrono::duration<double>(Clock::now() - since->first).count();
            const double cpu = std::chrono::duration<double>(ThreadCpu() - since->second).count();
            EXPECT_LT(cpu / wall, 0.05) << where << " kept the GUI thread busy: " << cpu << " s of CPU in " << wall
                                        << " s";
        });
    }

    TempDir big;
    NavigatorFrame* frame;
};

TEST_F(IdleTest, EveryPageAndTheNavigatorSitIdle)
{
    driver.Until("see the navigator", [this] { return frame->IsShownOnScreen(); });
    ExpectIdle("the navigator");
    driver.Then("start the backup wizard", nullptr, [this] {
        ASSERT_TRUE(frame->Select(Kind::Tablespace, "USERS"));
        frame->Tree()->SetFocus();
    });
    driver.Key("ctrl+b");
    driver.OnPage(12555);
    ExpectIdle("wizard page 1");
    driver.Press(Button::Next);
    driver.OnPage(12556);
    ExpectIdle("wizard page 2 with 2000 tablespaces");
    driver.Press(Button::Next);
    driver.OnPage(12557);
    ExpectIdle("wizard page 3");
    driver.Press(Button::Next);
    driver.OnPage(12558);
    ExpectIdle("wizard page 4");
    driver.Press(Button::Cancel);
    driver.Until("see the wizard gone", [this] { return !desktop.FrontSheet(); });
    ExpectIdle("the navigator after the wizard");
    driver.Then("open group 1", nullptr, [this] {
        ASSERT_TRUE(frame->Select(Kind::Group, "1"));
        frame->Tree()->SetFocus();
    });
    driver.Key("Return");
    driver.OnPage(12553);
    ExpectIdle("the group's property sheet");
    driver.Press(Button::Cancel);
    driver.RunUntilDone();
}

TEST_F(IdleTest, AnActionMirrorsOnlyTheControlsItChanged)
{
    driver.Until("see the navigator", [this] { return frame->IsShownOnScreen(); });
    driver.Then("start the backup wizard", nullptr, [this] {
        ASSERT_TRUE(frame->Select(Kind::Tablespace, "USERS"));
        frame->Tree()->SetFocus();
    });
    driver.Key("ctrl+b");
    driver.OnPage(12555);
    driver.Press(Button::Next);
    driver.OnPage(12556);
    driver.SelectEntry(sorvtsw::kAvailable, 3);
    // Another row of the same list: its selection is all that changes, not
    // the other list of 2000 rows, the buttons or the labels.
    driver.SelectEntry(sorvtsw::kAvailable, 5);
    driver.Then("see what was mirrored", nullptr,
                [this] { EXPECT_EQ(driver.Panel(12556)->LastMirrored(), std::vector<int>{sorvtsw::kAvailable}); });
    driver.Click(sorvtsw::kAdd);
    driver.Then("see what was mirrored", nullptr, [this] {
        const std::vector<int> mirrored = driver.Panel(12556)->LastMirrored();
        EXPECT_NE(std::find(mirrored.begin(), mirrored.end(), sorvtsw::kChosen), mirrored.end());
        EXPECT_EQ(std::find(mirrored.begin(), mirrored.end(), -1), mirrored.end()) << "a label was mirrored";
    });
    driver.Press(Button::Cancel);
    driver.RunUntilDone();
}

// The page's lists as shown are the model's, after every kind of edit the
// mirror applies one by one (an added entry, a removed one, a selection
// moved) and after the lists are filled again whole (Back, then Next).
TEST_F(IdleTest, TheShownListsFollowEveryEditOfTheModel)
{
    auto expectSame = [this](const std::string& after) {
        driver.Then("compare the lists after " + after, nullptr, [this, after] {
            PagePanel* panel = driver.Panel(12556);
            for (int id : {sorvtsw::kAvailable, sorvtsw::kChosen}) {
                auto* shown = dynamic_cast<wxListBox*>(panel->WidgetOf(id));
                auto* model = static_cast<CListBox*>(panel->Page().GetDlgItem(id));
                ASSERT_TRUE(shown && model);
                ASSERT_EQ(shown->GetCount(), static_cast<unsigned>(model->GetCount())) << after << ", list " << id;
                for (int i = 0; i < model->GetCount(); ++i)
                    ASSERT_EQ(FromWx(shown->GetString(static_cast<unsigned>(i))), model->GetTextString(i))
                        << after << ", list " << id << ", row " << i;
                EXPECT_EQ(shown->GetSelection(), model->GetCurSel()) << after << ", list " << id;
            }
        });
    };
    driver.Until("see the navigator", [this] { return frame->IsShownOnScreen(); });
    driver.Then("start the backup wizard", nullptr, [this] {
        ASSERT_TRUE(frame->Select(Kind::Tablespace, "USERS"));
        frame->Tree()->SetFocus();
    });
    driver.Key("ctrl+b");
    driver.OnPage(12555);
    driver.Press(Button::Next);
    driver.OnPage(12556);
    expectSame("the page opened");
    for (int row : {0, 7, 1990, 500}) {
        driver.SelectEntry(sorvtsw::kAvailable, row);
        driver.Click(sorvtsw::kAdd);
        expectSame("adding row " + std::to_string(row));
    }
    driver.SelectEntry(sorvtsw::kChosen, 1);
    driver.Click(sorvtsw::kRemove);
    expectSame("removing a chosen one");
    driver.Press(Button::Back);
    driver.OnPage(12555);
    driver.Press(Button::Next);
    driver.OnPage(12556);
    expectSame("the page filled again");
    driver.Press(Button::Cancel);
    driver.RunUntilDone();
}

} // namespace
