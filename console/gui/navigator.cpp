#include "console/gui/navigator.h"

#include <filesystem>

#include <wx/artprov.h>
#include <wx/config.h>
#include <wx/dirdlg.h>
#include <wx/filehistory.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
// The generic box after the native one it derives from.
#include <wx/generic/msgdlgg.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "backup/sorvtablespace.h"
#include "backup/sorvtswids.h"
#include "console/backup_choices_file.h"
#include "console/gui/restore_window.h"
#include "console/scenario/treedrop.h"
#include "jobs/end_backup.h"
#include "kel/kelpropertysheet.h"
#include "redolog/sorvrg.h"
#include "redolog/sorvrm.h"
#include "toolkit/controls.h"
#include "toolkit/exceptions.h"
#include "toolkit/failure_text.h"
#include "toolkit/userinput.h"
#include "tov/tovutility.h"
#include "wxdesk/wx_convert.h"
#include "wxdesk/wx_wrap.h"

namespace {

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

// The redo log pages and the fields the keyboard starts in.
enum : int {
    kGroupPage = 12553,
    kGroupNumber = 12528,
    kMemberFileOfGroup = 12533,
    kAddMemberToGroup = 12534,
    kMemberPage = 12554,
    kMemberFile = 12539,
};

// A command's hook on the pages its sheet shows, for as long as it runs.
class PageHookWhile {
public:
    PageHookWhile(WxDesktop& desktop, WxDesktop::PageHook hook) : m_desktop(desktop)
    {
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
    return [&desktop, dialogId, field](CPropertySheet&, CPropertyPage& page) {
        CWnd* control = page.GetDialogId() == dialogId ? page.GetDlgItem(field) : nullptr;
        if (!control || !control->IsWindowEnabled() || CWnd::GetFocus() == control)
            return;
        desktop.Record(UserAction::FocusOn(field));
        UserInput::Focus(*control);
    };
}

} // namespace

class NavigatorFrame::NodeData : public wxTreeItemData {
public:
    explicit NodeData(Node node, int tablespace = -1) : node(std::move(node)), tablespace(tablespace) {}
    Node node;
    int tablespace; // index into the tablespaces read last, for filling on expansion
    bool filled = false;
};

std::string NavigatorFrame::DefaultInstanceFolder() { return TovUtility::GetZunderHome().str() + "/instances/DEMO"; }

NavigatorFrame::NavigatorFrame(WxDesktop& desktop)
    : wxFrame(nullptr, wxID_ANY, "SORV console", wxDefaultPosition, wxSize(900, 640)), m_desktop(desktop)
{
    m_desktop.SetOwner(this);
    // Enter in the group page's file name adds the file, as its Add button does.
    m_desktop.PressOnEnter(kGroupPage, kMemberFileOfGroup, kAddMemberToGroup);
    auto* split = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE);
    auto* top = new wxSplitterWindow(split, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE);
    m_tree = new wxTreeCtrl(top, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTR_DEFAULT_STYLE | wxTR_MULTIPLE | wxTR_HAS_BUTTONS);
    m_details = new wxTextCtrl(top, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY);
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
    split->SplitHorizontally(top, journalPane, -150);
    split->SetMinimumPaneSize(60);
    split->SetSashGravity(1.0);
    CreateStatusBar();
    BuildMenus();
    BuildToolBar();

