// The navigator's table of commands: the menu bar, the toolbar and the
// tree's context menu are made from it and agree, for every selection, on
// which commands apply.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <set>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "console/gui/navigator.h"
#include "gui/gui_fixture.h"
#include "wxdesk/wx_convert.h"

namespace {

using Kind = NavigatorFrame::NodeKind;

// Opens the navigator with no instance, so a test can check the menus without one first and load
// the demo later. CheckAllMenus takes NavigatorFrame::Applies as the reference and holds the menu
// bar, context menu and toolbar to it, row by row.
class CommandsTest : public GuiTest {
protected:
    CommandsTest() : frame(new NavigatorFrame(desktop))
    {
        frame->SetPosition(wxPoint(0, 0));
        frame->Show();
    }
    ~CommandsTest() override
    {
        // Destroy on a top level window only schedules its deletion, and ProcessIdle carries it
        // out. Both belong here, while the desktop handed to the frame still lives: the base
        // class's members go after this body.
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }

    // Every row in the menu bar, the context menu and the toolbar as the
    // table says, enabled where it applies; returns the ids enabled.
    std::set<int> CheckAllMenus(const std::string& what)
    {
        std::set<int> enabled;
        wxMenuBar* bar = frame->GetMenuBar();
        const std::unique_ptr<wxMenu> context = frame->ContextMenu();
        for (const NavigatorFrame::Command& command : NavigatorFrame::Commands()) {
            const bool applies = frame->Applies(command);
            // Filled from the table's own answer before a menu is looked at, so a missing or wrong
            // item fails its check without changing the returned set.
            if (applies)
                enabled.insert(command.id);
            wxMenuItem* item = bar->FindItem(command.id);
            EXPECT_TRUE(item) << command.label << " on " << what;
            if (!item)
                continue;
            // Both sides lose their mnemonic marks first: "Re&name..." is compared as "Rename...".
            EXPECT_EQ(FromWx(item->GetItemLabelText()).str(), FromWx(wxMenuItem::GetLabelText(command.label)).str());
            EXPECT_EQ(item->IsEnabled(), applies) << command.label << " in the menu bar on " << what;
            wxMenuItem* popup = context->FindItem(command.id);
            // Checked both ways: a row marked for the context menu has to be in it, and an
            // unmarked one has to be absent.
            EXPECT_EQ(popup != nullptr, command.inContextMenu) << command.label << " on " << what;
            if (popup) {
                EXPECT_EQ(popup->IsEnabled(), applies) << command.label << " in the context menu on " << what;
            }
            const bool tool = frame->GetToolBar()->FindById(command.id) != nullptr;
            EXPECT_EQ(tool, command.tool != nullptr) << command.label;
            if (tool) {
                EXPECT_EQ(frame->GetToolBar()->GetToolEnabled(command.id), applies)
                    << command.label << " on the toolbar on " << what;
            }
        }
        return enabled;
    }
    int IdOf(const std::string& label)
    {
        for (const NavigatorFrame::Command& command : NavigatorFrame::Commands()) {
            if (command.label == label)
                return command.id;
        }
        // The unknown label fails the test here; the -1 only lets the body go on.
        ADD_FAILURE() << "no command " << label;
        return -1;
    }

    NavigatorFrame* frame;
};

// Gives the id of a process that has ended. waitpid waits for the child's exit and also reaps it:
// unreaped, it would stay a zombie and its id would still be taken.
std::string GoneProcess()
{
    pid_t child = -1;
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    EXPECT_EQ(posix_spawn(&child, program, nullptr, nullptr, argv, environ), 0);
    waitpid(child, nullptr, 0);
    return std::to_string(child);
}

TEST_F(CommandsTest, EveryRowIsInEveryMenuWithTheSameStateForEachSelection)
{
    // Done before a later step opens the instance: the cases expect "End backup" to be on for
    // USERS and off for the untouched SYSTEM.
    demo.instance()->Execute("SET TABLESPACE 'USERS' OFFLINE BY PROCESS " + GoneProcess());
    const std::string member = demo.instance()->LogGroups().front().members.front();
    const int properties = IdOf("&Properties"), rename = IdOf("Re&name..."), drop = IdOf("&Drop...");
    const int addMember = IdOf("Add &member..."), endBackup = IdOf("&End backup"), refresh = IdOf("&Refresh");
    const int newGroup = IdOf("&New group..."), open = IdOf("&Open instance folder...");

    driver.Until("see the navigator", [this] { return frame->IsShownOnScreen(); });
    driver.Then("see only the window's own commands without an instance", nullptr, [&, this] {
        const std::set<int> enabled = CheckAllMenus("no instance");
        EXPECT_TRUE(enabled.count(open));
        EXPECT_FALSE(enabled.count(newGroup) || enabled.count(refresh) || enabled.count(properties));
        ASSERT_TRUE(frame->OpenInstance(demo.instance()->Folder()));
    });
    // The sets on and off name just the ids a case is about. An id in neither, such as open, is
    // still held to the same state in the menus by CheckAllMenus.
    struct Case {
        std::vector<std::pair<Kind, std::string>> selected;
        std::set<int> on, off;
    };
    const std::vector<Case> cases = {
        {{{Kind::Instance, ""}}, {newGroup, refresh}, {properties, rename, drop, addMember, endBackup}},
        {{{Kind::Group, "1"}}, {properties, drop, addMember}, {rename, endBackup}},
        {{{Kind::Member, member}}, {properties, rename, drop, addMember}, {endBackup}},
        {{{Kind::Group, "1"}, {Kind::Group, "2"}}, {newGroup}, {properties, rename, drop, addMember}},
        {{{Kind::Tablespace, "SYSTEM"}}, {refresh}, {properties, drop, endBackup}},
        {{{Kind::Tablespace, "USERS"}}, {endBackup}, {properties, rename}},
        {{{Kind::Tablespace, "USERS"}, {Kind::Tablespace, "SYSTEM"}}, {}, {endBackup}},
    };
    for (const Case& c : cases) {
        std::string what;
        // Joins the keys for the messages: groups 1 and 2 give "1 and 2", and the instance's empty
        // key gives "the instance".
        for (const auto& [kind, key] : c.selected)
            what += (what.empty() ? "" : " and ") + (key.empty() ? std::string("the instance") : key);
        driver.Then("select " + what, nullptr, [&, this] {
            bool first = true;
            for (const auto& [kind, key] : c.selected) {
                ASSERT_TRUE(frame->Select(kind, key, !first)) << key;
                first = false;
            }
        });
        // The text what is copied because it ends with this turn of the loop, before the step
        // runs. The case can stay a reference, since it refers into cases, which lasts as long as
        // the body.
        driver.Then("see the menus agree on " + what, nullptr, [&, what, this] {
            const std::set<int> enabled = CheckAllMenus(what);
            for (int id : c.on)
                EXPECT_TRUE(enabled.count(id)) << id << " on " << what;
            for (int id : c.off)
                EXPECT_FALSE(enabled.count(id)) << id << " on " << what;
        });
    }
    // The steps use this body's cases: run them before it returns.
    driver.RunUntilDone();
}

} // namespace
