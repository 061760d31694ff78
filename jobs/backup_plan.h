#pragma once
// What a run will do, worked out from the script and checked against the
// instance before anything changes: the script is for this instance, each
// tablespace exists with exactly the files the dictionary lists for it,
// SYSTEM stays online while the instance is open, the destination can take
// the files and has room for them. A refusal raises JobError saying what
// differs and what to do.

#include <cstdint>
#include <string>
#include <vector>

#include "bdf/backupdefinition.h"
#include "jobs/copy_procedure.h"

class LumInstance;

struct BackupPlan {
    BackupDefinition definition;
    std::vector<PlannedFile> files; // in the script's order
    std::uint64_t totalBytes = 0;
    bool closesInstance = false; // false also when the instance was closed before the run
};

// A dry run changes nothing, so a state a killed run left is still there
// when it plans; leftStatesPutBack counts such states as put back, as the
// real run does before its plan.
BackupPlan PlanBackup(const BackupDefinition& definition, LumInstance& instance, bool verify,
                      bool leftStatesPutBack = false);

// The states a killed run left (marked with its process), as the log shows them.
std::vector<std::string> LeftStates(LumInstance& instance);

// The plan as the log and a dry run show it, one line each.
std::vector<std::string> DescribePlan(const BackupPlan& plan);

// A name in the run folder or tar stream for each file: "<tablespace>/<name>",
// made unique, never ending in the temporary suffix, and never one of the
// run's own files. A restore gives the same names, to find a file on tape.
void NameStoredFiles(std::vector<PlannedFile>& files);

// The procedure's name on line 10.
std::string ProcedureName(const BackupPlan& plan);
