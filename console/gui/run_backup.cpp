// The navigator's "Run backup script...": the job runner on a worker
// thread (it opens the instance itself, so the navigator's session lets go
// of it meanwhile), its progress in a dialog with Cancel, its result in a
// message, then the tree as the instance now is.

#include <dlfcn.h>

#include <mutex>
#include <thread>

#include <wx/progdlg.h>
#include <wx/utils.h>

#include "console/gui/navigator.h"
#include "jobs/backup_runner.h"
#include "toolkit/filedialog.h"
#include "tov/tovutility.h"

namespace {

// What the run has told so far, read by the window's thread between its
// own events; the runner's thread writes it.
class SharedProgress : public BackupProgress {
public:
    struct Snapshot {
        size_t files = 0;
        size_t done = 0;
        std::uint64_t bytes = 0;
        std::uint64_t total = 0;
        std::string line;
        bool finished = false;
        BackupResult result;
    };

    Snapshot Now()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_state;
    }

    void OnPlan(size_t files, std::uint64_t bytes) override { Set([&](Snapshot& s) { s.files = files, s.total = bytes; }); }
    void OnFileStart(size_t index, const std::string& tablespace, const std::string& path) override
    {
        Set([&](Snapshot& s) {
            s.done = index;
            s.line = tablespace + ": " + path;
        });
    }
    void OnBytes(std::uint64_t bytes) override { Set([&](Snapshot& s) { s.bytes += bytes; }); }
    void OnFileDone(size_t index, const std::string&, bool) override { Set([&](Snapshot& s) { s.done = index + 1; }); }
    void OnStateChange(const std::string& text) override { Set([&](Snapshot& s) { s.line = text; }); }
    void OnFinish(const BackupResult& result) override
    {
        Set([&](Snapshot& s) {
            s.finished = true;
            s.result = result;
        });
    }

private:
    template <class Change> void Set(Change&& change)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        change(m_state);
    }

    std::mutex m_lock;
    Snapshot m_state;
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
    SharedProgress progress;
    BackupCancel cancel{false};
    BackupResult result;
    m_session.reset();
    std::thread worker([&] {
        try {
            result = ::RunBackupScript(options, progress, cancel);
        } catch (const std::exception& e) {
            result.outcome = BackupOutcome::Failed;
            result.text = e.what();
        }
        // The script's reader keeps data per thread in its Tcl library:
        // this thread gives it back before it ends.
        using FinalizeThread = void (*)();
        if (auto finalize = reinterpret_cast<FinalizeThread>(::dlsym(RTLD_DEFAULT, "Tcl_FinalizeThread")))
            finalize();
        // The window's thread waits for this, whatever the runner told.
        BackupResult told = result;
        progress.OnFinish(told);
    });
    {
        wxProgressDialog dialog("Running the backup script", "Checking " + wxString::FromUTF8(script) + "...", 1000,
                                this, wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME | wxPD_SMOOTH);
        for (SharedProgress::Snapshot now = progress.Now(); !now.finished; now = progress.Now()) {
            const int permille = now.total ? static_cast<int>(std::min<std::uint64_t>(999, now.bytes * 1000 / now.total)) : 0;
            wxString text = wxString::FromUTF8(now.line);
            if (now.files)
                text = wxString::Format("File %zu of %zu\n", std::min(now.done + 1, now.files), now.files) + text;
            if (!dialog.Update(permille, text))
                cancel.store(true);
            wxMilliSleep(30);
        }
    }
    worker.join();
    ReopenSession();
    std::string text = result.text.empty() ? std::string("The backup run ended.") : result.text;
    if (!result.log.empty())
        text += "\n\nThe run's log: " + result.log;
    Tell(text);
}
