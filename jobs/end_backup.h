#pragma once
// end-backup: puts back, on a person's word, the states a backup run left
// when it was killed (a tablespace offline or in backup, the instance
// closed), without waiting for the next run to do it. It takes the runs'
// lock, so the states of a run that is alive are never touched, and puts
// back by the rule a run uses at its start (BackupStates::RecoverLeftStates):
// only what a run marked with its process; a state set by hand stays.

#include <string>
#include <vector>

#include "lumsql/luminstance.h"

class CoMazSes;

struct EndBackupReport {
    bool ok = false;
    std::vector<std::string> lines; // what was put back or left as it is, one state a line
    std::string problem;            // when not ok: what stopped it, and what to do
};

// With tablespaces named, only their states are put back (the instance's
// stays); a name the instance does not have is refused before anything changes.
EndBackupReport EndLeftBackup(CoMazSes& session, const std::vector<std::string>& tablespaces);

// Whether end-backup has the tablespace's state to put back: it is offline
// or in backup, marked by a run whose process is gone.
bool LeftByGoneRun(const LumInstance::Tablespace& tablespace);
// "offline, left by a backup run that is gone", "in backup, set by a backup
// run that is running", "offline, set by hand"; empty for one online.
std::string DescribeTablespaceState(const LumInstance::Tablespace& tablespace);
