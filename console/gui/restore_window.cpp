/*
 * Restores a backup in two steps behind one modal dialog: a dry run that checks the named backup,
 * then the restore, which starts only while the window still names the backup that passed. Both
 * steps hand a RestoreOptions to a RestoreWorker, whose reports come back through CallAfter to
 * Progress and end in Finished, which drops the worker and frees the controls. A set m_worker
 * means busy, and m_checkedFor, the command text of the last passing dry run, is what unlocks
 * Restore. RestoreFromBackup opens the dialog for the navigator, closing the navigator's session
 * before and reopening it after, even when the dialog throws.
 */
#include "console/gui/restore_window.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "jobs/restore_worker.h"
#include "toolkit/failure_text.h"
#include "toolkit/filedialog.h"
#include "tov/tovutility.h"
#include "wxdesk/wx_convert.h"
#include "wxdesk/wx_desktop.h"

namespace {

// Set at the end of the constructor and cleared by the destructor, so it never points at a
// half-built window.
RestoreWindow* g_shown = nullptr;

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }

// A word as the console's command line takes it back.
std::string Quoted(const std::string& text)
{
    // A plain word goes out bare. An empty one falls through and becomes a pair of quotes, so that
    // it still counts as a word.
    if (!text.empty() && text.find_first_of(" \t\"\\'") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char ch : text) {
        // Inside the double quotes only these two need a backslash: an apostrophe forces the
        // quotes but stands in them as it is.
        if (ch == '"' || ch == '\\')
            quoted += '\\';
        quoted += ch;
    }
    return quoted + "\"";
}

// The question names long paths: the message box breaks lines only where the text does.
std::string Wrapped(const std::string& text, size_t width = 90)
{
    // Fills lines greedily, word by word. A word longer than the width gets a line of its own and
    // is never cut, so a path stays in one piece up to its first space.
    std::string wrapped;
    size_t column = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const size_t length = end - start;
        // The 1 is the space before the word: with 80 columns used and a width of 90, a word of 9
        // still fits (80 + 1 + 9 = 90) and one of 10 starts a new line.
        if (column && column + 1 + length > width) {
            wrapped += '\n';
            column = 0;
        } else if (column) {
            wrapped += ' ';
            ++column;
        }
        wrapped.append(text, start, length);
        column += length;
        start = end + 1;
    }
    return wrapped;
}

} // namespace

std::optional<std::vector<std::string>> TablespacesToRestore(const std::vector<NavigatorFrame::Node>& selection)
{
    using Kind = NavigatorFrame::NodeKind;
    // The empty list is an answer, not a refusal: it stands for every tablespace of the backup.
    if (selection.size() == 1 && selection.front().kind == Kind::Instance)
        return std::vector<std::string>{};
    // Without this test an empty selection would pass the loop below and return the empty list,
    // which means restoring everything.
    if (selection.empty())
        return std::nullopt;
    std::vector<std::string> names;
    for (const NavigatorFrame::Node& node : selection) {
        // One node of another kind refuses the whole selection, also the instance picked together
        // with some of its tablespaces.
        if (node.kind != Kind::Tablespace)
            return std::nullopt;
        names.push_back(node.key);
    }
    return names;
}

// What the job has told so far; the worker posts each call to the window's
// thread, so this only ever runs there.
class RestoreWindow::Progress : public BackupProgress {
public:
    explicit Progress(RestoreWindow& window) : m_window(window) {}

    void OnPlan(size_t files, std::uint64_t bytes) override
    {
        m_files = files;
        m_total = bytes;
        // The same Progress serves the dry run and the restore after it, so the count has to start
        // over with each plan.
        m_done = 0;
        Show();
    }
    void OnFileStart(size_t index, const std::string& tablespace, const std::string& path) override
    {
        // The index counts from 0. The larger of the two keeps the line sensible when the plan
        // named fewer files or none: index 0 with m_files 0 reads "File 1 of 1".
        m_line = "File " + std::to_string(index + 1) + " of " + std::to_string(std::max(m_files, index + 1)) + ": " +
                 tablespace + " " + path;
        Show();
    }
    void OnBytes(std::uint64_t bytes) override
    {
        m_done += bytes;
        Show();
    }
    void OnStateChange(const std::string& text) override
    {
        m_line = text;
        Show();
    }
    void OnLogLine(const std::string& line) override { m_window.Say(line); }
    void OnFinish(const BackupResult& result) override { m_window.Finished(result); }

private:
    void Show()
    {
        // The gauge runs in thousandths: 3 of 4 million bytes give 750. The cap holds it at 1000
        // if more bytes come than were planned, and a total of 0, which can't be divided by, only
        // pulses.
        if (m_total)
            m_window.m_gauge->SetValue(static_cast<int>(std::min<std::uint64_t>(1000, m_done * 1000 / m_total)));
        else
            m_window.m_gauge->Pulse();
        // Until the job has told something, the status text set by Check or Restore stays.
        if (!m_line.empty())
            m_window.m_status->SetLabel(Wx(m_line));
    }

