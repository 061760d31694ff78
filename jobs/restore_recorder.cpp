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
    return manifestMode == "UP/OFFLINE" ? "up-offline" : manifestMode;
}

RestoreRecorder::RestoreRecorder(const RestoreOptions& options, BackupLog& log) : m_log(log)
{
    m_record.kind = RunKind::Restore;
    m_record.started = HistoryTimeNow();
    m_record.trigger = options.trigger;
    m_record.instanceFolder = options.instanceFolder;
    m_record.procedure = !options.tape.empty() ? "tape" : !options.manifest.empty() ? "command" : "directory";
    m_record.runFolder = !options.tape.empty()       ? options.tape
                         : !options.manifest.empty() ? options.manifest
                                                     : options.runFolder;
    m_record.destination = options.toFolder;
    m_record.log = log.Path();
    m_record.process = getpid();
    m_record.processStart = ProcessStartOf(m_record.process);
    const std::string path = options.historyFile.empty() ? DefaultHistoryPath() : options.historyFile;
    try {
        m_history = RunHistory::OpenForWriting(path);
        m_history->Insert(m_record);
        m_log.Line("history: restore " + std::to_string(m_record.id) + " in " + path);
    } catch (...) {
        m_history.reset();
        m_problem = CurrentFailureText();
        m_log.Line("history: this restore could not be recorded: " + m_problem + " The restore goes on without it.");
    }
}

RestoreRecorder::~RestoreRecorder() = default;

bool RestoreRecorder::Save()
{
    if (!m_history)
        return false;
    try {
        m_history->Update(m_record);
        return true;
    } catch (...) {
        if (const std::string failure = CurrentFailureText(); m_problem != failure) {
            m_problem = failure;
            m_log.Line("history: the record of this restore could not be written: " + m_problem);
        }
        return false;
    }
}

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
    result.text += m_history ? " The history lacks the end of this restore (" + m_problem +
                                   "); it shows the restore as running while this process lasts, then as killed."
                             : " The history lacks this restore: " + m_problem;
}
