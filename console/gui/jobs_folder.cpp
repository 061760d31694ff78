// The navigator's Jobs folder (see jobs_folder.h): filled from the run
// history and every engine that may hold schedules, each read failing on
// its own, so that a broken crontab still shows the runs.

#include "console/gui/jobs_folder.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "console/gui/restore_window.h"
#include "console/gui/schedule_dialog.h"
#include "jobs/child_process.h"
#include "jobs/schedule_engine.h"
#include "toolkit/failure_text.h"
#include "wxdesk/wx_convert.h"

namespace {

// Local names for the ids that jobs_folder.h gives the menu commands. JobsMenu puts them on the
// menu items and BindJobs binds the handlers to the same ids, so an id changed in one place alone
// leaves an item that does nothing.
constexpr int kShowLog = kJobsShowLog;
constexpr int kRestoreRun = kJobsRestoreRun;
constexpr int kRunNow = kJobsRunNow;
constexpr int kRemoveSchedule = kJobsRemoveSchedule;
constexpr int kRefreshJobs = kJobsRefresh;
constexpr int kScheduleScript = kJobsScheduleScript;

// The tree's icons of a run's status.
enum : int { kIconComplete, kIconFailed, kIconKilled, kIconRunning, kIconRestore, kIconCount };

// Caps what FillJobs reads from the history. The counts in JobsDetails and the lookups of RunOf
// work on these entries, so they never go beyond the newest 200.
constexpr std::size_t kRunsShown = 200;

// The result counts from zero within the status icons; the caller adds m_jobsIconBase to get the
// place in the tree's image list. A restore has its own icon when it completed; a running, killed
// or failed one looks like a backup in that state.
int IconOf(const RunEntry& entry)
{
    switch (entry.status) {
    case RunStatus::Complete:
        return entry.record.kind == RunKind::Restore ? kIconRestore : kIconComplete;
    case RunStatus::Running:
        return kIconRunning;
    case RunStatus::Killed:
        return kIconKilled;
    // These two leave the switch for the failed icon below, as would a status that has no case
    // here.
    case RunStatus::Refused:
    case RunStatus::Failed:
        break;
    }
    return kIconFailed;
}

// Turns "YYYY-MM-DDThh:mm:ssZ" into "YYYY-MM-DD hh:mm:ss": the cut at 19 characters drops the
// fraction and zone, and position 10 is the T. The time is not converted to local time. A shorter
// or empty text comes back unchanged, since position 10 may not exist in it.
std::string Shown(const std::string& utc)
{
    std::string text = utc.substr(0, 19);
    if (text.size() == 19)
        text[10] = ' ';
    return text;
}

// Compares folders by where they lead rather than by spelling: symbolic links in the part that
// exists are resolved and ".." is folded, so "/a/b/../c" equals "/a/c" where b is a plain folder.
// The error_code overloads report a file system error without throwing. An empty first folder, as
// in a run that recorded none, matches nothing.
bool SameFolder(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path left = fs::weakly_canonical(a, error);
    const fs::path right = fs::weakly_canonical(b, error);
    return !a.empty() && left == right;
}

} // namespace

// The pointer leads into the records held by m_jobs and dies when FillJobs replaces them, so
// callers copy what they need beyond that. If two engines hold the same name, the one listed first
// is found.
const NavigatorFrame::JobsRecords::Held* NavigatorFrame::JobsRecords::ScheduleNamed(const std::string& name) const
{
    for (const Held& held : schedules) {
        if (held.schedule.name == name)
            return &held;
    }
    return nullptr;
}

// The node's key is the run's id as text, so the ids are compared as text and a key that is no
// number simply finds nothing. The pointer lives as long as that of ScheduleNamed.
const RunEntry* NavigatorFrame::JobsRecords::RunOf(const std::string& id) const
{
    for (const RunEntry& entry : runs) {
        if (std::to_string(entry.record.id) == id)
            return &entry;
    }
    return nullptr;
}

// Shows at most two units and cuts the rest off instead of rounding: 1999 ms gives "1 s", 125000
// ms gives "2 min 5 s", and 3725000 ms gives "1 h 2 min", its last 5 seconds dropped.
std::string DurationText(long long ms)
{
    if (ms < 1000)
        return std::to_string(ms) + " ms";
    const long long s = ms / 1000;
    if (s < 60)
        return std::to_string(s) + " s";
    if (s < 3600)
        return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    // The remainder is taken first, then the division: for 3725 s, 3725 % 3600 is 125, and 125 /
    // 60 is 2 minutes.
    return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
}

