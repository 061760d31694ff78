#pragma once
// The graphical console's main window: a tree of the instance (redo log
// groups with their members, tablespaces with their datafiles), a details
// pane, the session's journal and the commands that open the module's own
// pages on the selected object. After every command the tree shows the
// instance as it now is, keeping the person's place.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/treectrl.h>

#include "kel/kelobject.h"
#include "lumsql/comazses.h"
#include "wxdesk/wx_desktop.h"

class KelResult;
class LogViewer;
class SorvTablespace;
class wxFileHistory;
class wxListBox;
class wxListCtrl;
class wxMenu;
class wxSplitterWindow;
class wxTextCtrl;

class NavigatorFrame : public wxFrame {
public:
    enum class NodeKind {
        Instance,
        Groups,
        Group,
        Member,
        Tablespaces,
        Tablespace,
        Datafile,
        // The Jobs folder (jobs_folder.cpp): a schedule's key is its name, a run's its id.
        Jobs,
        Schedules,
        Schedule,
        Runs,
        Run
    };
    // What a tree item stands for; the key names it in the instance.
    struct Node {
        NodeKind kind;
        std::string key; // group number, member file, tablespace name or datafile path
    };

    // One command of the console. The menu bar, the toolbar, the tree's
    // context menu and the enable rules are all made from the table of these,
    // so a command is added by adding its row.
    struct Command {
        int id;
        const char* menu;  // the menu bar's menu that holds it
        const char* label; // with its mnemonic
        const char* key;   // its accelerator, or ""
        int section;       // rows of another section are set apart by a separator
        bool inContextMenu;
        const char* tool; // its toolbar label, or nullptr when not on the toolbar
        const char* art;  // the toolbar's picture (a wxArtProvider id)
        const char* tip;  // the toolbar's tip
        // When it applies, on the objects selected (none applies without an
        // open instance unless it is of the window itself).
        bool (*applies)(const NavigatorFrame& frame, const std::vector<Node>& selection);
        void (*action)(NavigatorFrame& frame);
    };
    static const std::vector<Command>& Commands();
    // Whether command applies to the objects selected now.
    bool Applies(const Command& command) const;
    // The tree's context menu for the objects selected now.
    std::unique_ptr<wxMenu> ContextMenu() const;

    explicit NavigatorFrame(WxDesktop& desktop);
    ~NavigatorFrame() override;

    // Opens the instance in folder (the default folder gets the demo
    // instance on first use); false after telling the person why not.
    bool OpenInstance(const std::string& folder);
    // Reads the instance again and rebuilds the tree, keeping the person's place.
    void Reload();

    // The commands, as the menus, toolbar, context menu and keys run them.
    void Properties();
    void NewGroup();
    void AddMember();
    void Rename();
    void Drop();
    void BackUp();
    // Asks for a written backup script and runs it with the job runner.
    void RunBackupScript();
    void RunBackupScriptFile(const std::string& script);
    // Opens a run's log in a window of its own.
    LogViewer* ShowLog(const std::string& path);
    // Puts back the states that a backup run which is gone left on the
    // selected tablespaces (end-backup), then shows the instance as it is.
    void EndBackup();
    // Restores the selected tablespaces (on the instance, all of the backup's) from a backup the person names.
    void RestoreFromBackup();

    // The Jobs folder's commands (jobs_folder.cpp), on the selected run or schedule.
    void ShowRunLog();
    void RestoreRun();
    void RunScheduleNow();
    void RemoveSchedule();
    // Asks for a backup script and its calendar, and schedules it as schedule add does.
    void ScheduleBackupScript();

    // Receives a scenario line for each command the person starts (the
    // pages' own actions are the desktop's to record).
    using Recording = std::function<void(const std::string& line)>;
    void SetRecording(Recording recording) { m_recording = std::move(recording); }

