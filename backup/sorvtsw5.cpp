#include "backup/sorvtsw5.h"

#include "backup/sorvtswids.h"
#include <memory>
#include <string>
#include <vector>

#include "backup/sorvdestinationcheck.h"
#include "backup/sorvpicture.h"
#include "backup/sorvscriptvalue.h"
#include "backup/sorvtablespace.h"
#include "backup/sorvwizbuttons.h"
#include "dru/drumsgdlg.h"
#include "module/sorvcatch.h"
#include "module/sorvsession.h"
#include "toolkit/file.h"
#include "toolkit/filedialog.h"
#include "tov/tovutility.h"

static const char THIS_FILE[] = "sorvtsw5";

using namespace sorvtsw;

namespace {

// Below the installation home, one folder for the default path and the
// file dialog alike: the file system tells the cases apart.
CString ScriptFolder() { return TovUtility::GetZunderHome() + "/sysman/scripts"; }
} // namespace

SorvTablespaceWizPage5::SorvTablespaceWizPage5(SorvTablespace* const tablespace)
    : KelPropertyPage(sorvtsw::kPageScript), m_tablespace(tablespace), m_browsed(0)
{
    RequireControls({{kScriptFile, ControlKind::Edit}, {kBrowse, ControlKind::PushButton}});
}

SorvTablespaceWizPage5::~SorvTablespaceWizPage5() = default;

BEGIN_MESSAGE_MAP(SorvTablespaceWizPage5, KelPropertyPage)
ON_EN_CHANGE(kScriptFile, OnChangeScriptFile)
ON_BN_CLICKED(kBrowse, OnBrowseScriptFile)
ON_WM_PAINT()
END_MESSAGE_MAP()

void SorvTablespaceWizPage5::DoDataExchange(CDataExchange*) {}

void SorvTablespaceWizPage5::SetObject(KelObject* const object)
{
    KelPropertyPage::SetObject(object);
    m_tablespace = static_cast<SorvTablespace*>(object);
}

int SorvTablespaceWizPage5::InitializeDialog()
{
    // The field's change notification puts the path into the object. A
    // later run shows the path the object holds, a first one the default.
    const CString path =
        m_tablespace->m_scriptFile.IsEmpty() ? ScriptFolder() + "/zkxback.bdf" : CString(m_tablespace->m_scriptFile);
    SetDlgItemText(kScriptFile, path);
    return 1;
}

void SorvTablespaceWizPage5::OnChangeScriptFile() { GetDlgItemText(kScriptFile, m_tablespace->m_scriptFile); }

void SorvTablespaceWizPage5::OnBrowseScriptFile()
{
    DruString filter;
    filter.LoadMessage(6001, "QRB", 0);
    // The dialog structure keeps only a pointer to this text, so the string must live until
    // DoModal has returned.
    const CString folder = ScriptFolder();
    CFileDialog dialog(FALSE, "bdf", "*.bdf", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.GetString(), this);
    dialog.m_ofn.lpstrInitialDir = folder.GetString();
    // Cancelling leaves the path, the field and the remembered dialog answer as they were.
    if (dialog.DoModal() != IDOK)
        return;
    const DruString path = dialog.GetPathName();
    m_tablespace->m_scriptFile = path;
    SetDlgItemText(kScriptFile, path);
    m_browsed = 1;
    // Kept apart from m_scriptFile, which follows later typing, so that CheckScriptFile can tell
    // whether the path is still the one the dialog returned.
    m_browsedPath = path;
}

LRESULT SorvTablespaceWizPage5::OnWizardBack()
{
    // Page 4 is not the last page, so Next comes back in place of Finish.
    SorvSetWizardButtons(GetPS(), PSWIZB_BACK | PSWIZB_NEXT);
    return KelPropertyPage::OnWizardBack();
}

BOOL SorvTablespaceWizPage5::OnWizardFinish()
{
    SorvTablespace& tablespace = *m_tablespace;
    DeriveStates();
    if (tablespace.m_tsEntryList.IsEmpty()) {
        tablespace.ShowMessage(3000);
        return 0;
    }
    // A backup that misses the files it could not read must not be written.
    if (!QueryDatafiles())
        return 0;
    if (!SetDestination() || !CheckDestinationFiles())
        return 0;
    if (!CheckScriptValues())
        return 0;
    if (tablespace.m_scriptFile.IsEmpty()) {
        tablespace.ShowMessage(3005);
        return 0;
    }
    if (!CheckSystemTablespace() || !CheckScriptFile() || !WriteBackupScript())
        return 0;
    return KelPropertyPage::OnWizardFinish();
}