    m_tree->Bind(wxEVT_TREE_ITEM_EXPANDING, [this](wxTreeEvent& event) {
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
        if (m_filling || m_detailsPending)
            return;
        m_detailsPending = true;
        CallAfter([this] { ShowChoice(); });
    });
    // Double-click and Enter.
    m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& event) {
        const Node* node = NodeOf(event.GetItem());
        if (node && (node->kind == NodeKind::Group || node->kind == NodeKind::Member))
            Properties();
        else
            event.Skip();
    });
    m_tree->Bind(wxEVT_TREE_ITEM_MENU, [this](wxTreeEvent& event) {
        if (!m_tree->IsSelected(event.GetItem())) {
            m_tree->UnselectAll();
            m_tree->SelectItem(event.GetItem());
        }
        wxMenu menu;
        menu.Append(kProperties, "&Properties");
        menu.AppendSeparator();
        menu.Append(kNewGroup, "&New group...");
        menu.Append(kAddMember, "Add &member...");
        menu.Append(kRename, "Re&name...");
        menu.Append(kDrop, "&Drop...");
        menu.AppendSeparator();
        menu.Append(kBackUp, "&Back up tablespaces...");
        menu.Append(kRunScript, "R&un backup script...");
        menu.Append(kEndBackup, "&End backup");
        menu.Append(kRestore, "Res&tore from backup...");
        menu.AppendSeparator();
        menu.Append(kRefresh, "&Refresh");
        const std::vector<Node> nodes = Selection();
        const bool one = nodes.size() == 1;
        const NodeKind kind = one ? nodes.front().kind : NodeKind::Instance;
        menu.Enable(kProperties, one && (kind == NodeKind::Group || kind == NodeKind::Member));
        menu.Enable(kAddMember, one && (kind == NodeKind::Group || kind == NodeKind::Member));
        menu.Enable(kRename, one && kind == NodeKind::Member);
        menu.Enable(kDrop, one && (kind == NodeKind::Group || kind == NodeKind::Member));
        menu.Enable(kBackUp, m_session != nullptr);
        menu.Enable(kRunScript, m_session != nullptr);
        menu.Enable(kEndBackup, !TablespacesToEndBackup().empty());
        menu.Enable(kRestore, m_session && TablespacesToRestore(nodes));
        PopupMenu(&menu);
    });

    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Properties(); }, kProperties);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { NewGroup(); }, kNewGroup);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { AddMember(); }, kAddMember);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Rename(); }, kRename);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Drop(); }, kDrop);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { BackUp(); }, kBackUp);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Run([this] { RunBackupScript(); }); }, kRunScript);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { EndBackup(); }, kEndBackup);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Run([this] { RestoreFromBackup(); }); }, kRestore);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Run([this] { Reload(); }); }, kRefresh);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OpenFolderDialog(); }, kOpenFolder);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ShowAbout(); }, wxID_ABOUT);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& event) {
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
    m_desktop.SetOwner(nullptr);
}

void NavigatorFrame::BuildMenus()
{
    auto* file = new wxMenu;
    file->Append(kOpenFolder, "&Open instance folder...\tCtrl+O");
    auto* recent = new wxMenu;
    file->AppendSubMenu(recent, "&Recent instances");
    file->AppendSeparator();
    file->Append(wxID_EXIT, "&Quit\tCtrl+Q");
    m_recent = std::make_unique<wxFileHistory>(9);
    m_recent->UseMenu(recent);
    m_recent->Load(*wxConfigBase::Get());

    auto* object = new wxMenu;
    object->Append(kProperties, "&Properties\tAlt+Return");
    object->AppendSeparator();
    object->Append(kNewGroup, "&New group...\tCtrl+N");
    object->Append(kAddMember, "Add &member...\tCtrl+M");
    object->Append(kRename, "Re&name...\tF2");
    object->Append(kDrop, "&Drop...\tDelete");
    object->AppendSeparator();
    object->Append(kBackUp, "&Back up tablespaces...\tCtrl+B");
    object->Append(kRunScript, "R&un backup script...\tCtrl+R");
    object->Append(kEndBackup, "&End backup");
    object->Append(kRestore, "Res&tore from backup...");

    auto* view = new wxMenu;
    view->Append(kRefresh, "&Refresh\tF5");

    auto* help = new wxMenu;
    help->Append(wxID_ABOUT, "&About");

    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(object, "&Object");
    bar->Append(view, "&View");
    bar->Append(help, "&Help");
    SetMenuBar(bar);
}

void NavigatorFrame::BuildToolBar()
{
    wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT);
    const wxSize size(24, 24);
    bar->AddTool(kOpenFolder, "Open", wxArtProvider::GetBitmap(wxART_FOLDER_OPEN, wxART_TOOLBAR, size),
                 "Open instance folder");
    bar->AddTool(kRefresh, "Refresh", wxArtProvider::GetBitmap(wxART_REDO, wxART_TOOLBAR, size), "Refresh (F5)");
    bar->AddSeparator();
    bar->AddTool(kProperties, "Properties", wxArtProvider::GetBitmap(wxART_REPORT_VIEW, wxART_TOOLBAR, size),
                 "Properties of the selected object");
    bar->AddTool(kNewGroup, "New group", wxArtProvider::GetBitmap(wxART_NEW, wxART_TOOLBAR, size),
                 "New redo log group");
    bar->AddTool(kAddMember, "Add member", wxArtProvider::GetBitmap(wxART_PLUS, wxART_TOOLBAR, size),
                 "Add a member file to the selected group");
    bar->AddTool(kDrop, "Drop", wxArtProvider::GetBitmap(wxART_DELETE, wxART_TOOLBAR, size),
                 "Drop the selected object");
    bar->AddSeparator();
    bar->AddTool(kBackUp, "Back up", wxArtProvider::GetBitmap(wxART_FILE_SAVE_AS, wxART_TOOLBAR, size),
                 "Back up tablespaces");
    bar->AddTool(kRunScript, "Run script", wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_TOOLBAR, size),
                 "Run a backup script");
    bar->Realize();
}

