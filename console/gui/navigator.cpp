/*
 * Shows one instance as a tree, with a details list and a journal of statements, and carries out
 * commands on what is selected. A single command table feeds the menu bar, the context menu, the
 * toolbar and the event bindings, and the test in a command's row decides when it is enabled. Work
 * on the instance goes through Run, which reports a failure and then reloads the tree. A reload
 * throws the tree items away and finds the person's place again by kind and key, so nothing may
 * hold an item or its node across it.
 */
#include "console/gui/navigator.h"

#include <filesystem>

#include <wx/artprov.h>
#include <wx/config.h>
#include <wx/datetime.h>
#include <wx/dirdlg.h>
#include <wx/filehistory.h>
#include <wx/imaglist.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
// The generic box after the native one it derives from.
#include <wx/generic/msgdlgg.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "backup/sorvtablespace.h"
#include "backup/sorvtswids.h"
#include "console/backup_choices_file.h"
#include "console/gui/jobs_folder.h"
#include "console/gui/layout_file.h"
#include "console/gui/restore_window.h"
#include "console/scenario/treedrop.h"
#include "console/version.h"
#include "jobs/end_backup.h"
#include "kel/kelpropertysheet.h"
#include "redolog/sorvrg.h"
#include "redolog/sorvrgids.h"
#include "redolog/sorvrm.h"
#include "redolog/sorvrmids.h"
#include "toolkit/controls.h"
#include "toolkit/exceptions.h"
#include "toolkit/failure_text.h"
#include "toolkit/trace.h"
#include "toolkit/userinput.h"
#include "tov/tovutility.h"
#include "wxdesk/wx_convert.h"
#include "wxdesk/wx_wrap.h"

namespace {

// The Jobs folder's ids begin at wxID_HIGHEST + 200 and share this window's menus, so ids added
// here have to stay below that.
enum : int {
    kProperties = wxID_HIGHEST + 1,
    kNewGroup,
    kAddMember,
    kRename,
    kDrop,
    kBackUp,
    kRefresh,
    kOpenFolder,
    kRunScript,
    kEndBackup,
    kRestore,
};

// A command's hook on the pages its sheet shows, for as long as it runs.
class PageHookWhile {
public:
    PageHookWhile(WxDesktop& desktop, WxDesktop::PageHook hook) : m_desktop(desktop)
    {
        // The destructor clears the hook and does not put an earlier one back, so two of these
        // must not overlap on one desktop.
        m_desktop.SetPageHook(std::move(hook));
    }
    ~PageHookWhile() { m_desktop.SetPageHook(nullptr); }
    PageHookWhile(const PageHookWhile&) = delete;
    PageHookWhile& operator=(const PageHookWhile&) = delete;

private:
    WxDesktop& m_desktop;
};

// The page of dialogId starts with the keyboard in field (the desktop
// selects its text), recorded as the person's move so that a recording
// plays back alike.
WxDesktop::PageHook StartIn(WxDesktop& desktop, unsigned dialogId, int field)
{
    // The hook keeps a reference to the desktop, which therefore has to outlive it. On another
    // page, or when the field is absent, disabled or already focused, it neither moves the
    // keyboard nor records anything.
    return [&desktop, dialogId, field](CPropertySheet&, CPropertyPage& page) {
        CWnd* control = page.GetDialogId() == dialogId ? page.GetDlgItem(field) : nullptr;
        if (!control || !control->IsWindowEnabled() || CWnd::GetFocus() == control)
            return;
        desktop.Record(UserAction::FocusOn(field));
        UserInput::Focus(*control);
    };
}

// The tree's pictures, at the places PictureOf gives.
std::vector<const char*> TreePictures()
{
    // Tree items refer to these by position, so reordering them means changing PictureOf and
    // kPictureNotOnline too. A new picture goes at the end.
    return {wxART_HARDDISK, wxART_FOLDER, wxART_LIST_VIEW, wxART_NORMAL_FILE, wxART_REPORT_VIEW, wxART_WARNING};
}

} // namespace

// What a tree item carries: the kind and key that identify it across reloads, and the state of its
// late filling. The tree control owns these objects and deletes each with its item.
class NavigatorFrame::NodeData : public wxTreeItemData {
public:
    // The tablespace index stays -1 for the other kinds of node, and FillDatafiles tests for that
    // before it uses the index.
    explicit NodeData(Node node, int tablespace = -1) : node(std::move(node)), tablespace(tablespace) {}
    Node node;
    int tablespace; // index into the tablespaces read last, for filling on expansion
    // Set once the children have been made, so that opening the item again, or a search passing
    // through it, does not add them twice.
    bool filled = false;
};

std::string NavigatorFrame::DefaultInstanceFolder() { return TovUtility::GetZunderHome().str() + "/instances/DEMO"; }

