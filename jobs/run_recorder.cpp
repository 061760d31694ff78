/*
 * Carries one run's record from its start to its end and hands it to the history entry at each
 * stage. The constructor fills in what is known at once and inserts the record; Described,
 * Planned, End and TestRestored then set their own fields and write the same record again through
 * Save. End also puts a note in the result line when that write fails. Removed stores a separate
 * removal record, linked to the run by the id in m_record.
 */
#include "jobs/run_recorder.h"

#include <unistd.h>

#include "bdf/backupdefinition.h"
#include "jobs/backup_log.h"
#include "toolkit/failure_text.h"

namespace {

// databaseUp is judged first: with the database down the mode is "down" whatever tablespacesOnline
// holds.
std::string ModeOf(const BackupDefinition& definition)
{
    if (!definition.databaseUp)
        return "down";
    return definition.tablespacesOnline ? "up-online" : "up-offline";
}

std::string ProcedureOf(CopyProcedure procedure)
{
    switch (procedure) {
    case CopyProcedure::ToTape:
        return "tape";
    case CopyProcedure::UsingCommand:
        return "command";
    case CopyProcedure::ToDirectory:
        break;
    }
    return "directory";
}

// A command has no destination of its own, so its words stand in, joined by single spaces:
// {"store", "-v"} gives "store -v". The words are not quoted, so the text cannot be split back
// reliably.
std::string DestinationOf(const BackupDefinition& definition)
{
    if (definition.procedure != CopyProcedure::UsingCommand)
        return definition.destination;
    std::string words;
    for (const std::string& word : definition.commandWords)
        words += (words.empty() ? "" : " ") + word;
    return words;
}

} // namespace

RunRecorder::RunRecorder(const BackupRunOptions& options, BackupLog& log) : m_log(log), m_entry(log, "run")
{
    m_record.started = HistoryTimeNow();
    m_record.trigger = options.trigger;
    m_record.script = options.script;
    m_record.instanceFolder = options.instanceFolder;
    m_record.log = log.Path();
    m_record.process = getpid();
    // The number alone could later belong to another process, so the start time goes with it;
    // StatusOf needs both to tell running from killed.
    m_record.processStart = ProcessStartOf(m_record.process);
    const std::string path = options.historyFile.empty() ? DefaultHistoryPath() : options.historyFile;
    m_entry.Insert(path, m_record, "The backup goes on without it.");
}

RunRecorder::~RunRecorder() = default;

bool RunRecorder::Save() { return m_entry.Update(m_record); }

void RunRecorder::Described(const BackupDefinition& definition, const std::string& scriptSha256)
{
    m_record.scriptSha256 = scriptSha256;
    m_record.instance = definition.instance;
    m_record.mode = ModeOf(definition);
    m_record.procedure = ProcedureOf(definition.procedure);
    m_record.destination = DestinationOf(definition);
    m_record.tablespaces = definition.tablespaces;
    Save();
}

void RunRecorder::Planned(std::size_t files, std::uint64_t bytes)
{
    m_record.files = files;
    m_record.bytes = bytes;
    Save();
}

void RunRecorder::End(BackupResult& result)
{
    m_record.ended = HistoryTimeNow();
    m_record.exitStatus = result.ExitStatus();
    // The record keeps the runner's own line, without what is said here about the record.
    const bool noted = !m_note.empty() && result.text.ends_with(m_note);
    // Called again with a text that still ends in the note, End cuts the note off first: a text of
    // 100 characters with a note of 40 is recorded as its first 60.
    m_record.result = noted ? result.text.substr(0, result.text.size() - m_note.size()) : result.text;
    m_record.runFolder = result.folder;
    if (Save() || noted)
        return;
    // With a history open, only the end is lacking and the record still reads as running; with
    // none, the whole run is lacking.
    m_note = m_entry.History() ? " The history lacks the end of this run (" + m_entry.Problem() +
                                     "); it shows the run as running while this process lasts, then as killed."
                               : " The history lacks this run: " + m_entry.Problem();
    result.text += m_note;
}

void RunRecorder::TestRestored(TestRestore state, const std::string& reason)
{
    m_record.testRestore = state;
    m_record.testRestoreReason = reason;
    // Without an open history this stays silent, since the run itself is then lacking and End says
    // so in the result line.
    if (!Save() && m_entry.History())
        m_log.Line("history: what the test restore found is not recorded: " + m_entry.Problem());
}

void RunRecorder::Removed(RemovalRecord removal)
{
    // An id of 0 means the run was never inserted, so the removal names no run.
    removal.runId = m_record.id > 0 ? std::optional(m_record.id) : std::nullopt;
    removal.at = HistoryTimeNow();
    removal.log = m_log.Path();
    if (!m_entry.History()) {
        m_log.Line("history: the removal of " + removal.folder + " could not be recorded: " + m_entry.Problem());
        return;
    }
    // Whatever is raised here ends as a log line, so a removal that cannot be recorded does not
    // stop the caller.
    try {
        m_entry.History()->InsertRemoval(removal);
    } catch (...) {
        m_log.Line("history: the removal of " + removal.folder + " could not be recorded: " + CurrentFailureText());
    }
}