void NavigatorFrame::Tell(const std::string& text) { m_desktop.MessageBox(CString(text), MB_OK); }

bool NavigatorFrame::OpenInstance(const std::string& folder)
{
    std::unique_ptr<CoMazSes> session;
    try {
        std::shared_ptr<LumInstance> instance;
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
    m_journalShown = 0;
    m_journal->Clear();
    m_recent->AddFileToHistory(ToWx(CString(folder)));
    const std::string name = m_session->Instance().Name();
    SetTitle(ToWx(CString(name + " - SORV console")));
    SetStatusText(ToWx(CString("Instance " + name + " in " + folder)));
    m_tree->DeleteAllItems();
    Reload();
    return true;
}

bool NavigatorFrame::ReopenSession()
{
    try {
        m_session = std::make_unique<CoMazSes>(LumRepository::LoadFromHome(), LumInstance::Open(m_folder));
    } catch (...) {
        Tell("The instance in " + m_folder + " cannot be opened again: " + CurrentFailureText());
        return false;
    }
    m_journalShown = 0;
    return true;
}

const NavigatorFrame::Node* NavigatorFrame::NodeOf(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return nullptr;
    auto* data = static_cast<NodeData*>(m_tree->GetItemData(item));
    return data ? &data->node : nullptr;
}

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
    const bool first = !m_tree->GetRootItem().IsOk();
    if (!first)
        collect(m_tree->GetRootItem());
    const std::vector<Node> selected = Selection();

    m_filling = true;
    m_tree->Freeze();
    Fill();
    if (first) {
        expanded.push_back({NodeKind::Instance, ""});
        expanded.push_back({NodeKind::Groups, ""});
    }
    for (const Node& node : expanded) {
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
    if (!any)
        m_tree->SelectItem(m_tree->GetRootItem());
    m_tree->Thaw();
    m_filling = false;
    ShowDetails();
    UpdateCommands();
    UpdateJournal();
}

void NavigatorFrame::Fill()
{
    LumInstance& instance = m_session->Instance();
    m_tree->DeleteAllItems();
    const wxTreeItemId root =
        m_tree->AddRoot(ToWx(CString(instance.Name())), -1, -1, new NodeData({NodeKind::Instance, ""}));
    const wxTreeItemId groups =
        m_tree->AppendItem(root, "Redo log groups", -1, -1, new NodeData({NodeKind::Groups, ""}));
    for (const LumInstance::LogGroup& group : instance.LogGroups()) {
        const std::string number = std::to_string(group.number);
        const std::string label =
            "Group " + number + (group.sizeKb ? "  (" + std::to_string(group.sizeKb) + "K)" : "  (reused files)");
        const wxTreeItemId item =
            m_tree->AppendItem(groups, ToWx(CString(label)), -1, -1, new NodeData({NodeKind::Group, number}));
        for (const std::string& member : group.members)
            m_tree->AppendItem(item, ToWx(CString(member)), -1, -1, new NodeData({NodeKind::Member, member}));
    }
    // Tablespaces are many on a large instance: their items are made when
    // the folder is first opened, their datafiles when a tablespace is.
    m_tablespaces = instance.Tablespaces();
    const wxTreeItemId tablespaces =
        m_tree->AppendItem(root, "Tablespaces", -1, -1, new NodeData({NodeKind::Tablespaces, ""}));
    m_tree->SetItemHasChildren(tablespaces, !m_tablespaces.empty());
}

void NavigatorFrame::FillTablespaces(const wxTreeItemId& folder)
{
    auto* data = static_cast<NodeData*>(m_tree->GetItemData(folder));
    if (data->filled)
        return;
    data->filled = true;
    for (size_t i = 0; i < m_tablespaces.size(); ++i) {
        const LumInstance::Tablespace& tablespace = m_tablespaces[i];
        const std::string state = DescribeTablespaceState(tablespace);
        const wxTreeItemId item = m_tree->AppendItem(
            folder, ToWx(CString(state.empty() ? tablespace.name : tablespace.name + "  (" + state + ")")), -1, -1,
            new NodeData({NodeKind::Tablespace, tablespace.name}, static_cast<int>(i)));
        m_tree->SetItemHasChildren(item, !tablespace.datafiles.empty());
    }
}

void NavigatorFrame::FillDatafiles(const wxTreeItemId& item)
{
    auto* data = static_cast<NodeData*>(m_tree->GetItemData(item));
    if (data->filled || data->tablespace < 0)
        return;
    data->filled = true;
    for (const std::string& datafile : m_tablespaces.at(static_cast<size_t>(data->tablespace)).datafiles)
        m_tree->AppendItem(item, ToWx(CString(std::filesystem::path(datafile).filename().string())), -1, -1,
                           new NodeData({NodeKind::Datafile, datafile}));
}

wxTreeItemId NavigatorFrame::Find(NodeKind kind, const std::string& key)
{
    const wxTreeItemId root = m_tree->GetRootItem();
    if (!root.IsOk())
        return {};
    std::function<wxTreeItemId(const wxTreeItemId&)> search = [&](const wxTreeItemId& item) -> wxTreeItemId {
        if (const Node* node = NodeOf(item); node && node->kind == kind && node->key == key)
            return item;
        const Node* node = NodeOf(item);
        // Fill lazily only along the way to what is looked for.
        if (node && node->kind == NodeKind::Tablespaces && (kind == NodeKind::Tablespace || kind == NodeKind::Datafile))
            FillTablespaces(item);
        if (node && node->kind == NodeKind::Tablespace && kind == NodeKind::Datafile) {
            const auto& files =
                m_tablespaces.at(static_cast<size_t>(static_cast<NodeData*>(m_tree->GetItemData(item))->tablespace))
                    .datafiles;
            if (std::find(files.begin(), files.end(), key) == files.end())
                return {};
            FillDatafiles(item);
        }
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
    if (!item.IsOk())
        return false;
    if (!add)
        m_tree->UnselectAll();
    m_tree->SelectItem(item);
    m_tree->EnsureVisible(item);
    // A choice made from code is shown at once, as its caller expects.
    ShowChoice();
    return true;
}

void NavigatorFrame::ShowChoice()
{
    if (!m_detailsPending)
        return; // shown already
    m_detailsPending = false;
    ShowDetails();
    UpdateCommands();
}

void NavigatorFrame::ShowDetails()
{
    const std::vector<Node> nodes = Selection();
    if (!m_session || nodes.empty()) {
        m_details->ChangeValue("");
        return;
    }
    LumInstance& instance = m_session->Instance();
    std::string text;
    if (nodes.size() > 1) {
        text = std::to_string(nodes.size()) + " objects selected:\n";
        for (const Node& node : nodes)
            text += "  " + node.key + "\n";
        m_details->ChangeValue(ToWx(CString(text)));
        return;
    }
    const Node& node = nodes.front();
    switch (node.kind) {
    case NodeKind::Instance:
        text = "Instance " + instance.Name() + "\nFolder: " + m_folder + "\n";
        break;
    case NodeKind::Groups:
    case NodeKind::Group:
    case NodeKind::Member:
        for (const LumInstance::LogGroup& group : instance.LogGroups()) {
            const bool has = std::find(group.members.begin(), group.members.end(), node.key) != group.members.end();
            if (node.kind == NodeKind::Group && std::to_string(group.number) != node.key)
                continue;
            if (node.kind == NodeKind::Member && !has)
                continue;
            if (node.kind == NodeKind::Member)
                text += "Redo log member " + node.key + "\n";
            text += "Redo log group " + std::to_string(group.number) + "\nSize: " +
                    (group.sizeKb ? std::to_string(group.sizeKb) + "K" : std::string("existing files reused")) +
                    "\nMembers:\n";
            for (const std::string& member : group.members)
                text += "  " + member + "\n";
            text += "\n";
        }
        break;
    case NodeKind::Tablespaces:
        text = std::to_string(m_tablespaces.size()) + " tablespaces\n";
        break;
    case NodeKind::Tablespace:
    case NodeKind::Datafile:
        for (const LumInstance::Tablespace& tablespace : m_tablespaces) {
            const auto& files = tablespace.datafiles;
            if (node.kind == NodeKind::Tablespace ? tablespace.name != node.key
                                                  : std::find(files.begin(), files.end(), node.key) == files.end())
                continue;
            if (node.kind == NodeKind::Datafile)
                text += "Datafile " + node.key + "\n";
            const std::string state = DescribeTablespaceState(tablespace);
            text +=
                "Tablespace " + tablespace.name + "\nStatus: " + (state.empty() ? "online" : state) + "\nDatafiles:\n";
            for (const std::string& file : files)
                text += "  " + file + "\n";
            break;
        }
        break;
    }
    m_details->ChangeValue(ToWx(CString(text)));
}

void NavigatorFrame::UpdateJournal()
{
    if (!m_session)
        return;
    const auto& journal = m_session->GetJournal();
    for (; m_journalShown < journal.size(); ++m_journalShown) {
        const LumJournalEntry& entry = journal[m_journalShown];
        // The statements sent; queries and previews are not.
        if (entry.kind != LumJournalEntry::Kind::Void)
            continue;
        const std::string result = entry.ok ? "  -> done" : "  -> failed: " + entry.error.str();
        m_journal->Append(ToWx(CString(entry.text.str() + result)));
    }
    if (m_journal->GetCount() > 0)
        m_journal->EnsureVisible(static_cast<int>(m_journal->GetCount()) - 1);
}

void NavigatorFrame::UpdateCommands()
{
    const std::vector<Node> nodes = Selection();
    const bool one = nodes.size() == 1;
    const NodeKind kind = one ? nodes.front().kind : NodeKind::Instance;
    const bool redo = one && (kind == NodeKind::Group || kind == NodeKind::Member);
    const std::pair<int, bool> states[] = {
        {kProperties, redo},
        {kAddMember, redo},
        {kRename, one && kind == NodeKind::Member},
        {kDrop, redo},
        {kNewGroup, m_session != nullptr},
        {kBackUp, m_session != nullptr},
        {kRefresh, m_session != nullptr},
        {kRunScript, m_session != nullptr},
        {kEndBackup, !TablespacesToEndBackup().empty()},
        {kRestore, m_session && TablespacesToRestore(nodes)},
    };
    for (const auto& [id, enabled] : states) {
        GetMenuBar()->Enable(id, enabled);
        if (GetToolBar() && GetToolBar()->FindById(id))
            GetToolBar()->EnableTool(id, enabled);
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
        if (node.kind != NodeKind::Tablespace || found == m_tablespaces.end() || !LeftByGoneRun(*found))
            return {};
        names.push_back(node.key);
    }
    return names;
}

bool NavigatorFrame::Check(const KelResult& result)
{
    if (!result.Failed() || result.GetCause() == KelResult::kelCauseNotConfirmed)
        return !result.Failed();
    Tell(ShownFailureText(result));
    return false;
}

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
    m_desktop.Guarded([this] { Reload(); });
}

void NavigatorFrame::Started(const std::string& start)
{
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
        if (ch == '"' || ch == '\\')
            quoted += '\\';
        quoted += ch;
    }
    return quoted + "\"";
}

} // namespace