NavigatorFrame::NavigatorFrame(WxDesktop& desktop)
    : wxFrame(nullptr, wxID_ANY, "SORV console", wxDefaultPosition, wxSize(900, 640)), m_desktop(desktop)
{
    m_desktop.SetOwner(this);
    // Journal lines appear after each action the desktop reports, even while a sheet is open, and
    // need not wait for the reload that follows a command.
    m_desktop.SetActionHook([this] { UpdateJournal(); });
    // Enter in the group page's file name adds the file, as its Add button does.
    m_desktop.PressOnEnter(sorvrg::kPage, sorvrg::kMemberFile, sorvrg::kAdd);
    auto* split = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE);
    auto* top = new wxSplitterWindow(split, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE);
    m_tree = new wxTreeCtrl(top, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTR_DEFAULT_STYLE | wxTR_MULTIPLE | wxTR_HAS_BUTTONS);
    m_details = new wxListCtrl(top, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    auto* pictures = new wxImageList(16, 16);
    for (const char* art : TreePictures())
        pictures->Add(wxArtProvider::GetBitmap(art, wxART_OTHER, wxSize(16, 16)));
    // AssignImageList hands the list to the tree, which deletes it; SetImageList would leave that
    // to this class.
    m_tree->AssignImageList(pictures);
    top->SplitVertically(m_tree, m_details, 340);
    top->SetMinimumPaneSize(120);
    auto* journalPane = new wxPanel(split);
    auto* journalColumn = new wxBoxSizer(wxVERTICAL);
    journalColumn->Add(new wxStaticText(journalPane, wxID_ANY, "Journal: every statement sent, with its result"), 0,
                       wxLEFT | wxTOP | wxBOTTOM, 4);
    m_journal = new wxListBox(journalPane, wxID_ANY);
    m_journal->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
    journalColumn->Add(m_journal, 1, wxEXPAND);
    journalPane->SetSizer(journalColumn);
    m_split = split;
    const int journalHeight = layout_file::LoadJournalHeight().value_or(150);
    // A negative position counts from the bottom edge: -150 asks for a journal pane 150 pixels
    // high.
    split->SplitHorizontally(top, journalPane, -journalHeight);
    split->SetMinimumPaneSize(60);
    // With a gravity of 1.0 the upper pane takes the whole change when the window is resized, and
    // the journal keeps the height the person gave it.
    split->SetSashGravity(1.0);
    // The splitter is not at its size yet, so a place counted from its
    // bottom is taken again once the frame has laid it out.
    CallAfter([this, journalHeight] {
        if (m_split && m_split->IsSplit())
            m_split->SetSashPosition(m_split->GetSize().GetHeight() - journalHeight);
    });
    CreateStatusBar();
    BuildMenus();
    BuildToolBar();
    // Without an instance only the window's own commands apply.
    UpdateCommands();

    m_tree->Bind(wxEVT_TREE_ITEM_EXPANDING, [this](wxTreeEvent& event) {
        // The event comes before the item opens, so children made here are in place when it does.
        const Node* node = NodeOf(event.GetItem());
        if (node && node->kind == NodeKind::Tablespaces)
            FillTablespaces(event.GetItem());
        else if (node && node->kind == NodeKind::Tablespace)
            FillDatafiles(event.GetItem());
    });
    // Choosing 10,000 tablespaces raises as many changes, and each showing
    // of the details walks the whole choice: they are shown once, when the
    // changes have all arrived.
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) {
        // Reload sets m_filling while it rebuilds the tree and shows the details itself at the
        // end. m_detailsPending lets the first change of a burst post one showing and the rest
        // post none.
        if (m_filling || m_detailsPending)
            return;
        m_detailsPending = true;
        CallAfter([this] { ShowChoice(); });
    });
    // Double-click and Enter.
    m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& event) {
        // For the kinds not handled here, Skip leaves the event to the tree's own handling of
        // activation, such as opening and closing a folder.
        const Node* node = NodeOf(event.GetItem());
        if (node && (node->kind == NodeKind::Group || node->kind == NodeKind::Member))
            Properties();
        else if (node && node->kind == NodeKind::Run)
            RunCommand([this] { ShowRunLog(); });
        else
            event.Skip();
    });
    m_tree->Bind(wxEVT_TREE_ITEM_MENU, [this](wxTreeEvent& event) {
        // A right click on an unselected item makes it the only choice. On an item already
        // selected it keeps the whole selection, so a command can be given for several
        // tablespaces.
        if (!m_tree->IsSelected(event.GetItem())) {
            m_tree->UnselectAll();
            m_tree->SelectItem(event.GetItem());
        }
        if (JobsMenu(Selection()))
            return;
        // The temporary owns the menu until this statement ends, and PopupMenu returns only when
        // the menu has closed, so the menu lives long enough.
        PopupMenu(ContextMenu().get());
    });

    for (const Command& command : Commands()) {
        // Capturing the row by reference is sound because Commands() returns a static table that
        // is neither copied nor changed after it is built.
        Bind(
            wxEVT_MENU, [this, &command](wxCommandEvent&) { command.action(*this); }, command.id);
    }
    BindJobs();
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& event) {
            // The nine recent entries have consecutive ids, so the distance from wxID_FILE1 is the
            // place in the history: wxID_FILE3 is entry 2, the third folder.
            const wxString folder = m_recent->GetHistoryFile(static_cast<size_t>(event.GetId() - wxID_FILE1));
            OpenInstance(FromWx(folder).str());
        },
        wxID_FILE1, wxID_FILE9);
}

NavigatorFrame::~NavigatorFrame()
{
    if (m_recent) {
        wxConfigBase* config = wxConfigBase::Get();
        m_recent->Save(*config);
        config->Flush();
    }
    if (m_split && m_split->IsSplit()) {
        std::string problem;
        // Measured as the constructor sets it, from the splitter's bottom edge: a height of 600
        // with the sash at 450 stores 150, and the next start puts the sash 150 above the bottom
        // again.
        if (!layout_file::SaveJournalHeight(m_split->GetSize().GetHeight() - m_split->GetSashPosition(), problem))
            AfxTrace("The journal pane's height is not kept for the next start: %s\n", problem.c_str());
    }
    // The hook captures this frame and the desktop is only referred to here, so both ties are cut
    // before the frame goes; a later action would otherwise call into a destroyed window.
    m_desktop.SetActionHook(nullptr);
    m_desktop.SetOwner(nullptr);
}

namespace {

using Node = NavigatorFrame::Node;
using NodeKind = NavigatorFrame::NodeKind;

bool OneOf(const std::vector<Node>& nodes, std::initializer_list<NodeKind> kinds)
{
    // A selection of several answers false even if they are all of a listed kind, which is what
    // disables the commands that work on a single object.
    return nodes.size() == 1 && std::find(kinds.begin(), kinds.end(), nodes.front().kind) != kinds.end();
}

wxString MenuText(const NavigatorFrame::Command& command)
{
    // wxWidgets takes what follows the tab as the accelerator: "&Refresh" with "F5" shows the key
    // beside the label and also binds it. An empty key adds no tab.
    return wxString::FromUTF8(command.label) + (*command.key ? "\t" + wxString::FromUTF8(command.key) : wxString());
}

// Appends the rows of one menu in table order, a separator between sections.
template <class Keep> void AppendRows(wxMenu& menu, Keep&& keep, const std::function<void(int id)>& after = nullptr)
{
    // Sections are numbered from 0, so -1 means no row has been appended yet and no menu begins
    // with a separator. The Object menu's rows lie in sections 1, 2 and 3, which gives two
    // separators. Rows of one section have to stand together in the table, or the separator would
    // be repeated.
    int section = -1;
    for (const NavigatorFrame::Command& command : NavigatorFrame::Commands()) {
        if (!keep(command))
            continue;
        if (section >= 0 && command.section != section)
            menu.AppendSeparator();
        section = command.section;
        menu.Append(command.id, MenuText(command));
        // Called as soon as the row is in the menu, so that the caller can enable it or put
        // something directly below it.
        if (after)
            after(command.id);
    }
}

} // namespace

