#pragma once
// The journal of a restore into the instance, <instance>/restore.journal:
// written and synced before the first temporary copy is made, and again at
// each change of phase, it names every datafile the restore replaces with
// its temporary and kept names, and which tablespaces have all their files
// swapped in. A restore that was killed is finished or rolled back from it
// by the next command that takes the instance's lock (a restore, a backup
// run), so that every datafile is the old file or the verified new one,
// never a mix within a tablespace: a tablespace whose swap was complete
// keeps the backup's files; any other has its files put back.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "jobs/backup_log.h"
#include "jobs/restore_swap.h"

class LumInstance;

struct RestoreJournal {
    enum class Phase {
        Staging,     // temporary copies being written; no datafile replaced yet
        Swapping,    // datafiles being replaced, tablespace by tablespace
        Finishing,   // every file swapped in; the kept files being removed
        RollingBack, // the restore failed: every file being put back
    };
    long long process = 0;
    std::string from; // the backup, as the log names it
    Phase phase = Phase::Staging;
    std::vector<RestoreTarget> targets;
    std::set<std::string> swapped; // the tablespaces whose every file is swapped in
};

std::string RestoreJournalPath(const std::string& instanceFolder);

// Puts the journal in place of the one there (if any): written under a
// temporary name, synced, renamed, and the instance folder synced.
void WriteRestoreJournal(const std::string& instanceFolder, const RestoreJournal& journal);
void RemoveRestoreJournal(const std::string& instanceFolder);
// Nothing when there is none; raises JobError when it cannot be read or
// does not hold together (its digest, its lines).
std::optional<RestoreJournal> ReadRestoreJournal(const std::string& instanceFolder);

// With the instance's lock held: finishes or rolls back a restore that was
// killed, logging each step. Raises JobError, changing nothing, when the
// journal names a file that is no datafile of its tablespace (or under
// another name than a restore gives it), and when a step fails.
void RecoverLeftRestore(LumInstance& instance, BackupLog& log);
// What RecoverLeftRestore would do, as one sentence for a dry run's plan;
// empty when nothing was left.
std::string LeftRestore(const std::string& instanceFolder);