void SorvTablespaceWizPage5::DeriveStates()
{
    // A database that is down makes the tablespaces OFFLINE whatever m_tsOnline says; that flag
    // counts only while the database is up.
    SorvTablespace& tablespace = *m_tablespace;
    if (tablespace.m_dbUp) {
        tablespace.m_dbState = "UP";
        tablespace.m_tsState = tablespace.m_tsOnline ? "ONLINE" : "OFFLINE";
    } else {
        tablespace.m_dbState = "DOWN";
        tablespace.m_tsState = "OFFLINE";
    }
}

int SorvTablespaceWizPage5::QueryDatafiles()
{
    SorvTablespace& tablespace = *m_tablespace;
    // Every press of Finish reads them afresh.
    tablespace.ClearTsDatafiles();
    // A failure partway leaves the datafiles added so far in the object, but the 0 returned stops
    // the finish sequence and the next press clears them.
    try {
        for (POSITION pos = tablespace.m_tsEntryList.GetHeadPosition(); pos;) {
            const DruString name = static_cast<SorvTsEntry*>(tablespace.m_tsEntryList.GetNext(pos))->m_name;
            LumParamSet in;
            in.AddItem(name);
            LumDataSet* rows = nullptr;
            SorvSessionOf(tablespace).DoDataSQLAction("NavDatafiles", rows, &in, nullptr);
            // The caller owns the returned rows, and the pointer frees them at the end of each
            // pass, also when adding a datafile throws. A null result skips the row loop.
            const std::unique_ptr<LumDataSet> owned(rows);
            for (int row = 0; owned && row < owned->NumRows(); ++row)
                tablespace.AddTsDatafile(name, owned->GetItem(row, 0));
        }
    } catch (COleDispatchException& e) {
        SORV_CHECK_CAUGHT(e, COleDispatchException);
        DruMsgDlg(e.m_strDescription, 0).DoModal();
        return 0;
    }
    return 1;
}

int SorvTablespaceWizPage5::SetDestination()
{
    SorvTablespace& tablespace = *m_tablespace;
    // Each case checks only its own text, so one left over from another kind does no harm. The
    // copy procedure is set together with the destination, and the two must stay a pair.
    switch (tablespace.m_destType) {
    case 0:
        if (tablespace.m_tapeDevice.IsEmpty()) {
            tablespace.ShowMessage(3002);
            return 0;
        }
        tablespace.m_destination = tablespace.m_tapeDevice;
        tablespace.m_copyProc = "CopyFilesToTape";
        return 1;
    case 1:
        if (tablespace.m_directory.IsEmpty()) {
            tablespace.ShowMessage(3003);
            return 0;
        }
        tablespace.m_destination = tablespace.m_directory;
        tablespace.m_copyProc = "CopyFilesToDirectory";
        return 1;
    case 2:
        // The job system puts each file's name where the command says %s.
        if (tablespace.m_command.IsEmpty() || tablespace.m_command.Find("%s") < 0) {
            tablespace.ShowMessage(3004);
            return 0;
        }
        // The braces become part of the stored destination: "cp %s /bak" turns into "{{cp %s
        // /bak}}". CheckScriptValues therefore tests m_command for this kind.
        tablespace.m_destination = "{{" + tablespace.m_command + "}}";
        tablespace.m_copyProc = "CopyFilesUsingCommand";
        return 1;
    default:
        return 1;
    }
}

// A backup must not write over the files it saves; the datafiles read for
// the chosen tablespaces are the ones the wizard can see.
int SorvTablespaceWizPage5::CheckDestinationFiles()
{
    SorvTablespace& tablespace = *m_tablespace;
    std::vector<std::string> datafiles;
    for (POSITION pos = tablespace.m_tsEntryList.GetHeadPosition(); pos;) {
        const auto* entry = static_cast<SorvTsEntry*>(tablespace.m_tsEntryList.GetNext(pos));
        for (int file = 0; file < entry->m_datafiles.GetSize(); ++file)
            datafiles.push_back(entry->m_datafiles[file].str());
    }
    const DruString& destination = tablespace.m_destType == 2 ? tablespace.m_command : tablespace.m_destination;
    const std::string over = SorvDestinationOverDatafile(tablespace.m_destType, destination.str(), datafiles);
    if (over.empty())
        return 1;
    tablespace.ShowMessage(3010, SorvShownValue(CString(over)));
    return 0;
}

