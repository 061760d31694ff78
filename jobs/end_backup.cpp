/*
 * Puts back the states a killed backup run left behind and reports the outcome as lines of text.
 * EndLeftBackup turns every exception from PutBack into the report's problem text, so callers read
 * ok instead of catching. PutBack holds the backup lock to its end, first finishes a killed
 * restore, then reads the tablespaces, checks the request against them, and lets BackupStates do
 * the recovery. LeftByGoneRun and DescribeTablespaceState take no lock and judge only by status
 * and statusProcess.
 */
#include "jobs/end_backup.h"

#include <algorithm>
#include <optional>

#include "jobs/backup_lock.h"
#include "jobs/backup_log.h"
#include "jobs/backup_states.h"
#include "jobs/restore_journal.h"
#include "lumsql/comazses.h"
#include "toolkit/exceptions.h"
#include "toolkit/failure_text.h"

namespace {

// The log of the states put back, as lines for the person (end-backup keeps no log file).
class StateLines : public BackupProgress {
public:
    // Keeps a reference, so the vector must outlive this object and the log built on it.
    explicit StateLines(std::vector<std::string>& lines) : m_lines(lines) {}
    void OnStateChange(const std::string& text) override { m_lines.push_back(text); }
    // What finishing or rolling back a killed restore did; a state is told above.
    void OnLogLine(const std::string& line) override
    {
        // PutBack counts these lines to decide whether a restore was recovered, so the prefix has
        // to match what the recovery logs.
        if (line.starts_with("recovered: "))
            m_lines.push_back(line);
    }

private:
    std::vector<std::string>& m_lines;
};

// Names must match exactly, case included; the first unknown one stops the request. An empty list
// passes.
void RequireKnown(const std::vector<std::string>& named, const std::vector<LumInstance::Tablespace>& tablespaces)
{
    for (const std::string& name : named) {
        if (std::any_of(tablespaces.begin(), tablespaces.end(),
                        [&](const LumInstance::Tablespace& tablespace) { return tablespace.name == name; }))
            continue;
        std::string known;
        for (const LumInstance::Tablespace& tablespace : tablespaces)
            known += (known.empty() ? "" : ", ") + tablespace.name;
        throw JobError("The instance has no tablespace " + name + "; its tablespaces are " +
                       (known.empty() ? std::string("none") : known) + ". Name one of them. Nothing was changed.");
    }
}

// What the rule leaves as it is, among what the person asked about.
std::vector<std::string> LeftAsTheyAre(const LumInstance::State& state,
                                       const std::vector<LumInstance::Tablespace>& tablespaces,
                                       const LeftStateFilter& filter)
{
    std::vector<std::string> notes;
    // A closed instance with a positive process gets no note here, because the recovery deals with
    // it.
    if (!state.open && state.process <= 0)
        notes.push_back("the instance is closed by hand (no backup run marked it); left as it is");
    for (const LumInstance::Tablespace& tablespace : tablespaces) {
        if (!filter.Takes(tablespace.name))
            continue;
        // Any status other than OFFLINE is worded as in backup; the ONLINE branch below never uses
        // this text.
        const std::string held = tablespace.status == "OFFLINE" ? "offline" : "in backup";
        if (tablespace.status == "ONLINE") {
            // Without names, a note for each online tablespace would bury the states that matter.
            if (!filter.TakesInstance())
                notes.push_back("the tablespace " + tablespace.name + " is online; there is nothing to put back");
        } else if (tablespace.statusProcess <= 0) {
            // OFFLINE with statusProcess 0 gives a note that it is offline by hand; with 4711 it
            // gives none, since a run marked it.
            notes.push_back("the tablespace " + tablespace.name + " is " + held +
                            " by hand (no backup run marked it); left as it is");
        }
    }
    return notes;
}

void PutBack(CoMazSes& session, const std::vector<std::string>& named, EndBackupReport& report)
{
    LumInstance& instance = session.Instance();
    // An optional, so that the lock can be taken inside the try and still be held until the
    // function returns.
    std::optional<BackupLock> lock;
    try {
        lock.emplace(instance.Folder());
    } catch (const BackupLockHeld&) {
        throw JobError("A backup run of this instance is running now (it holds '" + instance.Folder() +
                       "/backup.lock'): the states it set are its own, and it puts them back itself when it ends. "
                       "Wait until it has finished, or stop it (Ctrl-C or SIGTERM) and it puts them back. Nothing "
                       "was changed.");
    }
    // A killed restore's files are made whole (old or new) before any of its
    // tablespaces comes back online, whatever the person named.
    std::vector<std::string> restoreLines;
    {
        // Collected apart from the report, so that lines here show that a restore was recovered.
        StateLines told(restoreLines);
        BackupLog restoreLog(told);
        RecoverLeftRestore(instance, restoreLog);
    }
    // Read after the restore recovery, so the checks and notes below see the states it left.
    const std::vector<LumInstance::Tablespace> tablespaces = instance.Tablespaces();
    RequireKnown(named, tablespaces);
    const LeftStateFilter filter{named};
    const LumInstance::State state = instance.CurrentState();
    // A closed instance takes no tablespace statement: it has to be opened first.
    if (!state.open && !filter.TakesInstance())
        throw JobError("The instance is closed " +
                       (state.process > 0 ? "by " + LeftByRun(state.process) +
                                                ", and no tablespace can be changed while it is. Run end-backup "
                                                "without --tablespace: it opens the instance first."
                                          : std::string("by hand, and no tablespace can be changed while it is. Open "
                                                        "it first.")) +
                       " Nothing was changed.");
    // Has to be taken before the move on the next line empties the vector.
    const bool restoreRecovered = !restoreLines.empty();
    report.lines = std::move(restoreLines);
    for (std::string& note : LeftAsTheyAre(state, tablespaces, filter))
        report.lines.push_back(std::move(note));
    // Appends to the same report, so the order is restore lines, notes, then states put back.
    StateLines progress(report.lines);
    BackupLog log(progress);
    const size_t putBack = BackupStates::RecoverLeftStates(session, log, filter);
    // Notes do not count as work: one tablespace set offline by hand yields its note and this line
    // too.
    if (putBack == 0 && !restoreRecovered)
        report.lines.push_back(std::string("There was nothing to put back: no backup run that is gone left a state") +
                               (named.empty() ? "" : " on the tablespaces named") + ".");
}

} // namespace

EndBackupReport EndLeftBackup(CoMazSes& session, const std::vector<std::string>& tablespaces)
{
    EndBackupReport report;
    try {
        PutBack(session, tablespaces, report);
        report.ok = true;
    } catch (...) {
        // Called inside the handler, while the exception is still the current one. Lines gathered
        // before the failure stay in the report.
        report.problem = CurrentFailureText();
    }
    return report;
}

// The process is looked up last, so a mark of 0 or less, set by hand, never reaches
// RunProcessIsGone.
bool LeftByGoneRun(const LumInstance::Tablespace& tablespace)
{
    return tablespace.status != "ONLINE" && tablespace.statusProcess > 0 && RunProcessIsGone(tablespace.statusProcess);
}

// Tests run from cheapest to dearest: online, then by hand, then whether the marking process still
// exists.
std::string DescribeTablespaceState(const LumInstance::Tablespace& tablespace)
{
    if (tablespace.status == "ONLINE")
        return {};
    const std::string held = tablespace.status == "OFFLINE" ? "offline" : "in backup";
    if (tablespace.statusProcess <= 0)
        return held + ", set by hand";
    return LeftByGoneRun(tablespace) ? held + ", left by a backup run that is gone"
                                     : held + ", set by a backup run that is running";
}