const std::vector<NavigatorFrame::Command>& NavigatorFrame::Commands()
{
    // The tests shared by several rows. They get the selection from the caller, which reads it
    // once for the whole table instead of once per row.
    const auto always = [](const NavigatorFrame&, const std::vector<Node>&) { return true; };
    const auto open = [](const NavigatorFrame& frame, const std::vector<Node>&) { return frame.m_session != nullptr; };
    const auto redo = [](const NavigatorFrame& frame, const std::vector<Node>& nodes) {
        return frame.m_session && OneOf(nodes, {NodeKind::Group, NodeKind::Member});
    };
    // A row gives the id, menu, label, key, section, whether the context menu has it, the
    // toolbar's text, picture and tip, the test, and the action. A null toolbar text keeps the
    // command off the toolbar. The table is built on the first call and shared from then on.
    static const std::vector<Command> commands = {
        {kOpenFolder, "File", "&Open instance folder...", "Ctrl+O", 0, false, "Open", wxART_FOLDER_OPEN,
         "Open instance folder", always, [](NavigatorFrame& f) { f.OpenFolderDialog(); }},
        {kProperties, "Object", "&Properties", "Alt+Return", 1, true, "Properties", wxART_REPORT_VIEW,
         "Properties of the selected object", redo, [](NavigatorFrame& f) { f.Properties(); }},
        {kNewGroup, "Object", "&New group...", "Ctrl+N", 2, true, "New group", wxART_NEW, "New redo log group", open,
         [](NavigatorFrame& f) { f.NewGroup(); }},
        {kAddMember, "Object", "Add &member...", "Ctrl+M", 2, true, "Add member", wxART_PLUS,
         "Add a member file to the selected group", redo, [](NavigatorFrame& f) { f.AddMember(); }},
        {kRename, "Object", "Re&name...", "F2", 2, true, nullptr, nullptr, nullptr,
         [](const NavigatorFrame& frame, const std::vector<Node>& nodes) {
             return frame.m_session && OneOf(nodes, {NodeKind::Member});
         },
         [](NavigatorFrame& f) { f.Rename(); }},
        {kDrop, "Object", "&Drop...", "Delete", 2, true, "Drop", wxART_DELETE, "Drop the selected object", redo,
         [](NavigatorFrame& f) { f.Drop(); }},
        {kBackUp, "Object", "&Back up tablespaces...", "Ctrl+B", 3, true, "Back up", wxART_FILE_SAVE_AS,
         "Back up tablespaces", open, [](NavigatorFrame& f) { f.BackUp(); }},
        {kRunScript, "Object", "R&un backup script...", "Ctrl+R", 3, true, "Run script", wxART_EXECUTABLE_FILE,
         "Run a backup script", open, [](NavigatorFrame& f) { f.Run([&f] { f.RunBackupScript(); }); }},
        {kJobsScheduleScript, "Object", "&Schedule backup script...", "", 3, true, nullptr, nullptr, nullptr, open,
         [](NavigatorFrame& f) { f.RunCommand([&f] { f.ScheduleBackupScript(); }); }},
        {kEndBackup, "Object", "&End backup", "", 3, true, nullptr, nullptr, nullptr,
         [](const NavigatorFrame& frame, const std::vector<Node>&) { return !frame.TablespacesToEndBackup().empty(); },
         [](NavigatorFrame& f) { f.EndBackup(); }},
        {kRestore, "Object", "Res&tore from backup...", "", 3, true, nullptr, nullptr, nullptr,
         [](const NavigatorFrame& frame, const std::vector<Node>& nodes) {
             return frame.m_session && TablespacesToRestore(nodes).has_value();
         },
         [](NavigatorFrame& f) { f.Run([&f] { f.RestoreFromBackup(); }); }},
        {kRefresh, "View", "&Refresh", "F5", 4, true, "Refresh", wxART_REDO, "Refresh (F5)", open,
         [](NavigatorFrame& f) { f.Run([&f] { f.Reload(); }); }},
        {wxID_EXIT, "File", "&Quit", "Ctrl+Q", 5, false, nullptr, nullptr, nullptr, always,
         [](NavigatorFrame& f) { f.Close(); }},
        {wxID_ABOUT, "Help", "&About", "", 6, false, nullptr, nullptr, nullptr, always,
         [](NavigatorFrame& f) { f.ShowAbout(); }},
    };
    return commands;
}

bool NavigatorFrame::Applies(const Command& command) const { return command.applies(*this, Selection()); }

std::unique_ptr<wxMenu> NavigatorFrame::ContextMenu() const
{
    auto menu = std::make_unique<wxMenu>();
    const std::vector<Node> nodes = Selection();
    AppendRows(
        *menu, [](const Command& command) { return command.inContextMenu; },
        [&](int id) {
            // AppendRows passes on only the id, so the row is looked up again to reach its test. A
            // command that does not apply stays in the menu, greyed.
            for (const Command& command : Commands()) {
                if (command.id == id)
                    menu->Enable(id, command.applies(*this, nodes));
            }
        });
    return menu;
}

void NavigatorFrame::BuildMenus()
{
    // The menus in the order of the bar; a menu that only rows name comes before Help.
    std::vector<std::string> names = {"File", "Object", "View"};
    for (const Command& command : Commands()) {
        if (std::find(names.begin(), names.end(), command.menu) == names.end() && std::string(command.menu) != "Help")
            names.push_back(command.menu);
    }
    names.push_back("Help");
    // Nine entries to match the ids from wxID_FILE1 to wxID_FILE9 that the constructor binds; a
    // longer history would need more ids bound.
    m_recent = std::make_unique<wxFileHistory>(9);
    auto* bar = new wxMenuBar;
    for (const std::string& name : names) {
        auto* menu = new wxMenu;
        AppendRows(
            *menu, [&](const Command& command) { return command.menu == name; },
            [&](int id) {
                // The instances opened last follow the command that opens one.
                if (id == kOpenFolder) {
                    auto* recent = new wxMenu;
                    menu->AppendSubMenu(recent, "&Recent instances");
                    m_recent->UseMenu(recent);
                }
            });
        bar->Append(menu, ToWx(CString("&" + name)));
    }
    // The stored folders are loaded after UseMenu has attached the submenu, so that loading also
    // puts them in it.
    m_recent->Load(*wxConfigBase::Get());
    SetMenuBar(bar);
}

void NavigatorFrame::BuildToolBar()
{
    wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT);
    const wxSize size(24, 24);
    int section = -1;
    for (const Command& command : Commands()) {
        if (!command.tool)
            continue;
        if (section >= 0 && command.section != section)
            bar->AddSeparator();
        section = command.section;
        bar->AddTool(command.id, wxString::FromUTF8(command.tool),
                     wxArtProvider::GetBitmap(command.art, wxART_TOOLBAR, size), wxString::FromUTF8(command.tip));
    }
    // The tools added above take their place on the bar only with this call.
    bar->Realize();
}

void NavigatorFrame::Tell(const std::string& text) { m_desktop.MessageBox(CString(text), MB_OK); }

bool NavigatorFrame::OpenInstance(const std::string& folder)
{
    // The new session is built in a local, so a failure leaves the session, the tree and the
    // journal of the instance opened before untouched.
    std::unique_ptr<CoMazSes> session;
    try {
        std::shared_ptr<LumInstance> instance;
        // The demo instance is made only for the default folder, and only when none exists there.
        // A different folder is opened as it is, so choosing a wrong one does not create an
        // instance in it.
        if (!LumInstance::Exists(folder) && folder == DefaultInstanceFolder())
            instance = LumInstance::CreateDemo(folder, "DEMO");
        else
            instance = LumInstance::Open(folder);
        session = std::make_unique<CoMazSes>(LumRepository::LoadFromHome(), std::move(instance));
    } catch (...) {
        Tell("The instance in " + folder + " cannot be opened: " + CurrentFailureText());
        return false;
    }
    m_session = std::move(session);
    m_folder = folder;
    // The count is a position in the session's own journal and has to start again with a new
    // session.
    m_journalShown = 0;
    m_journal->Clear();
    m_recent->AddFileToHistory(ToWx(CString(folder)));
    const std::string name = m_session->Instance().Name();
    SetTitle(ToWx(CString(name + " - SORV console")));
    SetStatusText(ToWx(CString("Instance " + name + " in " + folder)));
    // An empty tree is how Reload knows a first fill, for which it opens the instance and its redo
    // log groups. Without this the places open in the previous instance would be looked for in the
    // new one.
    m_tree->DeleteAllItems();
    Reload();
    return true;
}

bool NavigatorFrame::ReopenSession()
{
    try {
        // The new session is complete before it replaces the old one, so a failure leaves the old
        // one in use. The old session is then destroyed, and pointers to it taken earlier must not
        // be used again.
        m_session = std::make_unique<CoMazSes>(LumRepository::LoadFromHome(), LumInstance::Open(m_folder));
    } catch (...) {
        Tell("The instance in " + m_folder + " cannot be opened again: " + CurrentFailureText());
        return false;
    }
    // The journal pane keeps its lines, while the new session's journal is read from its
    // beginning.
    m_journalShown = 0;
    return true;
}

