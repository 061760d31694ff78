#pragma once
// The navigator's "Restore from backup...": a window that takes the backup
// to restore from (a run folder or a tape), shows the restore's dry run
// (what it would restore, or what disagrees), then runs the restore on its
// worker thread once the person said Yes to its question, with its progress,
// a Cancel, its result and every line of its log.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "console/gui/navigator.h"
#include "jobs/restore_runner.h"

class RestoreWorker;
class WxDesktop;
class wxButton;
class wxGauge;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

// The tablespaces a restore on this selection puts back: the selected ones,
// or none (all of the backup's) on the instance; nothing when a restore does
// not apply to it.
std::optional<std::vector<std::string>> TablespacesToRestore(const std::vector<NavigatorFrame::Node>& selection);

class RestoreWindow : public wxDialog {
public:
    RestoreWindow(wxWindow* parent, WxDesktop& desktop, std::string instanceFolder,
                  std::vector<std::string> tablespaces);
    ~RestoreWindow() override;

    // The window up now (null when none), for whoever drives it.
    static RestoreWindow* Shown();

    wxRadioButton* FolderChoice() const { return m_folderChoice; }
    wxRadioButton* TapeChoice() const { return m_tapeChoice; }
    wxTextCtrl* Source() const { return m_source; }
    wxButton* CheckButton() const { return m_check; }
    wxButton* RestoreButton() const { return m_restore; }
    wxButton* CancelButton() const { return m_cancel; }
    wxButton* CloseButton() const { return m_close; }
    wxTextCtrl* Report() const { return m_report; }
    bool Busy() const { return m_worker != nullptr; }
    // The last dry run's result and the last restore's, once they ended.
    const std::optional<BackupResult>& Checked() const { return m_checked; }
    const std::optional<BackupResult>& Restored() const { return m_restored; }
    // The console's command for the restore the person confirmed, if any.
    const std::string& ConfirmedCommand() const { return m_command; }

private:
    class Progress;
    void Choose();
    void Check();
    void Restore();
    void Finished(const BackupResult& result);
    void UpdateButtons();
    void Say(const std::string& line);
    // The backup the window names now, as a restore takes it.
    void NameBackup(RestoreOptions& options) const;
    std::string CommandFor() const;
    bool CheckedAsNamed() const;

    WxDesktop& m_desktop;
    std::string m_instanceFolder;
    std::vector<std::string> m_tablespaces;
    wxRadioButton* m_folderChoice = nullptr;
    wxRadioButton* m_tapeChoice = nullptr;
    wxTextCtrl* m_source = nullptr;
    wxButton* m_choose = nullptr;
    wxButton* m_check = nullptr;
    wxButton* m_restore = nullptr;
    wxButton* m_cancel = nullptr;
    wxButton* m_close = nullptr;
    wxTextCtrl* m_report = nullptr;
    wxGauge* m_gauge = nullptr;
    wxStaticText* m_status = nullptr;

    std::unique_ptr<Progress> m_progress;
    std::unique_ptr<RestoreWorker> m_worker;
    bool m_dryRun = false;
    bool m_closeWhenDone = false;
    std::string m_checkedFor; // the backup the last passing dry run was of
    std::optional<BackupResult> m_checked;
    std::optional<BackupResult> m_restored;
    std::string m_command;
};
