#pragma once
// The layout of the instance's dictionary, step by step. A new dictionary is
// made by running every step in order; one made by an older console is
// brought up to date when it is opened, in one transaction, keeping all its
// data. The dictionary records the last step it has (PRAGMA user_version).

#include <span>

struct sqlite3;

namespace lumdb {

struct LayoutStep {
    int version;     // the layout the dictionary has once the step ran
    const char* sql; // one or more statements; may add tables, columns and indexes
};

// Every step, oldest first; the last one's version is the current layout.
std::span<const LayoutStep> LayoutSteps();
int CurrentLayout();

// Runs the steps after version, inside the caller's transaction, and records
// the new version. Refusals raise COleDispatchException.
void UpgradeLayout(sqlite3* db, int version);

} // namespace lumdb