    RestoreWindow& m_window;
    size_t m_files = 0;
    std::uint64_t m_total = 0;
    std::uint64_t m_done = 0;
    std::string m_line;
};

// Progress only stores the reference to the window, so it can be made before the controls it
// writes to; its calls begin with the first worker.
RestoreWindow::RestoreWindow(wxWindow* parent, WxDesktop& desktop, std::string instanceFolder,
                             std::vector<std::string> tablespaces)
    : wxDialog(parent, wxID_ANY, "Restore from backup", wxDefaultPosition, wxSize(760, 560),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_desktop(desktop), m_instanceFolder(std::move(instanceFolder)), m_tablespaces(std::move(tablespaces)),
      m_progress(std::make_unique<Progress>(*this))
{
    std::string what;
    // Here too the empty list means the whole backup, so the text must not read as if nothing were
    // chosen.
    if (m_tablespaces.empty()) {
        what = "Restores every tablespace of the backup into the instance in " + m_instanceFolder + ".";
    } else {
        what = std::string(m_tablespaces.size() == 1 ? "Restores the tablespace " : "Restores the tablespaces ");
        for (size_t i = 0; i < m_tablespaces.size(); ++i)
            what += (i ? ", " : "") + m_tablespaces[i];
        what += " of the instance in " + m_instanceFolder + "; the others are left as they are.";
    }
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, Wx(what)), 0, wxALL, 8);

    auto* kinds = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP opens the group and the tape button made next joins it, so picking one clears the
    // other. Keep the two in this order.
    m_folderChoice = new wxRadioButton(this, wxID_ANY, "&Run folder", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_tapeChoice = new wxRadioButton(this, wxID_ANY, "&Tape");
    kinds->Add(new wxStaticText(this, wxID_ANY, "Restore from:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    kinds->Add(m_folderChoice, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    kinds->Add(m_tapeChoice, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(kinds, 0, wxLEFT | wxRIGHT, 8);

    auto* source = new wxBoxSizer(wxHORIZONTAL);
    m_source = new wxTextCtrl(this, wxID_ANY);
    m_choose = new wxButton(this, wxID_ANY, "C&hoose...");
    m_check = new wxButton(this, wxID_ANY, "Chec&k");
    source->Add(m_source, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    source->Add(m_choose, 0, wxRIGHT, 4);
    source->Add(m_check, 0);
    column->Add(source, 0, wxEXPAND | wxALL, 8);

    column->Add(new wxStaticText(this, wxID_ANY, "The plan and the backup's verification, then the restore's log:"), 0,
                wxLEFT | wxRIGHT, 8);
    m_report = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY);
    m_report->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
    column->Add(m_report, 1, wxEXPAND | wxALL, 8);
    // The range has to match the thousandths that Progress::Show and Finished set.
    m_gauge = new wxGauge(this, wxID_ANY, 1000);
    column->Add(m_gauge, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    m_status = new wxStaticText(this, wxID_ANY, "Name the backup, then Check: nothing is changed until you confirm.",
                                wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_MIDDLE);
    column->Add(m_status, 0, wxEXPAND | wxALL, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_restore = new wxButton(this, wxID_ANY, "R&estore...");
    m_cancel = new wxButton(this, wxID_ANY, "&Cancel");
    m_close = new wxButton(this, wxID_CLOSE, "C&lose");
    buttons->AddStretchSpacer();
    buttons->Add(m_restore, 0, wxRIGHT, 4);
    buttons->Add(m_cancel, 0, wxRIGHT, 4);
    buttons->Add(m_close, 0);
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(column);
    // Escape stands for Close. The Cancel button has no standard id, so only a press on it asks a
    // job to stop while the window stays open.
    SetEscapeId(wxID_CLOSE);

    // The text and the two radio buttons make up CommandFor's result, so a change to one of them
    // can lock Restore at once. Putting the checked name back unlocks it again.
    m_source->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateButtons(); });
    m_folderChoice->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateButtons(); });
    m_tapeChoice->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateButtons(); });
    m_choose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_desktop.Guarded([this] { Choose(); }); });
    m_check->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_desktop.Guarded([this] { Check(); }); });
    m_restore->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_desktop.Guarded([this] { Restore(); }); });
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // This only asks the job to stop: m_worker stays set, and the window busy, until the job's
        // end arrives in Finished.
        if (m_worker) {
            m_worker->Cancel();
            m_status->SetLabel("Cancelling: every file is put back as it was...");
        }
    });
    m_close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // A job going on is stopped first; the window closes once it has ended.
        if (m_worker && event.CanVeto()) {
            m_worker->Cancel();
            m_closeWhenDone = true;
            event.Veto();
            return;
        }
        // Also reached with a job still running when the close can't be vetoed; the destructor
        // then ends the worker.
        EndModal(wxID_CLOSE);
    });
    // Needs the buttons to exist. With no source named yet, Check and Restore start disabled.
    UpdateButtons();
    g_shown = this;
}