const NavigatorFrame::Node* NavigatorFrame::NodeOf(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return nullptr;
    // The pointer leads into the item's own data and is good only until the item is deleted, so it
    // must not be kept across a reload. An item without data gives null, as an invalid one does.
    auto* data = static_cast<NodeData*>(m_tree->GetItemData(item));
    return data ? &data->node : nullptr;
}

// Returns copies, which stay usable when a reload deletes the items they came from. That matters
// to commands whose sheet lets the tree be rebuilt while it is open.
std::vector<NavigatorFrame::Node> NavigatorFrame::Selection() const
{
    wxArrayTreeItemIds items;
    m_tree->GetSelections(items);
    std::vector<Node> nodes;
    for (const wxTreeItemId item : items) {
        if (const Node* node = NodeOf(item))
            nodes.push_back(*node);
    }
    return nodes;
}

void NavigatorFrame::Reload()
{
    if (!m_session)
        return;
    // The person's place: what was open and what was selected.
    std::vector<Node> expanded;
    // Walks only through open items and notes a parent before its children, so that they can be
    // opened again from the top down. What was open below a closed item is not remembered.
    std::function<void(const wxTreeItemId&)> collect = [&](const wxTreeItemId& item) {
        if (m_tree->IsExpanded(item) || item == m_tree->GetRootItem()) {
            if (const Node* node = NodeOf(item))
                expanded.push_back(*node);
        }
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = m_tree->GetFirstChild(item, cookie); child.IsOk();
             child = m_tree->GetNextChild(item, cookie)) {
            if (m_tree->IsExpanded(child))
                collect(child);
        }
    };
    // There is no root before the first fill, or after OpenInstance has emptied the tree.
    const bool first = !m_tree->GetRootItem().IsOk();
    if (!first)
        collect(m_tree->GetRootItem());
    // Taken before Fill, which deletes the items the selection is read from.
    const std::vector<Node> selected = Selection();

    // Rebuilding the tree raises selection changes of its own. They are ignored until the end,
    // where the details are shown once.
    m_filling = true;
    m_tree->Freeze();
    Fill();
    if (first) {
        expanded.push_back({NodeKind::Instance, ""});
        expanded.push_back({NodeKind::Groups, ""});
    }
    for (const Node& node : expanded) {
        // Find makes the late items on its way, so a tablespace or datafile can be found although
        // the new tree has not been opened that far. An object that is gone is simply left out.
        if (const wxTreeItemId item = Find(node.kind, node.key); item.IsOk())
            m_tree->Expand(item);
    }
    m_tree->UnselectAll();
    bool any = false;
    for (const Node& node : selected) {
        if (const wxTreeItemId item = Find(node.kind, node.key); item.IsOk()) {
            m_tree->SelectItem(item);
            m_tree->EnsureVisible(item);
            any = true;
        }
    }
    // If nothing chosen before still exists, as after dropping the selected member, the instance
    // itself is selected.
    if (!any)
        m_tree->SelectItem(m_tree->GetRootItem());
    m_tree->Thaw();
    m_filling = false;
    // Called directly because the selection events were ignored while the tree was being filled.
    ShowDetails();
    UpdateCommands();
    UpdateJournal();
}

namespace {

// The picture of a kind of node: its place in TreePictures().
int PictureOf(NavigatorFrame::NodeKind kind)
{
    switch (kind) {
    case NodeKind::Instance:
        return 0;
    case NodeKind::Groups:
    case NodeKind::Tablespaces:
        return 1;
    case NodeKind::Group:
        return 2;
    case NodeKind::Member:
    case NodeKind::Datafile:
        return 3;
    case NodeKind::Tablespace:
        return 4;
    case NodeKind::Jobs:
    case NodeKind::Schedules:
    case NodeKind::Runs:
        return 1;
    case NodeKind::Schedule:
    case NodeKind::Run:
        break; // the Jobs folder gives each its status
    }
    // The tree control takes -1 as no picture.
    return -1;
}
// The place of wxART_WARNING in TreePictures(), used for a tablespace whose status is other than
// ONLINE.
const int kPictureNotOnline = 5;

// What a kind of node is, in the details of a selection of several.
const char* KindName(NavigatorFrame::NodeKind kind)
{
    switch (kind) {
    case NodeKind::Instance:
        return "instance";
    case NodeKind::Groups:
    case NodeKind::Tablespaces:
        return "folder";
    case NodeKind::Group:
        return "redo log group";
    case NodeKind::Member:
        return "redo log member";
    case NodeKind::Tablespace:
        return "tablespace";
    case NodeKind::Datafile:
        return "datafile";
    case NodeKind::Jobs:
    case NodeKind::Schedules:
    case NodeKind::Runs:
        return "folder";
    case NodeKind::Schedule:
        return "schedule";
    case NodeKind::Run:
        return "run";
    }
    return "";
}

std::string InstanceState(const LumInstance::State& state)
{
    if (state.open)
        return "OPEN";
    // Process 0 means that no run is named: 4711 reads "CLOSED by backup run 4711", 0 just
    // "CLOSED".
    return state.process ? "CLOSED by backup run " + std::to_string(state.process) : std::string("CLOSED");
}

// ONLINE, or the state with who set it.
std::string TablespaceState(const LumInstance::Tablespace& tablespace)
{
    const std::string state = DescribeTablespaceState(tablespace);
    return state.empty() ? "online" : state;
}

// A datafile's size on disk in K, or -1 when the file is not there.
long long DatafileKb(const std::string& folder, const std::string& path)
{
    std::filesystem::path file(path);
    // Relative paths count from the instance's folder, not from the directory the program was
    // started in.
    if (file.is_relative())
        file = std::filesystem::path(folder) / file;
    std::error_code error;
    const auto bytes = std::filesystem::file_size(file, error);
    // Rounded up to whole K, so a file of 1 byte shows 1K and one of 2049 bytes 3K. Whatever keeps
    // the size from being read gives -1, which ReadableSize words as "missing".
    return error ? -1 : static_cast<long long>((bytes + 1023) / 1024);
}

} // namespace

std::string NavigatorFrame::ReadableSize(long long kb)
{
    if (kb < 0)
        return "missing";
    // The larger unit is tried first, and a unit is used only if it expresses the size exactly,
    // whole or in tenths. 1126400 is no exact tenth of a G and so becomes 1100M; 1500 fits neither
    // unit and stays 1500K.
    for (const auto& [unit, factor] : {std::pair{"G", 1024LL * 1024}, {"M", 1024LL}}) {
        if (kb >= factor && kb % factor == 0)
            return std::to_string(kb / factor) + unit;
        // Large sizes a tenth at a time: 1.5M, not 1536K.
        if (kb >= factor && (kb * 10) % factor == 0)
            return std::to_string(kb / factor) + "." + std::to_string(kb * 10 / factor % 10) + unit;
    }
    return std::to_string(kb) + "K";
}