// Counts in steps of 1024 with one decimal: 1536 gives "1.5 KB", and 5242880 becomes 5120 KB, then
// "5.0 MB". Rounding comes after the unit is chosen, so 1048575 bytes reads "1024.0 KB".
std::string BytesText(std::uint64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + " bytes";
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double size = static_cast<double>(bytes) / 1024;
    int unit = 0;
    // The limit on unit keeps the index inside the four names; anything larger stays in TB, such
    // as "2048.0 TB".
    while (size >= 1024 && unit < 3) {
        size /= 1024;
        ++unit;
    }
    // The largest 64-bit count prints as "16777216.0 TB", 13 characters, so the buffer has room to
    // spare.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", size, units[unit]);
    return text;
}

// Duration, size and instance are left out when the record has none. The tests on duration and
// size ask whether a value is there, not whether it is zero, so a recorded size of 0 still shows
// as "0 bytes".
std::string RunLabel(const RunEntry& entry)
{
    const RunRecord& record = entry.record;
    std::string label = Shown(record.started) + "  " + KindName(record.kind) + "  " + StatusName(entry.status);
    if (entry.durationMs)
        label += "  " + DurationText(*entry.durationMs);
    if (record.bytes)
        label += "  " + BytesText(*record.bytes);
    if (!record.instance.empty())
        label += "  " + record.instance;
    return label;
}

// Reads everything into fresh records, makes them current, then builds the nodes from them.
// Schedules are read before the history because the history pass fills in each schedule's last
// run. A failed read becomes a text that JobsDetails shows, so the nodes are built either way.
void NavigatorFrame::FillJobs(const wxTreeItemId& root)
{
    // The status icons follow the tree's own pictures in its one image list.
    if (m_jobsIconBase < 0) {
        const wxSize size(16, 16);
        wxImageList* icons = m_tree->GetImageList();
        // A tree without pictures has no list yet; AssignImageList hands the new one to the tree,
        // which then deletes it.
        if (!icons) {
            icons = new wxImageList(size.x, size.y, true, kIconCount);
            m_tree->AssignImageList(icons);
        }
        // Taken before the icons are added, so it is the index of the first of them: with 6
        // pictures already there, the failed icon is 6 + 1 = 7. Once it is set, later fills skip
        // this block and do not add the icons again.
        m_jobsIconBase = icons->GetImageCount();
        // The order must be that of the icon enum: complete, failed, killed, running, restore.
        for (const char* art : {wxART_TICK_MARK, wxART_ERROR, wxART_WARNING, wxART_EXECUTABLE_FILE, wxART_UNDO})
            icons->Add(wxArtProvider::GetBitmap(art, wxART_OTHER, size));
    }
    auto records = std::make_unique<JobsRecords>();
    // Schedules gathered before a failure stay in the records and are shown beside the problem.
    try {
        for (std::unique_ptr<ScheduleEngine>& engine : EnginesHere()) {
            const std::vector<Schedule> schedules = engine->List();
            // Maps a schedule's name to the text of its next run. A ScheduleError while asking
            // leaves it empty, so the schedules show "-"; any other exception goes to the outer
            // handler.
            std::map<std::string, std::string> next;
            if (!schedules.empty()) {
                try {
                    next = engine->NextRuns(schedules);
                } catch (const ScheduleError&) {
                    // The next runs stay untold; the schedules are still shown.
                }
            }
            for (const Schedule& schedule : schedules) {
                const auto found = next.find(schedule.name);
                // The final "-" stands for the last run until the history pass finds one.
                records->schedules.push_back(
                    {engine->Name(), schedule, found == next.end() ? std::string("-") : found->second, "-"});
            }
        }
    } catch (...) {
        records->schedulesProblem = "The schedules cannot be read: " + CurrentFailureText();
    }
    try {
        // When no history is returned, the runs stay empty and no problem is noted.
        if (std::unique_ptr<RunHistory> history = RunHistory::OpenForReading(DefaultHistoryPath())) {
            records->runs = history->Latest(kRunsShown);
            for (JobsRecords::Held& held : records->schedules) {
                // A run is matched to its schedule by the script and instance on the schedule's
                // command line. Without a script there is nothing to match, and the last run stays
                // "-".
                const std::string script = CommandOption(held.schedule, "--script");
                const std::string instance = CommandOption(held.schedule, "--instance");
                if (script.empty())
                    continue;
                // Asks the history itself rather than the runs just read, so a last run older than
                // the newest 200 is still found. The trigger narrows it to runs started by a
                // timer.
                if (const std::optional<RunEntry> last = history->LatestOf(script, instance, RunTrigger::Timer))
                    held.last = Shown(last->record.started) + " " + StatusName(last->status) + " (run " +
                                std::to_string(last->record.id) + ")";
            }
        }
    } catch (...) {
        records->runsProblem = "The history of runs cannot be read: " + CurrentFailureText();
    }
    // From here the old records are gone, and with them every pointer that ScheduleNamed or RunOf
    // gave out.
    m_jobs = std::move(records);

    // Each node carries a kind and a key. Schedules are keyed by name and runs by id, which is
    // what ScheduleNamed and RunOf look up when a node is later selected; the folders need no key.
    const wxTreeItemId jobs = AppendNode(root, "Jobs", {NodeKind::Jobs, ""});
    const wxTreeItemId schedules = AppendNode(jobs, "Schedules", {NodeKind::Schedules, ""});
    for (const JobsRecords::Held& held : m_jobs->schedules)
        AppendNode(schedules,
                   held.schedule.name + "  " + held.schedule.calendar + "  next: " + held.next + "  last: " + held.last,
                   {NodeKind::Schedule, held.schedule.name});
    const wxTreeItemId runs = AppendNode(jobs, "Runs", {NodeKind::Runs, ""});
    for (const RunEntry& entry : m_jobs->runs)
        AppendNode(runs, RunLabel(entry), {NodeKind::Run, std::to_string(entry.record.id)},
                   m_jobsIconBase + IconOf(entry));
}