RestoreWindow::~RestoreWindow()
{
    // The worker ends (and stops posting) before the window it posts to.
    m_worker.reset();
    // A window that registered itself later must not be forgotten when this one goes.
    if (g_shown == this)
        g_shown = nullptr;
}

RestoreWindow* RestoreWindow::Shown() { return g_shown; }

void RestoreWindow::Say(const std::string& line) { m_report->AppendText(Wx(line + "\n")); }

void RestoreWindow::NameBackup(RestoreOptions& options) const
{
    // Check and Restore both fill their options here, so the dry run and the restore name the same
    // source. Only one of tape and runFolder is set; the other keeps its default.
    const std::string source = FromWx(m_source->GetValue()).str();
    options.instanceFolder = m_instanceFolder;
    options.tablespaces = m_tablespaces;
    (m_tapeChoice->GetValue() ? options.tape : options.runFolder) = source;
}

std::string RestoreWindow::CommandFor() const
{
    // For the folder "/backup/run 1" and the tablespace USERS this gives: restore-backup
    // "/backup/run 1" --tablespace USERS. The text is both the key of a passed check and the
    // command handed to a recording. The instance folder is not in it; that is fixed for the
    // window's life, so the comparison loses nothing.
    const std::string source = FromWx(m_source->GetValue()).str();
    std::string command = "restore-backup " + std::string(m_tapeChoice->GetValue() ? "--tape " : "") + Quoted(source);
    for (const std::string& name : m_tablespaces)
        command += " --tablespace " + Quoted(name);
    return command;
}

// Comparing whole commands makes a switch between folder and tape count as another backup, even
// with the same source text.
bool RestoreWindow::CheckedAsNamed() const { return !m_checkedFor.empty() && m_checkedFor == CommandFor(); }

void RestoreWindow::UpdateButtons()
{
    // The source stays locked during a job, which lets Finished take CommandFor as the name of
    // what was just checked.
    const bool busy = m_worker != nullptr;
    const bool named = !m_source->GetValue().empty();
    m_folderChoice->Enable(!busy);
    m_tapeChoice->Enable(!busy);
    m_source->Enable(!busy);
    m_choose->Enable(!busy);
    m_check->Enable(!busy && named);
    m_restore->Enable(!busy && named && CheckedAsNamed());
    m_cancel->Enable(busy);
    m_close->Enable(!busy);
}

void RestoreWindow::Choose()
{
    const std::string home = TovUtility::GetZunderHome().str();
    const std::string current = FromWx(m_source->GetValue()).str();
    if (m_folderChoice->GetValue()) {
        wxDirDialog dialog(this, "Choose the run folder to restore from", Wx(current.empty() ? home : current),
                           wxDD_DIR_MUST_EXIST);
        // SetValue sends wxEVT_TEXT, so the buttons follow without a call here.
        if (dialog.ShowModal() == wxID_OK)
            m_source->SetValue(dialog.GetPath());
        return;
    }
    CFileDialog choose(TRUE, "tar", current.empty() ? "*.tar" : current.c_str(), OFN_HIDEREADONLY,
                       "Tape streams (*.tar)|*.tar|All files (*.*)|*.*||");
    // The structure takes a bare pointer, so home has to outlive RunFileDialog.
    choose.m_ofn.lpstrInitialDir = home.c_str();
    if (m_desktop.RunFileDialog(choose) == IDOK)
        m_source->SetValue(ToWx(choose.GetPathName()));
}

