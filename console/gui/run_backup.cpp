// The navigator's "Run backup script...": the job runner on its worker
// thread (it opens the instance itself, so the navigator's session lets go
// of it meanwhile), its progress in a dialog with Cancel, its result in a
// message, then the tree as the instance now is.

#include <algorithm>

#include <wx/app.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include "console/gui/log_viewer.h"
#include "console/gui/navigator.h"
#include "jobs/backup_worker.h"
#include "toolkit/filedialog.h"
#include "tov/tovutility.h"

namespace {

// What the run has told so far; the worker posts each call to the
// window's thread, so this is only ever touched there.
class RunProgress : public BackupProgress {
public:
    size_t files = 0;
    size_t done = 0;
    std::uint64_t bytes = 0;
    std::uint64_t total = 0;
    std::string line;
    bool finished = false;
    BackupResult result;

    void OnPlan(size_t planned, std::uint64_t size) override
    {
        files = planned;
        total = size;
    }
    void OnFileStart(size_t index, const std::string& tablespace, const std::string& path) override
    {
        done = index;
        line = tablespace + ": " + path;
    }
    void OnBytes(std::uint64_t more) override { bytes += more; }
    void OnFileDone(size_t index, const std::string&, bool) override { done = index + 1; }
    void OnStateChange(const std::string& text) override { line = text; }
    void OnFinish(const BackupResult& outcome) override
    {
        finished = true;
        result = outcome;
    }
};

} // namespace

void NavigatorFrame::RunBackupScript()
{
    if (!m_session)
        return;
    const std::string folder = TovUtility::GetZunderHome().str() + "/sysman/scripts";
    CFileDialog choose(TRUE, "bdf", "*.bdf", OFN_HIDEREADONLY, "Backup scripts (*.bdf)|*.bdf|All files (*.*)|*.*||");
    choose.m_ofn.lpstrInitialDir = folder.c_str();
    if (m_desktop.RunFileDialog(choose) != IDOK)
        return;
    RunBackupScriptFile(choose.GetPathName().str());
}

void NavigatorFrame::RunBackupScriptFile(const std::string& script)
{
    BackupRunOptions options;
    options.script = script;
    options.instanceFolder = m_folder;
    options.trigger = RunTrigger::Window;
    RunProgress progress;
    m_session.reset();
    {
        BackupWorker worker(options, progress, [this](std::function<void()> call) { CallAfter(std::move(call)); });
        wxProgressDialog dialog("Running the backup script", "Checking " + wxString::FromUTF8(script) + "...", 1000,
                                this, wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME | wxPD_SMOOTH);
        while (!progress.finished) {
            // The worker's posted calls; Update itself runs only the window's own events.
            wxTheApp->ProcessPendingEvents();
            if (progress.finished)
                break;
            // Its end was posted before it says so; a run whose end could not
            // be told (see the worker's thread entry) must not keep the window waiting.
            if (worker.Finished()) {
                wxTheApp->ProcessPendingEvents();
                break;
            }
            const int permille =
                progress.total ? static_cast<int>(std::min<std::uint64_t>(999, progress.bytes * 1000 / progress.total))
                               : 0;
            wxString text = wxString::FromUTF8(progress.line);
            if (progress.files)
                text =
                    wxString::Format("File %zu of %zu\n", std::min(progress.done + 1, progress.files), progress.files) +
                    text;
            if (!dialog.Update(permille, text))
                worker.Cancel();
            wxMilliSleep(30);
        }
    }
    ReopenSession();
    const BackupResult& result = progress.result;
    std::string text = result.text.empty() ? std::string("The backup run ended.") : result.text;
    if (result.log.empty()) {
        Tell(text);
        return;
    }
    text += "\n\nThe run's log: " + result.log;
    if (m_desktop.TellOffering(CString(text), "Show &log"))
        ShowLog(result.log);
}

LogViewer* NavigatorFrame::ShowLog(const std::string& path)
{
    auto* viewer = new LogViewer(this, path);
    viewer->Show();
    return viewer;
}
