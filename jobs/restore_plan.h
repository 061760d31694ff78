#pragma once
// What a restore will do, worked out from a verified backup's manifest and
// checked against the instance before anything changes: the backup is of
// this instance; each chosen tablespace (all of the backup's when none is
// named) is in it, and the instance has it with exactly the backup's
// datafiles, each a plain file (or missing) in a folder that can be
// written; nothing is in the way of the names a restore writes beside
// them; each file system has room for the new copies while the files they
// replace are kept; and the states it needs can be set: SYSTEM is
// restored with the instance closed, any other tablespace offline. A
// restore into a folder of its own (a test restore) checks that the
// folder is new or empty and none of the instance's. A refusal raises
// JobError saying what differs and what to do.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "jobs/manifest.h"
#include "jobs/restore_swap.h"

class LumInstance;

struct RestoreChoice {
    std::vector<std::string> tablespaces; // as named; empty: all of the backup's
    std::string toFolder;                 // a test restore's folder; empty: into the instance
    bool leftStatesPutBack = false;       // a dry run counts the states a killed run left as put back
    bool staged = false;                  // the copies are written already (from tape): no room or leftovers to check
    std::set<std::string> journalled;     // names a killed restore's journal holds, which the restore clears first
};

struct RestorePlan {
    std::string from; // the backup, as texts name it: "the folder F", "the tape T", ...
    Manifest manifest;
    std::vector<std::string> tablespaces; // chosen, in the backup's order
    std::vector<RestoreTarget> targets;   // in the backup's order
    std::uint64_t totalBytes = 0;
    std::string toFolder;                    // absolute, for a test restore
    bool makesFolder = false;                // the test restore's folder is new
    bool closesInstance = false;             // for SYSTEM: closed for the swap, opened after it
    bool instanceClosed = false;             // closed before the restore, and stays so
    std::vector<std::string> takenOffline;   // for their swap, online again after it
    std::vector<std::string> offlineAlready; // and stay offline
};

// Refuses a backup of another instance; nothing else is looked at before.
void CheckBackupOfInstance(const Manifest& manifest, const std::string& from, LumInstance& instance);

RestorePlan PlanRestore(const Manifest& manifest, const std::string& from, LumInstance& instance,
                        const RestoreChoice& choice);

// Before a tape is read (its manifest comes last): every datafile of the
// chosen tablespaces (all of the instance's when none is named) as a
// target, under the stored name a run gives it, checked as the plan
// checks it; the plan made once the manifest is read keeps those it
// holds.
struct TapeCandidate {
    RestoreTarget target;
    std::string refusal; // why it cannot be restored, as PlanRestore would say it; empty when it can
};
std::vector<TapeCandidate> TapeCandidates(LumInstance& instance, const RestoreChoice& choice);

// The folder of a test restore, absolute: refused unless it is new (in a
// folder that exists) or empty, and none of the instance's files or
// folders; makes tells whether the restore makes it. With staged, it may
// hold the copies already.
std::string TestRestoreFolder(LumInstance& instance, const std::string& folder, bool staged, bool& makes);

// The plan as the log and a dry run show it, one line each.
std::vector<std::string> DescribeRestorePlan(const RestorePlan& plan);
// "USERS, TOOLS and INDX".
std::string Listed(const std::vector<std::string>& names);