// Writes the details from the records of the last fill, without asking the engines or the history
// again. A kind of another folder, or a key the records do not hold, gives an empty text.
std::string NavigatorFrame::JobsDetails(const Node& node) const
{
    // There are no records before the first FillJobs.
    if (!m_jobs)
        return "";
    std::ostringstream text;
    switch (node.kind) {
    case NodeKind::Jobs:
        text << "Jobs\n"
             << m_jobs->schedules.size() << " schedules, " << m_jobs->runs.size()
             << " runs and restores recorded (the newest " << kRunsShown << " are shown)\n";
        break;
    case NodeKind::Schedules:
        text << m_jobs->schedules.size() << " schedules\n";
        if (!m_jobs->schedulesProblem.empty())
            text << m_jobs->schedulesProblem << "\n";
        break;
    case NodeKind::Runs:
        text << m_jobs->runs.size() << " runs and restores, newest first\nHistory: " << DefaultHistoryPath() << "\n";
        if (!m_jobs->runsProblem.empty())
            text << m_jobs->runsProblem << "\n";
        break;
    case NodeKind::Schedule:
        if (const JobsRecords::Held* held = m_jobs->ScheduleNamed(node.key)) {
            const Schedule& schedule = held->schedule;
            text << "Schedule " << schedule.name << "\nEngine: " << held->engine << "\nCalendar: " << schedule.calendar
                 << "\nNext run: " << held->next << "\nLast run: " << held->last
                 << "\nScript: " << CommandOption(schedule, "--script")
                 << "\nInstance: " << CommandOption(schedule, "--instance") << "\nCommand:";
            for (const std::string& word : schedule.command)
                text << " " << word;
            text << "\n";
        }
        break;
    case NodeKind::Run:
        if (const RunEntry* entry = m_jobs->RunOf(node.key)) {
            const RunRecord& r = entry->record;
            text << (r.kind == RunKind::Restore ? "Restore " : "Backup run ") << r.id
                 << "\nStatus: " << StatusName(entry->status) << "\nStarted: " << r.started
                 << "\nEnded: " << (r.ended.empty() ? "-" : r.ended)
                 << "\nDuration: " << (entry->durationMs ? DurationText(*entry->durationMs) : "-")
                 << "\nTrigger: " << TriggerName(r.trigger) << "\nInstance: " << r.instance << " in "
                 << r.instanceFolder;
            if (!r.script.empty())
                text << "\nScript: " << r.script;
            text << "\nMode: " << r.mode << "\nProcedure: " << r.procedure << "\nDestination: " << r.destination;
            // Files and bytes are told when recorded, even if zero.
            if (r.files)
                text << "\nFiles: " << *r.files;
            if (r.bytes)
                text << "\nBytes: " << *r.bytes << " (" << BytesText(*r.bytes) << ")";
            text << "\n" << (r.kind == RunKind::Restore ? "Restored from: " : "Run folder: ") << r.runFolder;
            if (r.testRestore != TestRestore::NotAsked)
                text << "\nTest restore: " << TestRestoreName(r.testRestore)
                     << (r.testRestoreReason.empty() ? "" : " (" + r.testRestoreReason + ")");
            text << "\nResult: " << r.result << "\nLog: " << r.log << "\n";
        }
        break;
    default:
        break;
    }
    return text.str();
}

