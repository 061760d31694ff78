/*
 * Keeps one history record in step with a restore: the constructor fills in what the options alone
 * tell and inserts it, Planned adds what the manifest and the plan tell, and End writes the
 * outcome. They share m_record, which Save hands over whole, so a later update carries the earlier
 * fields too. A restore refused before its plan goes from the constructor straight to End, and its
 * record then has no instance, mode or files.
 */
#include "jobs/restore_recorder.h"

#include <unistd.h>

#include "jobs/backup_log.h"
#include "jobs/restore_plan.h"
#include "jobs/restore_runner.h"
#include "toolkit/failure_text.h"

std::string RecordedMode(const std::string& manifestMode)
{
    if (manifestMode.starts_with("DOWN"))
        return "down";
    if (manifestMode == "UP/ONLINE")
        return "up-online";
    // A mode that none of the tests knows is recorded as the manifest writes it.
    return manifestMode == "UP/OFFLINE" ? "up-offline" : manifestMode;
}

RestoreRecorder::RestoreRecorder(const RestoreOptions& options, BackupLog& log) : m_log(log), m_entry(log, "restore")
{
    m_record.kind = RunKind::Restore;
    m_record.started = HistoryTimeNow();
    m_record.trigger = options.trigger;
    m_record.instanceFolder = options.instanceFolder;
    // Tested in the same order as runFolder below, so both fields tell of the same source even
    // when the options name several: the record is made before the options are checked.
    m_record.procedure = !options.tape.empty() ? "tape" : !options.manifest.empty() ? "command" : "directory";
    m_record.runFolder = !options.tape.empty()       ? options.tape
                         : !options.manifest.empty() ? options.manifest
                                                     : options.runFolder;
    m_record.destination = options.toFolder;
    m_record.log = log.Path();
    m_record.process = getpid();
    m_record.processStart = ProcessStartOf(m_record.process);
    const std::string path = options.historyFile.empty() ? DefaultHistoryPath() : options.historyFile;
    m_entry.Insert(path, m_record, "The restore goes on without it.");
}

RestoreRecorder::~RestoreRecorder() = default;

bool RestoreRecorder::Save() { return m_entry.Update(m_record); }

void RestoreRecorder::Planned(const RestorePlan& plan)
{
    m_record.instance = plan.manifest.instance;
    m_record.mode = RecordedMode(plan.manifest.mode);
    m_record.tablespaces = plan.tablespaces;
    m_record.files = plan.targets.size();
    m_record.bytes = plan.totalBytes;
    if (!plan.toFolder.empty())
        m_record.destination = plan.toFolder;
    Save();
}

void RestoreRecorder::End(BackupResult& result)
{
    m_record.ended = HistoryTimeNow();
    m_record.exitStatus = result.ExitStatus();
    m_record.result = result.text;
    if (Save())
        return;
    result.text += m_entry.History()
                       ? " The history lacks the end of this restore (" + m_entry.Problem() +
                             "); it shows the restore as running while this process lasts, then as killed."
                       : " The history lacks this restore: " + m_entry.Problem();
}