    // The objects selected now, in tree order.
    std::vector<Node> Selection() const;
    // Selects the item of kind and key (filling the tree down to it), or
    // adds it to the selection; false when there is none.
    bool Select(NodeKind kind, const std::string& key, bool add = false);
    wxTreeCtrl* Tree() const { return m_tree; }
    wxListBox* Journal() const { return m_journal; }
    wxListCtrl* Details() const { return m_details; }
    // The details list as text: its heading, then a line a row, cells split by " | ".
    std::string DetailsText() const;
    // A size as a person reads it: 10M, not 10240K.
    static std::string ReadableSize(long long kb);
    CoMazSes* Session() const { return m_session.get(); }
    const std::string& InstanceFolder() const { return m_folder; }

    // The instance folder the console opens when it is not told one.
    static std::string DefaultInstanceFolder();

private:
    class NodeData;
    // Opens the selected object's sheet; with the keyboard in the field
    // startIn of the member page when it is not 0.
    void OpenProperties(int startIn);
    // Shows the details and commands of the tree's choice when a change of it waits.
    void ShowChoice();
    void BuildMenus();
    void BuildToolBar();
    void Fill();
    void FillTablespaces(const wxTreeItemId& folder);
    void FillDatafiles(const wxTreeItemId& tablespace);
    const Node* NodeOf(const wxTreeItemId& item) const;
    wxTreeItemId Find(NodeKind kind, const std::string& key);
    void ShowDetails();
    void ShowList(const std::vector<std::string>& columns, const std::vector<std::vector<std::string>>& rows);
    void UpdateJournal();
    void AppendToJournal(const std::string& line);
    // The wizard finished: the journal and the status bar name its script.
    void ScriptWritten(const std::string& path);
    void UpdateCommands();
    // The selected tablespaces when End backup applies to all of them, else none.
    std::vector<std::string> TablespacesToEndBackup() const;
    void Tell(const std::string& text);
    // Opens the session on the same instance again, keeping the window as it is.
    bool ReopenSession();
    // Shows a failed result unless the person declined; true when it succeeded.
    bool Check(const KelResult& result);
    // Runs a command's body with errors reported, then shows the instance as it is.
    template <class Body> void Run(Body&& body);
    void RunCommand(const std::function<void()>& body);
    // Follows an object whose sheet is open, so the tree shows each commit.
    KelFollowing FollowCommits(KelObject& object);
    // A command's start, in the desktop's transcript and the recording.
    void Started(const std::string& start);
    // The backup wizard's object of the open instance, kept for the
    // program's run and made with the choices the state folder keeps for
    // the instance (none while recording: a recording plays back on an
    // instance that remembers nothing).
    SorvTablespace& BackupTablespace();
    void OpenFolderDialog();
    // The Jobs folder: its items under root, a record's details, its own context menu.
    void FillJobs(const wxTreeItemId& root);
    // icon -1: the picture of the node's kind.
    wxTreeItemId AppendNode(const wxTreeItemId& parent, const std::string& label, Node node, int icon = -1);
    std::string JobsDetails(const Node& node) const;
    bool JobsMenu(const std::vector<Node>& nodes);
    void BindJobs();
    // "Schedule backup script..." after "Run backup script..." in menu.
    void ShowAbout();

    WxDesktop& m_desktop;
    std::unique_ptr<CoMazSes> m_session;
    std::string m_folder;
    std::vector<LumInstance::Tablespace> m_tablespaces; // as last read, for lazy filling
    wxTreeCtrl* m_tree = nullptr;
    int m_jobsIconBase = -1; // where the Jobs folder's status icons begin in the tree's image list
    wxListCtrl* m_details = nullptr;
    wxListBox* m_journal = nullptr;
    wxSplitterWindow* m_split = nullptr; // the tree and details above, the journal below
    std::unique_ptr<wxFileHistory> m_recent;
    size_t m_journalShown = 0;
    bool m_filling = false;
    bool m_detailsPending = false; // a change of the choice waits to be shown
    Recording m_recording;
    std::map<std::string, std::unique_ptr<SorvTablespace>> m_backupTablespaces; // by instance folder
    struct JobsRecords;
    std::unique_ptr<JobsRecords> m_jobs; // as the Jobs folder read them last
};