void NavigatorFrame::Fill()
{
    LumInstance& instance = m_session->Instance();
    // Takes the nodes with it, so pointers from NodeOf end here. A session has to be open, which
    // Reload checks before it calls.
    m_tree->DeleteAllItems();
    const LumInstance::State state = instance.CurrentState();
    const wxTreeItemId root =
        m_tree->AddRoot(ToWx(CString(instance.Name() + "  (" + InstanceState(state) + ")")),
                        PictureOf(NodeKind::Instance), -1, new NodeData({NodeKind::Instance, ""}));
    // Tablespace items hold positions in this list, so list and items are replaced together. It is
    // cleared before the early return so that a closed instance does not keep the tablespaces of
    // its last open reading.
    m_tablespaces.clear();
    // A closed instance answers nothing but its state.
    if (!state.open)
        return;
    const wxTreeItemId groups = m_tree->AppendItem(root, "Redo log groups", PictureOf(NodeKind::Groups), -1,
                                                   new NodeData({NodeKind::Groups, ""}));
    for (const LumInstance::LogGroup& group : instance.LogGroups()) {
        const std::string number = std::to_string(group.number);
        const std::string label =
            "Group " + number + (group.sizeKb ? "  (" + ReadableSize(group.sizeKb) + ")" : "  (reused files)");
        const wxTreeItemId item = m_tree->AppendItem(groups, ToWx(CString(label)), PictureOf(NodeKind::Group), -1,
                                                     new NodeData({NodeKind::Group, number}));
        for (const std::string& member : group.members)
            m_tree->AppendItem(item, ToWx(CString(member)), PictureOf(NodeKind::Member), -1,
                               new NodeData({NodeKind::Member, member}));
    }
    // Tablespaces are many on a large instance: their items are made when
    // the folder is first opened, their datafiles when a tablespace is.
    m_tablespaces = instance.Tablespaces();
    const wxTreeItemId tablespaces = m_tree->AppendItem(root, "Tablespaces", PictureOf(NodeKind::Tablespaces), -1,
                                                        new NodeData({NodeKind::Tablespaces, ""}));
    // Gives the folder its expand button while it still has no items. Without it the folder could
    // not be opened, and the event that fills it would not come.
    m_tree->SetItemHasChildren(tablespaces, !m_tablespaces.empty());
    FillJobs(root);
}

wxTreeItemId NavigatorFrame::AppendNode(const wxTreeItemId& parent, const std::string& label, Node node, int icon)
{
    // Without a picture of its own a node takes its kind's (a folder's, say).
    if (icon < 0)
        icon = PictureOf(node.kind);
    // The same picture serves the selected and the unselected state.
    return m_tree->AppendItem(parent, ToWx(CString(label)), icon, icon, new NodeData(std::move(node)));
}

void NavigatorFrame::FillTablespaces(const wxTreeItemId& folder)
{
    auto* data = static_cast<NodeData*>(m_tree->GetItemData(folder));
    // Both opening the folder and Find come here, and whichever is first makes the items.
    if (data->filled)
        return;
    data->filled = true;
    for (size_t i = 0; i < m_tablespaces.size(); ++i) {
        const LumInstance::Tablespace& tablespace = m_tablespaces[i];
        const wxTreeItemId item =
            m_tree->AppendItem(folder, ToWx(CString(tablespace.name + "  (" + TablespaceState(tablespace) + ")")),
                               tablespace.status == "ONLINE" ? PictureOf(NodeKind::Tablespace) : kPictureNotOnline, -1,
                               new NodeData({NodeKind::Tablespace, tablespace.name}, static_cast<int>(i)));
        // As with the folder, the button stands for datafiles whose items do not exist yet; a
        // tablespace without datafiles gets none.
        m_tree->SetItemHasChildren(item, !tablespace.datafiles.empty());
    }
}

void NavigatorFrame::FillDatafiles(const wxTreeItemId& item)
{
    auto* data = static_cast<NodeData*>(m_tree->GetItemData(item));
    if (data->filled || data->tablespace < 0)
        return;
    data->filled = true;
    // The sizes are read from disk here, so that cost falls only on the tablespaces that are
    // opened or searched. The label shows just the file name, while the key keeps the path as the
    // instance gives it, which is what lookups compare.
    for (const std::string& datafile : m_tablespaces.at(static_cast<size_t>(data->tablespace)).datafiles)
        m_tree->AppendItem(item,
                           ToWx(CString(std::filesystem::path(datafile).filename().string() + "  (" +
                                        ReadableSize(DatafileKb(m_folder, datafile)) + ")")),
                           PictureOf(NodeKind::Datafile), -1, new NodeData({NodeKind::Datafile, datafile}));
}

wxTreeItemId NavigatorFrame::Find(NodeKind kind, const std::string& key)
{
    const wxTreeItemId root = m_tree->GetRootItem();
    if (!root.IsOk())
        return {};
    // Searches depth first and returns an invalid item if nothing matches. Folders have an empty
    // key and are found by kind alone.
    std::function<wxTreeItemId(const wxTreeItemId&)> search = [&](const wxTreeItemId& item) -> wxTreeItemId {
        if (const Node* node = NodeOf(item); node && node->kind == kind && node->key == key)
            return item;
        const Node* node = NodeOf(item);
        // Fill lazily only along the way to what is looked for.
        if (node && node->kind == NodeKind::Tablespaces && (kind == NodeKind::Tablespace || kind == NodeKind::Datafile))
            FillTablespaces(item);
        if (node && node->kind == NodeKind::Tablespace && kind == NodeKind::Datafile) {
            // The list in memory is asked first, so looking for one datafile among thousands of
            // tablespaces makes items only for the tablespace that has it and reads no sizes for
            // the others.
            const auto& files =
                m_tablespaces.at(static_cast<size_t>(static_cast<NodeData*>(m_tree->GetItemData(item))->tablespace))
                    .datafiles;
            if (std::find(files.begin(), files.end(), key) == files.end())
                return {};
            FillDatafiles(item);
        }
        // Nothing but groups and members lies below this folder, so a search for another kind
        // skips it.
        if (node && node->kind == NodeKind::Groups && kind != NodeKind::Group && kind != NodeKind::Member)
            return {};
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = m_tree->GetFirstChild(item, cookie); child.IsOk();
             child = m_tree->GetNextChild(item, cookie)) {
            if (const wxTreeItemId found = search(child); found.IsOk())
                return found;
        }
        return {};
    };
    return search(root);
}

bool NavigatorFrame::Select(NodeKind kind, const std::string& key, bool add)
{
    const wxTreeItemId item = Find(kind, key);
    // A failed lookup returns before the selection is touched, so the person's choice stays.
    if (!item.IsOk())
        return false;
    if (!add)
        m_tree->UnselectAll();
    // Selecting raises the change event, which marks the details as pending. ShowChoice then shows
    // them and clears the mark, and the posted call finds nothing left to do.
    m_tree->SelectItem(item);
    m_tree->EnsureVisible(item);
    // A choice made from code is shown at once, as its caller expects.
    ShowChoice();
    return true;
}

void NavigatorFrame::ShowList(const std::vector<std::string>& columns,
                              const std::vector<std::vector<std::string>>& rows)
{
    m_details->Freeze();
    m_details->ClearAll();
    for (size_t c = 0; c < columns.size(); ++c)
        m_details->InsertColumn(static_cast<long>(c), ToWx(CString(columns[c])));
    for (size_t r = 0; r < rows.size(); ++r) {
        // Takes the first cell without a test, so a row must have at least one.
        const long row = m_details->InsertItem(static_cast<long>(r), ToWx(CString(rows[r].front())));
        // Cells beyond the last column are dropped, and a short row leaves its remaining cells
        // blank.
        for (size_t c = 1; c < rows[r].size() && c < columns.size(); ++c)
            m_details->SetItem(row, static_cast<int>(c), ToWx(CString(rows[r][c])));
    }
    // Each column as wide as the wider of its heading and its cells.
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        m_details->SetColumnWidth(c, wxLIST_AUTOSIZE_USEHEADER);
        const int heading = m_details->GetColumnWidth(c);
        m_details->SetColumnWidth(c, wxLIST_AUTOSIZE);
        if (m_details->GetColumnWidth(c) < heading)
            m_details->SetColumnWidth(c, heading);
    }
    m_details->Thaw();
}

