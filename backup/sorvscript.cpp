// The backup script: ten lines that the job system runs later. Every value
// stands as held; the finish step has refused those that could not.

#include "backup/sorvtablespace.h"
#include "backup/sorvtsw5.h"
#include "bdf/backupdefinition.h"
#include "module/sorvcatch.h"
#include "module/sorvsession.h"
#include "toolkit/replacementfile.h"
#include "toolkit/trace.h"

static const char THIS_FILE[] = "sorvtsw5";

namespace {

// The entries of the tablespace's list, first to last, one call each.
template <class Visit> void ForEachEntry(const SorvTablespace& tablespace, Visit visit)
{
    for (POSITION pos = tablespace.m_tsEntryList.GetHeadPosition(); pos;)
        visit(*static_cast<const SorvTsEntry*>(tablespace.m_tsEntryList.GetNext(pos)));
}

// The ten lines, each value as held, into text.
void RenderScript(BackupScriptText& text, const SorvTablespace& tablespace, const DruString& sessionName)
{
    text.Head(sessionName.str());
    text.DatabaseState(tablespace.m_dbState.str());
    text.TablespaceState(tablespace.m_tsState.str());
    text.BeginList();
    ForEachEntry(tablespace, [&text](const SorvTsEntry& entry) { text.Element(entry.m_name.str()); });
    text.EndList();
    text.BeginList();
    ForEachEntry(tablespace, [&text](const SorvTsEntry& entry) {
        text.Count(static_cast<size_t>(entry.m_datafiles.GetSize()));
    });
    text.EndList();
    text.BeginList();
    ForEachEntry(tablespace, [&text](const SorvTsEntry& entry) {
        for (int file = 0; file < entry.m_datafiles.GetSize(); ++file)
            text.Element(entry.m_datafiles[file].str());
    });
    text.EndList();
    text.Destination(tablespace.m_destination.str());
    text.Procedure(tablespace.m_copyProc.str());
    text.Flush();
}

} // namespace

int SorvTablespaceWizPage5::WriteBackupScript()
{
    SorvTablespace& tablespace = *m_tablespace;

    DruString sessionName;
    SorvSessionOf(tablespace).GetSessionName(sessionName);

    // The earlier script stays as it was unless the new one is complete:
    // the lines go to a new version beside it as they are made.
    CReplacementFile script(tablespace.m_scriptFile);
    if (!script.Open()) {
        tablespace.ShowMessage(3006);
        return 0;
    }
    try {
        // By length: no byte of a value can end the text early.
        BackupScriptText text([&script](std::string_view piece) { script.Write(piece.data(), piece.size()); });
        RenderScript(text, tablespace, sessionName);
        script.Commit();
    } catch (CFileException& e) {
        SORV_CHECK_CAUGHT(e, CFileException);
        if (script.IsInPlace()) {
            // Written and closed; only its folder could not be synced: the
            // toolkit's error reporting says so, and the script stands.
            AfxTrace("sorvtsw5: the script %s is written, but its folder was not synced to the disk: %s\n",
                     script.GetTarget().GetString(), e.GetErrorMessage().GetString());
            tablespace.ShowMessage(6000);
            return 1;
        }
        // Gone before the person reads of it, whatever happens next.
        script.Discard();
        // A refusal to put the file in place is no full disk.
        tablespace.ShowMessage(e.m_cause == CFileException::accessDenied ? 3006 : 3007);
        return 0;
    }
    tablespace.ShowMessage(6000);
    return 1;
}