KelFollowing NavigatorFrame::FollowCommits(KelObject& object)
{
    // Apply commits with the sheet still open: the tree shows the result
    // beside it, once the commit has finished.
    return object.Follow([this](const KelObject& changed) {
        if (!changed.IsModified())
            CallAfter([this] { m_desktop.Guarded([this] { Reload(); }); });
    });
}

void NavigatorFrame::Properties() { OpenProperties(0); }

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
            const PageHookWhile hook(m_desktop, startIn ? StartIn(m_desktop, kMemberPage, startIn) : nullptr);
            Started("member " + Quoted(node.key));
            sheet.DoProperties(&member);
        }
    });
}

void NavigatorFrame::NewGroup()
{
    Run([&] {
        SorvRedoLogGroup group;
        if (!Check(group.Init(DruString(), m_session.get(), KelObject::kelInitCreate)))
            return;
        KelSessPropertySheet sheet("New redo log group", nullptr, 0);
        const PageHookWhile hook(m_desktop, StartIn(m_desktop, kGroupPage, kGroupNumber));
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
            member.SetGroup(static_cast<unsigned>(std::stoul(group)));
            member.SetLogGroupSelected(1);
        }
        KelSessPropertySheet sheet(CString(group.empty() ? "New redo log member" : "New member of group " + group),
                                   nullptr, 0);
        const PageHookWhile hook(m_desktop, StartIn(m_desktop, kMemberPage, kMemberFile));
        Started(group.empty() ? "new member" : "new member in group " + group);
        sheet.DoProperties(&member);
    });
}