std::string NavigatorFrame::DetailsText() const
{
    // The headings form the first line and each row one more, with " | " between cells, as in
    // "Instance | State | Folder". No newline follows the last line.
    std::string text;
    const int columns = m_details->GetColumnCount();
    for (int c = 0; c < columns; ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        m_details->GetColumn(c, column);
        text += (c ? " | " : "") + FromWx(column.GetText()).str();
    }
    for (long row = 0; row < m_details->GetItemCount(); ++row) {
        text += "\n";
        for (int c = 0; c < columns; ++c)
            text += (c ? " | " : "") + FromWx(m_details->GetItemText(row, c)).str();
    }
    return text;
}

void NavigatorFrame::ShowChoice()
{
    if (!m_detailsPending)
        return; // shown already
    // Cleared before the work, so that a selection change arriving during it posts a new showing
    // instead of being lost.
    m_detailsPending = false;
    ShowDetails();
    UpdateCommands();
}

void NavigatorFrame::ShowDetails()
{
    const std::vector<Node> nodes = Selection();
    if (!m_session || nodes.empty()) {
        ShowList({}, {});
        return;
    }
    LumInstance& instance = m_session->Instance();
    // Serves both kinds: a tablespace gives a row for each of its datafiles, a datafile only its
    // own row, with its tablespace and state beside it. The data is what Fill read last, except
    // the sizes, which are read from disk again.
    const auto tablespaceRows = [this](const Node& node) {
        std::vector<std::vector<std::string>> rows;
        for (const LumInstance::Tablespace& tablespace : m_tablespaces) {
            const auto& files = tablespace.datafiles;
            if (node.kind == NodeKind::Tablespace ? tablespace.name != node.key
                                                  : std::find(files.begin(), files.end(), node.key) == files.end())
                continue;
            for (const std::string& file : files) {
                if (node.kind == NodeKind::Datafile && file != node.key)
                    continue;
                rows.push_back(
                    {file, ReadableSize(DatafileKb(m_folder, file)), tablespace.name, TablespaceState(tablespace)});
            }
        }
        return rows;
    };
    // Several objects, perhaps of different kinds, have no columns in common, so only key and kind
    // are listed.
    if (nodes.size() > 1) {
        std::vector<std::vector<std::string>> rows;
        for (const Node& node : nodes) {
            rows.push_back({node.key, KindName(node.kind)});
        }
        ShowList({std::to_string(nodes.size()) + " objects selected", "Kind"}, rows);
        return;
    }
    const Node& node = nodes.front();
    switch (node.kind) {
    case NodeKind::Instance:
        ShowList({"Instance", "State", "Folder"},
                 {{instance.Name(), InstanceState(instance.CurrentState()), m_folder}});
        break;
    case NodeKind::Groups: {
        std::vector<std::vector<std::string>> rows;
        for (const LumInstance::LogGroup& group : instance.LogGroups())
            rows.push_back({std::to_string(group.number),
                            group.sizeKb ? ReadableSize(group.sizeKb) : std::string("existing files reused"),
                            std::to_string(group.members.size())});
        ShowList({"Redo log group", "Size", "Members"}, rows);
        break;
    }
    case NodeKind::Group:
    case NodeKind::Member: {
        std::vector<std::vector<std::string>> rows;
        for (const LumInstance::LogGroup& group : instance.LogGroups()) {
            // A member shows its whole group, so the person sees the files it is mirrored with; a
            // group is matched by its number written as text, which is its key.
            const bool has = std::find(group.members.begin(), group.members.end(), node.key) != group.members.end();
            if (node.kind == NodeKind::Group ? std::to_string(group.number) != node.key : !has)
                continue;
            for (const std::string& member : group.members)
                rows.push_back({member, std::to_string(group.number),
                                group.sizeKb ? ReadableSize(group.sizeKb) : std::string("existing file reused")});
        }
        ShowList({"Redo log member", "Group", "Size"}, rows);
        break;
    }
    case NodeKind::Tablespaces: {
        std::vector<std::vector<std::string>> rows;
        for (const LumInstance::Tablespace& tablespace : m_tablespaces)
            rows.push_back({tablespace.name, TablespaceState(tablespace), std::to_string(tablespace.datafiles.size())});
        ShowList({"Tablespace", "State", "Datafiles"}, rows);
        break;
    }
    case NodeKind::Tablespace:
    case NodeKind::Datafile:
        ShowList({"Datafile", "Size", "Tablespace", "State"}, tablespaceRows(node));
        break;
    default: {
        // A record of the Jobs folder: each "Field: value" line a row.
        std::vector<std::vector<std::string>> rows;
        std::istringstream lines(JobsDetails(node));
        for (std::string line; std::getline(lines, line);) {
            // Only the first ": " divides the line, so a value may hold colons: "Next run:
            // 02:30:12" gives "Next run" and "02:30:12". A line without one goes whole into the
            // first column.
            const size_t colon = line.find(": ");
            rows.push_back(colon == std::string::npos
                               ? std::vector<std::string>{line, ""}
                               : std::vector<std::string>{line.substr(0, colon), line.substr(colon + 2)});
        }
        ShowList({"Field", "Value"}, rows);
        break;
    }
    }
}

void NavigatorFrame::UpdateJournal()
{
    if (!m_session)
        return;
    const auto& journal = m_session->GetJournal();
    // Resumes where the last call stopped. Skipped entries advance the count too, so an entry is
    // looked at once however often the action hook and Reload call this.
    for (; m_journalShown < journal.size(); ++m_journalShown) {
        const LumJournalEntry& entry = journal[m_journalShown];
        // The statements sent; queries and previews are not.
        if (entry.kind != LumJournalEntry::Kind::Void)
            continue;
        const std::string result = entry.ok ? "  -> done" : "  -> failed: " + entry.error.str();
        AppendToJournal(entry.text.str() + result);
    }
}

void NavigatorFrame::AppendToJournal(const std::string& line)
{
    // Stamped as it is shown, which is as it is sent: the sheets report
    // each action while they are open.
    m_journal->Append(wxDateTime::Now().FormatISOTime() + "  " + ToWx(CString(line)));
    // Scrolls to the new line, which would otherwise be added below the visible part.
    m_journal->EnsureVisible(static_cast<int>(m_journal->GetCount()) - 1);
}

void NavigatorFrame::ScriptWritten(const std::string& path)
{
    // Writing a script is no statement in the session's journal, so its line goes straight into
    // the pane and the count of shown entries is left alone.
    const std::string line = "Backup script written: " + path;
    AppendToJournal(line);
    SetStatusText(ToWx(CString(line)));
}

void NavigatorFrame::UpdateCommands()
{
    const std::vector<Node> nodes = Selection();
    for (const Command& command : Commands()) {
        const bool enabled = command.applies(*this, nodes);
        GetMenuBar()->Enable(command.id, enabled);
        // Many commands are in the menus only, so the toolbar is asked whether it has the command
        // before the tool is enabled.
        if (GetToolBar() && GetToolBar()->FindById(command.id))
            GetToolBar()->EnableTool(command.id, enabled);
    }
}