// Returns false, showing nothing, unless exactly one node is selected and it belongs to this
// folder; true means the menu was shown.
bool NavigatorFrame::JobsMenu(const std::vector<Node>& nodes)
{
    if (nodes.size() != 1)
        return false;
    const NodeKind kind = nodes.front().kind;
    if (kind != NodeKind::Jobs && kind != NodeKind::Schedules && kind != NodeKind::Schedule && kind != NodeKind::Runs &&
        kind != NodeKind::Run)
        return false;
    wxMenu menu;
    if (kind == NodeKind::Run) {
        const RunEntry* entry = m_jobs ? m_jobs->RunOf(nodes.front().key) : nullptr;
        menu.Append(kShowLog, "Show &log");
        menu.Append(kRestoreRun, "Res&tore...");
        menu.Enable(kShowLog, entry && !entry->record.log.empty());
        // Restore needs a completed backup with a run folder, an open session, and a run made from
        // the instance open here, since RestoreRun restores into that instance.
        menu.Enable(kRestoreRun, entry && entry->record.kind == RunKind::Backup &&
                                     entry->status == RunStatus::Complete && !entry->record.runFolder.empty() &&
                                     m_session && SameFolder(entry->record.instanceFolder, m_folder));
        menu.AppendSeparator();
    } else if (kind == NodeKind::Schedule) {
        menu.Append(kRunNow, "Run &now");
        menu.Append(kRemoveSchedule, "Re&move...");
        menu.AppendSeparator();
    }
    menu.Append(kRefreshJobs, "&Refresh");
    // Returns once the menu is closed. The chosen command may be Refresh, which replaces m_jobs,
    // so entry must not be used after this.
    PopupMenu(&menu);
    return true;
}

void NavigatorFrame::ScheduleBackupScript()
{
    // schedule add reads the instance itself: the navigator's session lets go of it meanwhile.
    m_session.reset();
    std::string said;
    try {
        ScheduleDialog dialog(this, m_desktop, m_folder, "");
        // The text is copied out because the dialog is gone by the time it is told, after the
        // session is open again.
        if (dialog.ShowModal() == wxID_OK)
            said = dialog.Said();
    } catch (...) {
        // Reopened before the exception goes on, so that a failed dialog does not leave the
        // navigator without its session.
        ReopenSession();
        throw;
    }
    ReopenSession();
    if (!said.empty())
        Tell(said);
}

// Every handler goes through RunCommand and takes no node from the event: it reads the selection
// itself when it runs.
void NavigatorFrame::BindJobs()
{
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { RunCommand([this] { ShowRunLog(); }); }, kShowLog);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { RunCommand([this] { RestoreRun(); }); }, kRestoreRun);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { RunCommand([this] { RunScheduleNow(); }); }, kRunNow);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { RunCommand([this] { RemoveSchedule(); }); }, kRemoveSchedule);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { RunCommand([this] { Reload(); }); }, kRefreshJobs);
}

void NavigatorFrame::ShowRunLog()
{
    const std::vector<Node> nodes = Selection();
    // The lookup happens when all the conditions before the question mark hold; otherwise entry is
    // null and nothing is shown.
    const RunEntry* entry =
        nodes.size() == 1 && nodes.front().kind == NodeKind::Run && m_jobs ? m_jobs->RunOf(nodes.front().key) : nullptr;
    if (!entry)
        return;
    if (entry->record.log.empty()) {
        Tell("Run " + std::to_string(entry->record.id) + " has no log recorded: it ended before it could write one.");
        return;
    }
    ShowLog(entry->record.log);
}

