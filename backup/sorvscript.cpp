// The backup script: ten lines that the job system runs later. Every value
// stands as held; the finish step has refused those that could not.

#include "backup/sorvreplacefile.h"
#include "backup/sorvtablespace.h"
#include "backup/sorvtsw5.h"
#include "module/sorvcatch.h"
#include "module/sorvsession.h"

static const char THIS_FILE[] = "sorvtsw5";

int SorvTablespaceWizPage5::WriteBackupScript()
{
    SorvTablespace& tablespace = *m_tablespace;

    // Everything is computed before the file is touched.
    DruString tablespaces;
    DruString counts;
    DruString files;
    for (POSITION pos = tablespace.m_tsEntryList.GetHeadPosition(); pos;) {
        const auto* entry = static_cast<const SorvTsEntry*>(tablespace.m_tsEntryList.GetNext(pos));
        tablespaces += "{" + entry->m_name + "} ";
        DruString count;
        count.Format("{%d} ", entry->m_datafiles.GetSize());
        counts += count;
        for (int file = 0; file < entry->m_datafiles.GetSize(); ++file)
            files += "{" + entry->m_datafiles[file] + "} ";
    }
    DruString sessionName;
    SorvSessionOf(tablespace).GetSessionName(sessionName);
    const DruString dbState = "\"" + tablespace.m_dbState + "\"";
    const DruString tsState = "{\\\"" + tablespace.m_tsState + "\\\"}";
    const DruString destination =
        tablespace.m_destination.IsEmpty() ? DruString("{\\\"\\\"}") : DruString("{" + tablespace.m_destination + "}");
    const DruString copyProc = tablespace.m_copyProc;
    const CString lines[] = {
        "KX Wizard Backup Tcl Script Ver. 1.1",
        sessionName,
        "$QVS_USER/$QVS_PASSWORD@$QVS_SERVICE",
        dbState,
        tsState,
        "{{ " + tablespaces + "}}",
        "{{ " + counts + "}}",
        "{{ " + files + "}}",
        destination,
        copyProc,
    };

    // The earlier script stays as it was unless the new one is complete.
    SorvReplacementFile script(tablespace.m_scriptFile);
    if (!script.Open()) {
        tablespace.ShowMessage(3006);
        return 0;
    }
    try {
        for (const CString& line : lines)
            script.WriteString((line + "\n").GetString());
        script.Commit();
    } catch (CFileException& e) {
        SORV_CHECK_CAUGHT(e, CFileException);
        // Gone before the person reads of it, whatever happens next.
        script.Discard();
        tablespace.ShowMessage(3007);
        return 0;
    }
    tablespace.ShowMessage(6000);
    return 1;
}