std::vector<std::string> NavigatorFrame::TablespacesToEndBackup() const
{
    std::vector<std::string> names;
    if (!m_session)
        return names;
    for (const Node& node : Selection()) {
        const auto found = std::find_if(m_tablespaces.begin(), m_tablespaces.end(),
                                        [&](const LumInstance::Tablespace& t) { return t.name == node.key; });
        // All or nothing: one chosen object that is no tablespace, is not in the list read last,
        // or is refused by LeftByGoneRun empties the answer, and that disables the command.
        // Returning the fitting ones alone would act on less than the person selected.
        if (node.kind != NodeKind::Tablespace || found == m_tablespaces.end() || !LeftByGoneRun(*found))
            return {};
        names.push_back(node.key);
    }
    return names;
}

bool NavigatorFrame::Check(const KelResult& result)
{
    // A question left unconfirmed also returns false, so the caller stops, but no message is shown
    // for it.
    if (!result.Failed() || result.GetCause() == KelResult::kelCauseNotConfirmed)
        return !result.Failed();
    Tell(ShownFailureText(result));
    return false;
}

// The frame around a command: without a session the body is not run at all, and afterwards the
// tree is read again. A body can therefore simply return when it cannot go on.
template <class Body> void NavigatorFrame::Run(Body&& body)
{
    if (!m_session)
        return;
    m_desktop.Guarded([&] {
        // The person is told of any failure of the action, not only the session's.
        try {
            body();
        } catch (const DesktopError&) {
            throw; // the desktop's own failure, which Guarded reports to it
        } catch (...) {
            Tell(CurrentFailureText());
        }
    });
    // Reloads even if the body returned early or its failure was told, since part of the work may
    // have been done by then. The guard is a second one, so trouble in reading the instance is
    // handled apart from the body's.
    m_desktop.Guarded([this] { Reload(); });
}

// Run is a template defined in this source file; this plain function offers the same handling to
// code that cannot instantiate it.
void NavigatorFrame::RunCommand(const std::function<void()>& body) { Run(body); }

void NavigatorFrame::Started(const std::string& start)
{
    // The recorder's note and the scenario line differ in form: "start: group 3" and "start group
    // 3". The second is passed on only when a recording callback is set.
    m_desktop.Recorder().Note(CString("start: " + start));
    if (m_recording)
        m_recording("start " + start);
}

namespace {

// A file name as a scenario quotes it.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char ch : text) {
        // Quotes and backslashes get a backslash before them, so a"b becomes "a\"b" and the
        // closing quote stays unmistakable.
        if (ch == '"' || ch == '\\')
            quoted += '\\';
        quoted += ch;
    }
    return quoted + "\"";
}

} // namespace

// Callers keep the result in a local declared after the object, so it is destroyed before the
// object it follows.
KelFollowing NavigatorFrame::FollowCommits(KelObject& object)
{
    // Apply commits with the sheet still open: the tree shows the result
    // beside it, once the commit has finished.
    return object.Follow([this](const KelObject& changed) {
        // Notices that come while the object still has changes are edits and are passed over. The
        // reload is posted instead of run here, so the notice returns before the tree is rebuilt.
        if (!changed.IsModified())
            CallAfter([this] { m_desktop.Guarded([this] { Reload(); }); });
    });
}

void NavigatorFrame::Properties() { OpenProperties(0); }

// startIn is the field of the member page to begin in, or 0 to leave the focus to the page. A
// group's sheet does not use it, and kinds other than group and member open no sheet.
void NavigatorFrame::OpenProperties(int startIn)
{
    const std::vector<Node> nodes = Selection();
    if (nodes.size() != 1)
        return;
    const Node node = nodes.front();
    Run([&] {
        if (node.kind == NodeKind::Group) {
            SorvRedoLogGroup group;
            if (!Check(group.Init(DruString(node.key), m_session.get(), 0)))
                return;
            KelSessPropertySheet sheet(CString("Redo log group " + node.key), nullptr, 0);
            const KelFollowing following = FollowCommits(group);
            Started("group " + node.key);
            sheet.DoProperties(&group);
        } else if (node.kind == NodeKind::Member) {
            SorvRedoLogMember member;
            if (!Check(member.Init(DruString(node.key), m_session.get(), 0)))
                return;
            KelSessPropertySheet sheet(CString("Redo log member " + node.key), nullptr, 0);
            const KelFollowing following = FollowCommits(member);
            // Stands before DoProperties because the pages are shown inside that call, and lasts
            // until the sheet is done. With startIn 0 the hook is empty.
            const PageHookWhile hook(m_desktop, startIn ? StartIn(m_desktop, sorvrm::kPage, startIn) : nullptr);
            Started("member " + Quoted(node.key));
            sheet.DoProperties(&member);
        }
    });
}

void NavigatorFrame::NewGroup()
{
    Run([&] {
        SorvRedoLogGroup group;
        // An empty name with kelInitCreate prepares an object that does not exist yet; the sheets
        // for existing ones pass the key and 0.
        if (!Check(group.Init(DruString(), m_session.get(), KelObject::kelInitCreate)))
            return;
        KelSessPropertySheet sheet("New redo log group", nullptr, 0);
        const PageHookWhile hook(m_desktop, StartIn(m_desktop, sorvrg::kPage, sorvrg::kNumber));
        Started("new group");
        sheet.DoProperties(&group);
    });
}

void NavigatorFrame::AddMember()
{
    const std::vector<Node> nodes = Selection();
    std::string group;
    if (nodes.size() == 1 && nodes.front().kind == NodeKind::Group)
        group = nodes.front().key;
    Run([&] {
        // A member's node does not carry its group's number, so the groups are searched for it.
        // This happens inside Run so that a failure in reading them is told to the person.
        if (nodes.size() == 1 && nodes.front().kind == NodeKind::Member) {
            for (const LumInstance::LogGroup& g : m_session->Instance().LogGroups()) {
                if (std::find(g.members.begin(), g.members.end(), nodes.front().key) != g.members.end())
                    group = std::to_string(g.number);
            }
        }
        SorvRedoLogMember member;
        if (!Check(member.Init(DruString(), m_session.get(), KelObject::kelInitCreate)))
            return;
        // The group the person chose in the tree is the page's first choice.
        if (!group.empty()) {
            // The text comes from std::to_string of a group's number, so it converts back without
            // a check.
            member.SetGroup(static_cast<unsigned>(std::stoul(group)));
            member.SetLogGroupSelected(1);
        }
        KelSessPropertySheet sheet(CString(group.empty() ? "New redo log member" : "New member of group " + group),
                                   nullptr, 0);
        const PageHookWhile hook(m_desktop, StartIn(m_desktop, sorvrm::kPage, sorvrm::kName));
        Started(group.empty() ? "new member" : "new member in group " + group);
        sheet.DoProperties(&member);
    });
}

void NavigatorFrame::Rename()
{
    // A member's new name is given on its own page, where the preview shows the statement.
    const std::vector<Node> nodes = Selection();
    if (nodes.size() == 1 && nodes.front().kind == NodeKind::Member)
        OpenProperties(sorvrm::kName);
}