void NavigatorFrame::RestoreRun()
{
    const std::vector<Node> nodes = Selection();
    if (nodes.size() != 1 || nodes.front().kind != NodeKind::Run || !m_jobs || !m_session)
        return;
    const RunEntry* found = m_jobs->RunOf(nodes.front().key);
    if (!found)
        return;
    // A copy, because the found pointer would dangle if the tree were filled again while the
    // window is open.
    const RunRecord record = found->record;
    if (record.kind != RunKind::Backup || record.runFolder.empty() || !SameFolder(record.instanceFolder, m_folder)) {
        Tell("Run " + std::to_string(record.id) + " is not a backup of the instance open here (" + m_folder +
             "); open its instance (" + record.instanceFolder + ") to restore from it.");
        return;
    }
    // The restore opens the instance itself: the navigator's session lets go of it meanwhile.
    m_session.reset();
    std::string command;
    try {
        RestoreWindow window(this, m_desktop, m_folder, {});
        // Any procedure other than tape is restored from a folder.
        if (record.procedure == "tape")
            window.TapeChoice()->SetValue(true);
        else
            window.FolderChoice()->SetValue(true);
        window.Source()->SetValue(ToWx(CString(record.runFolder)));
        window.ShowModal();
        // Read while the window still exists. It stays empty when no command was confirmed, and
        // then nothing is recorded below.
        command = window.ConfirmedCommand();
    } catch (...) {
        ReopenSession();
        throw;
    }
    ReopenSession();
    // m_recording is empty unless the session is being recorded, so it is tested before the call.
    if (m_recording && !command.empty())
        m_recording("command " + command);
}

void NavigatorFrame::RunScheduleNow()
{
    const std::vector<Node> nodes = Selection();
    if (nodes.size() != 1 || nodes.front().kind != NodeKind::Schedule || !m_jobs)
        return;
    const JobsRecords::Held* held = m_jobs->ScheduleNamed(nodes.front().key);
    if (!held)
        return;
    // The engines are looked up afresh, and the one that listed the schedule is found again by its
    // name.
    for (std::unique_ptr<ScheduleEngine>& engine : EnginesHere()) {
        if (engine->Name() != held->engine)
            continue;
        // LaunchOf needs the schedule's command line, so this is checked before anything is
        // started.
        if (held->schedule.command.empty()) {
            Tell("The schedule " + held->schedule.name +
                 " was changed by hand, and its command line cannot be read; remove it and add it again.");
            return;
        }
        const ScheduleLaunch launch = engine->LaunchOf(held->schedule);
        const pid_t child = StartChild(launch.argv, WithVariables(ChildEnvironment(), launch.environment), {},
                                       launch.argv.front() + " could not be started");
        // The run records itself in the history; the console only reaps it.
        std::thread([child] {
            // The thread holds its own copy of the process id and touches nothing of the window,
            // so it may outlive it. Waiting keeps the ended child from staying a zombie; an
            // interrupted wait is tried again, and the exit status is dropped.
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        Tell("The schedule " + held->schedule.name +
             " runs now, as its timer would. Its run shows under Runs (View, Refresh) once it has begun.");
        return;
    }
    Tell("The engine " + held->engine + " that held the schedule " + held->schedule.name + " is not found any more.");
}

void NavigatorFrame::RemoveSchedule()
{
    const std::vector<Node> nodes = Selection();
    if (nodes.size() != 1 || nodes.front().kind != NodeKind::Schedule || !m_jobs)
        return;
    const JobsRecords::Held* held = m_jobs->ScheduleNamed(nodes.front().key);
    if (!held)
        return;
    // Copies, because the question below lets events run, and a refill of the tree would free what
    // held points to.
    const Schedule schedule = held->schedule;
    const std::string engineName = held->engine;
    // The second button, No, is the default, so pressing Enter at once removes nothing.
    if (m_desktop.MessageBox(CString("Remove the schedule " + schedule.name + " (" + schedule.calendar +
                                     ")? Its timer stops; the runs it made and their folders stay."),
                             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    for (std::unique_ptr<ScheduleEngine>& engine : EnginesHere()) {
        if (engine->Name() != engineName)
            continue;
        std::ostringstream told;
        // What the engine says goes into told and is not shown. If the removal throws, the note
        // below is not written, so the transcript does not claim a removal that failed.
        engine->Remove(schedule, told);
        m_desktop.Recorder().Note(CString("removed schedule " + schedule.name));
        return;
    }
    Tell("The engine " + engineName + " that held the schedule " + schedule.name + " is not found any more.");
}