void NavigatorFrame::Rename()
{
    // A member's new name is given on its own page, where the preview shows the statement.
    const std::vector<Node> nodes = Selection();
    if (nodes.size() == 1 && nodes.front().kind == NodeKind::Member)
        OpenProperties(kMemberFile);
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
            m_desktop.Recorder().Note(CString("drop: " + shown));
            if (m_recording)
                m_recording("drop " + written);
        };
        if (node.kind == NodeKind::Group) {
            SorvRedoLogGroup group;
            if (!Check(group.Init(DruString(node.key), m_session.get(), 0)))
                return;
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
    std::vector<std::string> names;
    for (const Node& node : Selection()) {
        std::string name;
        if (node.kind == NodeKind::Tablespace)
            name = node.key;
        for (const LumInstance::Tablespace& tablespace : m_tablespaces) {
            if (node.kind == NodeKind::Datafile && std::find(tablespace.datafiles.begin(), tablespace.datafiles.end(),
                                                             node.key) != tablespace.datafiles.end())
                name = tablespace.name;
        }
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    Run([&] {
        SorvTablespace& tablespace = BackupTablespace();
        if (!Check(tablespace.Init(DruString(names.empty() ? std::string() : names.front()), m_session.get(), 0)))
            return;
        // The host keeps the tree's choice, as the console does.
        tablespace.GetTsBackupList()->RemoveAll();
        for (const std::string& name : names)
            tablespace.GetTsBackupList()->AddTail(DruString(name));
        std::string start = "backup";
        for (const std::string& name : names)
            start += " " + name;
        Started(start);
        // The wizard's tablespace page starts with the person's choice,
        // made on the page itself as a person would make it.
        m_desktop.SetPageHook([this, &names](CPropertySheet&, CPropertyPage& page) {
            if (page.GetDialogId() != 12556)
                return;
            auto* available = page.GetDlgItemAs<CListBox>(sorvtsw::kAvailable);
            CWnd* add = page.GetDlgItem(sorvtsw::kAdd);
            for (const std::string& name : names) {
                if (!available || !add)
                    return;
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
        struct Unhook {
            WxDesktop& desktop;
            ~Unhook() { desktop.SetPageHook(nullptr); }
        } unhook{m_desktop};
        if (tablespace.Backup())
            BackupChoicesFile::Save(m_session->Instance(), tablespace.GetChoices());
    });
}

SorvTablespace& NavigatorFrame::BackupTablespace()
{
    std::unique_ptr<SorvTablespace>& kept = m_backupTablespaces[m_folder];
    if (!kept) {
        kept = std::make_unique<SorvTablespace>();
        if (!m_recording) {
            if (const std::optional<SorvBackupChoices> choices = BackupChoicesFile::Load(m_session->Instance()))
                kept->TakeChoices(*choices);
        }
    }
    return *kept;
}

void NavigatorFrame::EndBackup()
{
    const std::vector<std::string> names = TablespacesToEndBackup();
    if (names.empty())
        return;
    Run([&] {
        // A recording gets the console's command, as for a drop.
        if (m_recording) {
            std::string command = "command end-backup";
            for (const std::string& name : names)
                command += " --tablespace " + Quoted(name);
            m_recording(command);
        }
        const EndBackupReport report = EndLeftBackup(*m_session, names);
        std::string text;
        for (const std::string& line : report.lines)
            text += line + "\n";
        if (!report.ok)
            text += (text.empty() ? "" : "\n") + report.problem;
        Tell(text);
    });
}

void NavigatorFrame::OpenFolderDialog()
{
    wxDirDialog dialog(this, "Open the instance folder", ToWx(CString(m_folder)), wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        OpenInstance(FromWx(dialog.GetPath()).str());
}

void NavigatorFrame::ShowAbout()
{
    wxGenericMessageDialog about(this,
                                 "SORV console\n\nAdministers the redo log groups and their member files of an "
                                 "instance, and writes tablespace backup scripts with the backup wizard.",
                                 "About SORV console", wxOK | wxICON_INFORMATION);
    WrapMessage(about);
    about.ShowModal();
}
