#pragma once
// What the backup tests share: a real demo instance named SALES with a
// session that can be made to fail chosen keys (or to give another name), a
// headless desktop, a folder for the scripts, a tablespace object bound to
// the session, and the backup wizard on it, shown without a modal loop so
// that a test can act on it page by page and look at it in between.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/sorvtablespace.h"
#include "kel/kelpropertysheet.h"
#include "support/demo_session.h"
#include "support/tempdir.h"
#include "toolkit/controls.h"
#include "toolkit/headless_desktop.h"
#include "tov/tovutility.h"

namespace bk {
// Controls of the wizard's pages.
constexpr int kDatabaseDown = 12511, kDatabaseUp = 12512, kOffline = 12513, kOnline = 12514;
constexpr int kAvailable = 12544, kAdd = 12545, kRemove = 12546, kChosen = 12547;
constexpr int kTape = 12501, kDirectory = 12502, kCommand = 12503;
constexpr int kCommandEdit = 12505, kDirectoryEdit = 12506, kTapeEdit = 12507;
constexpr int kTapeLabel = 12516, kDirectoryLabel = 12518, kCommandHint = 12522, kCommandLabel = 12600;
constexpr int kScriptFile = 12524, kBrowse = 12527;
constexpr UINT kPage1 = 12555, kPage2 = 12556, kPage4 = 12557, kPage5 = 12558;
} // namespace bk

// The real session; its name can be replaced to see what a name does to the script.
// The nth "NavDatafiles" query can be made to fail, counting from 1.
class BackupSession : public FaultySession {
public:
    using FaultySession::FaultySession;
    short GetSessionName(DruString& name) override;
    short DoDataSQLAction(const CString& key, LumDataSet*& rows, LumParamSet* in, LumParamSet* out) override;

    std::optional<std::string> nameOverride;
    int failDatafilesQuery = 0;
    int datafilesQueries = 0;
};

// The headless desktop, with a look at the world whenever a message is shown.
class WatchedDesktop : public HeadlessDesktop {
public:
    int MessageBox(const CString& text, unsigned style) override;
    std::function<void(const CString&)> onMessage;
};

// The choices of a whole wizard run.
struct WizardChoices {
    enum class Mode { UpOnline, UpOffline, Down };
    Mode mode = Mode::UpOnline;
    std::vector<std::string> tablespaces;
    int destType = 1; // 0 tape, 1 directory, 2 command
    std::string destination = "/backup";
    std::optional<std::string> script; // typed over the proposed path
};

class BackupTest : public testing::Test {
protected:
    BackupTest();
    ~BackupTest() override;

    void TearDown() override;

    // The text of message number of facility "QRB", or of 3009 and 6003
    // with their placeholder filled.
    static std::string Message(unsigned number);
    static std::string Message(unsigned number, const std::string& argument);
    // The texts of the messages shown, in order.
    std::vector<std::string> MessagesShown() const;

    // The wizard of the tablespace object, open on page 1.
    void OpenWizard();
    // The same on a new tablespace object, as if the host had made another.
    void OpenFreshWizard();
    void CloseWizard();
    void Do(const UserAction& action) { desktop.Perform(action); }
    CWnd& Page() const { return desktop.Front(); }
    UINT PageId() const;
    CListBox& List(int id) const;
    std::vector<std::string> Items(int id) const;
    void Press(CPropertySheet::Button button) { Do(UserAction::PressButton(button)); }
    // Moves the tablespaces from the available list to the chosen one.
    void ChooseTablespaces(const std::vector<std::string>& names);
    // Types text into a field of page 4 and moves the focus on, so that it
    // reaches the tablespace object.
    void TypeDestination(int destType, const std::string& text);
    // Walks pages 1, 2 and 4 with the choices and stops on page 5.
    void WalkToLastPage(const WizardChoices& choices);
    // Queues the same walk for a modal run (Backup), ending with Finish and
    // one answer for each message expected after it.
    void QueueRun(const WizardChoices& choices, std::vector<int> answers = {IDOK});
    // Presses Finish with one answer queued for each message expected;
    // true when the wizard closed.
    bool Finish(std::vector<int> answers = {IDOK});

    // Gives the tablespace exactly these datafiles in the instance's dictionary.
    void SetDatafiles(const std::string& tablespace, const std::vector<std::string>& files);
    // Adds a tablespace with these datafiles to the dictionary.
    void AddTablespace(const std::string& name, const std::vector<std::string>& files);

    std::string ScriptPath(const std::string& name) const { return (scripts / name).string(); }
    // A run choosing these tablespaces and writing the script of this name.
    WizardChoices Choices(std::vector<std::string> names, const std::string& script = "backup.bdf") const
    {
        WizardChoices choices;
        choices.tablespaces = std::move(names);
        choices.script = ScriptPath(script);
        return choices;
    }
    // The entries of the tablespace object, names only, and the datafiles of each.
    std::vector<std::string> EntryNames() const;
    std::vector<std::vector<std::string>> EntryDatafiles() const;
    // Keys of the session's journal, in order.
    std::vector<std::string> JournalKeys() const;

    DemoInstance demo{"SALES"};
    BackupSession session{demo};
    WatchedDesktop desktop;
    ScopedDesktop installed{desktop};
    TempDir scripts;

private:
    std::optional<SorvTablespace> m_object{std::in_place};

protected:
    SorvTablespace& tablespace = *m_object;
    std::unique_ptr<KelSessPropertySheet> sheet;
    std::vector<std::string> traces;

    // Runs a statement on the instance's dictionary, with text parameters.
    void ExecuteOnDictionary(const std::string& sql, const std::vector<std::string>& texts);

private:
    ZunTraceSink m_previousSink;
};

// Every file name in the folder.
std::vector<std::string> FilesIn(const std::filesystem::path& folder);

// The lines of a script as written, each without its CR LF; a last piece
// without one is a line of its own.
std::vector<std::string> ScriptLines(const std::string& bytes);