void NavigatorFrame::Drop()
{
    const std::vector<Node> nodes = Selection();
    if (nodes.size() != 1)
        return;
    const Node node = nodes.front();
    Run([&] {
        // Recorded as a scenario's drop, its question's answer after it as the person gave it.
        const auto dropping = [this](const std::string& shown, const std::string& written) {
            // The two texts differ for a member: the note shows the bare path, the scenario line
            // quotes it so that spaces and quotes survive being read back.
            m_desktop.Recorder().Note(CString("drop: " + shown));
            if (m_recording)
                m_recording("drop " + written);
        };
        if (node.kind == NodeKind::Group) {
            SorvRedoLogGroup group;
            if (!Check(group.Init(DruString(node.key), m_session.get(), 0)))
                return;
            // Comes after Init, so a group that cannot be loaded leaves no drop in the recording,
            // and before the drop, so the answer to its question follows it there.
            dropping("group " + node.key, "group " + node.key);
            DropAsTheTreeDoes(group);
        } else if (node.kind == NodeKind::Member) {
            SorvRedoLogMember member;
            if (!Check(member.Init(DruString(node.key), m_session.get(), 0)))
                return;
            dropping("member " + node.key, "member " + Quoted(node.key));
            DropAsTheTreeDoes(member);
        }
    });
}

void NavigatorFrame::BackUp()
{
    // The tablespaces chosen in the tree (a datafile stands for its own).
    // Each name once, in the order chosen; a datafile's tablespace looked up
    // in a map made only when a datafile is chosen, so 10,000 chosen cost
    // 10,000 steps rather than their square.
    std::vector<std::string> names;
    std::unordered_set<std::string> taken;
    std::unordered_map<std::string, std::string> tablespaceOf;
    for (const Node& node : Selection()) {
        // Stays empty for other kinds of node, which are then left out of the backup's choice.
        std::string name;
        if (node.kind == NodeKind::Tablespace) {
            name = node.key;
        } else if (node.kind == NodeKind::Datafile) {
            if (tablespaceOf.empty()) {
                for (const LumInstance::Tablespace& tablespace : m_tablespaces)
                    for (const std::string& file : tablespace.datafiles)
                        tablespaceOf.emplace(file, tablespace.name);
            }
            if (const auto found = tablespaceOf.find(node.key); found != tablespaceOf.end())
                name = found->second;
        }
        // insert reports true only the first time a name is seen, so two datafiles of one
        // tablespace, or the tablespace and its datafile, put the name in once.
        if (!name.empty() && taken.insert(name).second)
            names.push_back(name);
    }
    Run([&] {
        SorvTablespace& tablespace = BackupTablespace();
        // Init gets the first chosen name, or an empty one if nothing suitable is selected; the
        // full choice follows in the list below.
        if (!Check(tablespace.Init(DruString(names.empty() ? std::string() : names.front()), m_session.get(), 0)))
            return;
        // The host keeps the tree's choice, as the console does.
        tablespace.GetTsBackupList()->RemoveAll();
        // The object is kept from one backup to the next, so the list is emptied first; otherwise
        // the last choice would be added to this one.
        for (const std::string& name : names)
            tablespace.GetTsBackupList()->AddTail(DruString(name));
        // Two chosen tablespaces USERS and TOOLS give "backup USERS TOOLS"; with none chosen the
        // line is just "backup".
        std::string start = "backup";
        for (const std::string& name : names)
            start += " " + name;
        Started(start);
        // The wizard's tablespace page starts with the person's choice,
        // made on the page itself as a person would make it.
        m_desktop.SetPageHook([this, &names](CPropertySheet&, CPropertyPage& page) {
            if (page.GetDialogId() != sorvtsw::kPageTablespaces)
                return;
            auto* available = page.GetDlgItemAs<CListBox>(sorvtsw::kAvailable);
            CWnd* add = page.GetDlgItem(sorvtsw::kAdd);
            for (const std::string& name : names) {
                if (!available || !add)
                    return;
                // Looked up again just before each selection, so a place cannot go stale through
                // the clicks before it. A name that the list does not offer is skipped and the
                // rest are still added.
                const int place = available->FindStringExact(-1, CString(name));
                if (place < 0)
                    continue;
                // Recorded as the person's, so that a recording plays back alike.
                m_desktop.Record(UserAction::SelectEntry(sorvtsw::kAvailable, place));
                UserInput::Select(*available, place);
                m_desktop.Record(UserAction::ClickOn(sorvtsw::kAdd));
                UserInput::Click(*add);
            }
        });
        // The hook refers to names, a local of this method, so it has to be gone before the method
        // returns. A destructor sees to that even if Backup throws.
        struct Unhook {
            WxDesktop& desktop;
            ~Unhook() { desktop.SetPageHook(nullptr); }
        } unhook{m_desktop};
        // Only a backup that reports success stores its choices for later starts and announces its
        // script.
        if (tablespace.Backup()) {
            BackupChoicesFile::Save(m_session->Instance(), tablespace.GetChoices());
            ScriptWritten(tablespace.m_scriptFile.str());
        }
    });
}

SorvTablespace& NavigatorFrame::BackupTablespace()
{
    // One object per instance folder, kept while the window lives, so the wizard finds its earlier
    // choices after a switch to another instance and back.
    std::unique_ptr<SorvTablespace>& kept = m_backupTablespaces[m_folder];
    if (!kept) {
        kept = std::make_unique<SorvTablespace>();
        // Saved choices are not loaded while recording, so the recorded steps do not depend on
        // what an earlier start left behind. The test is made only when the object is first
        // created.
        if (!m_recording) {
            if (const std::optional<SorvBackupChoices> choices = BackupChoicesFile::Load(m_session->Instance()))
                kept->TakeChoices(*choices);
        }
    }
    return *kept;
}

void NavigatorFrame::EndBackup()
{
    // Asked again here, although the menu has tested it, and before Run, so that an empty answer
    // causes no reload.
    const std::vector<std::string> names = TablespacesToEndBackup();
    if (names.empty())
        return;
    Run([&] {
        // A recording gets the console's command, as for a drop.
        if (m_recording) {
            // For the tablespace USERS the line reads: command end-backup --tablespace "USERS". A
            // further name adds another --tablespace.
            std::string command = "command end-backup";
            for (const std::string& name : names)
                command += " --tablespace " + Quoted(name);
            m_recording(command);
        }
        const EndBackupReport report = EndLeftBackup(*m_session, names);
        std::string text;
        for (const std::string& line : report.lines)
            text += line + "\n";
        // A report can hold both finished steps and a problem. The problem then stands below the
        // steps after a blank line, so the person also sees what was done before it.
        if (!report.ok)
            text += (text.empty() ? "" : "\n") + report.problem;
        Tell(text);
    });
}

void NavigatorFrame::OpenFolderDialog()
{
    wxDirDialog dialog(this, "Open the instance folder", ToWx(CString(m_folder)), wxDD_DIR_MUST_EXIST);
    // The result is not needed, as OpenInstance tells the person of a failure itself and keeps the
    // instance that was open.
    if (dialog.ShowModal() == wxID_OK)
        OpenInstance(FromWx(dialog.GetPath()).str());
}

void NavigatorFrame::ShowAbout()
{
    wxGenericMessageDialog about(this,
                                 wxString("SORV console ") + kSorvVersion +
                                     "\n\nAdministers the redo log groups and their member files of an "
                                     "instance, and writes tablespace backup scripts with the backup wizard.",
                                 "About SORV console", wxOK | wxICON_INFORMATION);
    // Has to come before ShowModal, which returns only once the box is closed.
    WrapMessage(about);
    about.ShowModal();
}