// A value the job system would read otherwise than it was written is
// refused before anything is written; every other value goes in unchanged.
int SorvTablespaceWizPage5::CheckScriptValues()
{
    SorvTablespace& tablespace = *m_tablespace;
    DruString sessionName;
    SorvSessionOf(tablespace).GetSessionName(sessionName);
    // The two lines that stand without braces need only hold plain text.
    for (const DruString* line : {&sessionName, &tablespace.m_copyProc}) {
        if (SorvHasControlCharacter(*line)) {
            tablespace.ShowMessage(3009, SorvShownValue(*line));
            return 0;
        }
    }
    // Returns true when the value is refused, after showing the message, so callers only have to
    // return 0.
    auto refuses = [&tablespace](const DruString& value) {
        if (SorvIsBracedScriptValue(value))
            return false;
        tablespace.ShowMessage(3009, SorvShownValue(value));
        return true;
    };
    for (POSITION pos = tablespace.m_tsEntryList.GetHeadPosition(); pos;) {
        if (refuses(static_cast<SorvTsEntry*>(tablespace.m_tsEntryList.GetNext(pos))->m_name))
            return 0;
    }
    // A second pass, so a bad tablespace name is reported before any bad datafile path.
    for (POSITION pos = tablespace.m_tsEntryList.GetHeadPosition(); pos;) {
        const auto* entry = static_cast<SorvTsEntry*>(tablespace.m_tsEntryList.GetNext(pos));
        for (int file = 0; file < entry->m_datafiles.GetSize(); ++file) {
            if (refuses(entry->m_datafiles[file]))
                return 0;
        }
    }
    // The command stands between the braces the finish step put round it.
    const DruString& destination = tablespace.m_destType == 2 ? tablespace.m_command : tablespace.m_destination;
    return refuses(destination) ? 0 : 1;
}

int SorvTablespaceWizPage5::CheckSystemTablespace()
{
    SorvTablespace& tablespace = *m_tablespace;
    for (POSITION pos = tablespace.m_tsEntryList.GetHeadPosition(); pos;) {
        if (tablespace.ModeForbids(static_cast<SorvTsEntry*>(tablespace.m_tsEntryList.GetNext(pos))->m_name)) {
            tablespace.ShowMessage(3008);
            return 0;
        }
    }
    return 1;
}

int SorvTablespaceWizPage5::CheckScriptFile()
{
    SorvTablespace& tablespace = *m_tablespace;
    // The file dialog has asked about replacing the file it returned; a path
    // typed after it has not been asked about.
    if (m_browsed && tablespace.m_scriptFile == m_browsedPath)
        return 1;
    DruString name = tablespace.m_scriptFile;
    // The last ".bdf" must end the name. "a.bdf" has it at 1, which is 5 - 4, and stays;
    // "a.bdf.old" has it at 1, not 5, and becomes "a.bdf.old.bdf". The test for a negative
    // position matters for three-letter names: "abc" gives -1, which equals 3 - 4 and would pass
    // as complete.
    if (const int at = name.ReverseFind(".bdf"); at < 0 || at != name.GetLength() - 4) {
        name += ".bdf";
        tablespace.m_scriptFile = name;
    }
    CFileStatus status;
    // The suffix is added before this test, so the question concerns the file that will really be
    // written. GetStatus fails when there is no such file, and then nothing is asked.
    if (CFile::GetStatus(tablespace.m_scriptFile.GetString(), status)) {
        DruString question;
        question.LoadMessage(6003, "QRB", 0);
        DruString text;
        text.Format(question, tablespace.m_scriptFile);
        // No is the default button, so a hasty Enter does not replace the file.
        if (DruMsgDlg(text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2).DoModal() == IDNO)
            return 0;
    }
    return 1;
}

void SorvTablespaceWizPage5::OnPaint() { SorvPaintPagePicture(*this, kPicturePage5); }