void RestoreWindow::Check()
{
    if (m_worker || m_source->GetValue().empty())
        return;
    RestoreOptions options;
    NameBackup(options);
    options.dryRun = true;
    m_report->Clear();
    // The old verdict goes before the new check starts, so a dry run that fails or is cancelled
    // leaves Restore locked.
    m_checked.reset();
    m_checkedFor.clear();
    // Finished reads this to tell which of the two jobs has ended.
    m_dryRun = true;
    m_status->SetLabel("Checking the backup against its manifest and the plan against the instance...");
    m_worker = std::make_unique<RestoreWorker>(std::move(options), *m_progress,
                                               [this](std::function<void()> call) { CallAfter(std::move(call)); });
    UpdateButtons();
}

void RestoreWindow::Restore()
{
    // Asks again what the button's state already says, so that a call from elsewhere can't start a
    // second job or an unchecked restore.
    if (m_worker || !CheckedAsNamed())
        return;
    RestoreOptions options;
    NameBackup(options);
    options.trigger = RunTrigger::Window;
    // Unlike Check, this keeps the report: the plan stays above the restore's log.
    m_report->AppendText("\n");
    m_restored.reset();
    m_dryRun = false;
    m_status->SetLabel("Checking the backup again before anything is replaced...");
    // Copied into the question's lambda, so the command kept on a Yes is the one named when
    // Restore was pressed.
    const std::string command = CommandFor();
    m_worker = std::make_unique<RestoreWorker>(
        std::move(options), *m_progress, [this](std::function<void()> call) { CallAfter(std::move(call)); },
        [this, command](const std::string& question) {
            // No is the default: Enter or Escape alone keeps the datafiles.
            const bool yes =
                m_desktop.MessageBox(CString(Wrapped(question)), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
            // Kept on the Yes alone, whatever comes of the restore later. The added --yes carries
            // the answer given here.
            if (yes)
                m_command = command + " --yes";
            return yes;
        });
    UpdateButtons();
}

void RestoreWindow::Finished(const BackupResult& result)
{
    // Goes first, because UpdateButtons below reads a set m_worker as busy.
    m_worker.reset();
    if (m_dryRun) {
        m_checked = result;
        if (result.outcome == BackupOutcome::Complete)
            m_checkedFor = CommandFor();
        m_gauge->SetValue(0);
        m_status->SetLabel(result.outcome == BackupOutcome::Complete
                               ? "The backup verifies and can be restored as planned above. Restore... asks first."
                               : "The backup cannot be restored as it is: see the lines above. Nothing was changed.");
    } else {
        m_restored = result;
        // A new restore is checked again first.
        m_checkedFor.clear();
        if (!result.log.empty())
            Say("The restore's log: " + result.log);
        // Only a complete restore leaves the gauge full; one that failed or was cancelled sets it
        // back to 0.
        m_gauge->SetValue(result.outcome == BackupOutcome::Complete ? 1000 : 0);
        m_status->SetLabel(Wx(result.text));
    }
    UpdateButtons();
    // Carries out the close that was vetoed while the job ran, once the result is stored.
    if (m_closeWhenDone)
        EndModal(wxID_CLOSE);
}

void NavigatorFrame::RestoreFromBackup()
{
    const std::optional<std::vector<std::string>> names = TablespacesToRestore(Selection());
    if (!names || !m_session)
        return;
    // The restore opens the instance itself: the navigator's session lets go of it meanwhile.
    m_session.reset();
    std::string command;
    // The window lives only inside this block, so its worker has ended before the session is
    // reopened on either path. The command is copied out because it would go with the window.
    try {
        RestoreWindow window(this, m_desktop, m_folder, *names);
        window.ShowModal();
        command = window.ConfirmedCommand();
    } catch (...) {
        ReopenSession();
        throw;
    }
    ReopenSession();
    // A recording gets the console's command with the answer given, as for a drop.
    if (m_recording && !command.empty())
        m_recording("command " + command);
}
