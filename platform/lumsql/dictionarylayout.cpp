#include "lumsql/dictionarylayout.h"

#include <string>

#include "lumsql/dictionarydb.h"

namespace lumdb {

namespace {

// The rules are checked by the instance itself, so that every refusal has
// a description; the constraints only guard the file against other writers.
constexpr const char* kFirstLayout = R"(
CREATE TABLE instance (
    name TEXT NOT NULL CHECK (name <> '')
);
CREATE TABLE log_group (
    group_no INTEGER PRIMARY KEY CHECK (group_no > 0),
    size_kb INTEGER NOT NULL CHECK (size_kb >= 0)
);
CREATE TABLE log_member (
    file_name TEXT PRIMARY KEY CHECK (file_name <> ''),
    group_no INTEGER NOT NULL REFERENCES log_group (group_no),
    seq INTEGER NOT NULL UNIQUE
);
CREATE INDEX log_member_by_group ON log_member (group_no, seq);
CREATE TABLE tablespace (
    name TEXT PRIMARY KEY CHECK (name <> ''),
    seq INTEGER NOT NULL UNIQUE
);
CREATE TABLE datafile (
    file_name TEXT PRIMARY KEY CHECK (file_name <> ''),
    tablespace TEXT NOT NULL REFERENCES tablespace (name),
    seq INTEGER NOT NULL UNIQUE
);
)";

// Each lookup of the repository's queries and of the statement rules has an
// index: members by group (above, with their order), files and names by
// their primary keys, order by the unique seq columns, and here the
// datafiles of one tablespace in their order.
constexpr const char* kDatafilesByTablespace = R"(
CREATE INDEX datafile_by_tablespace ON datafile (tablespace, seq);
)";

// The states a backup sets: the instance open or closed, each tablespace
// online, offline or in backup, with the process of the run that set them
// so that a state left by a killed run can be told from one in use.
constexpr const char* kBackupStates = R"(
ALTER TABLE instance ADD COLUMN state TEXT NOT NULL DEFAULT 'OPEN' CHECK (state IN ('OPEN', 'CLOSED'));
ALTER TABLE instance ADD COLUMN state_pid INTEGER NOT NULL DEFAULT 0;
ALTER TABLE tablespace ADD COLUMN status TEXT NOT NULL DEFAULT 'ONLINE'
    CHECK (status IN ('ONLINE', 'OFFLINE', 'BACKUP'));
ALTER TABLE tablespace ADD COLUMN status_pid INTEGER NOT NULL DEFAULT 0;
)";

// To change the layout, append one row: the next version and the SQL that
// takes a dictionary of the previous version to it (ALTER TABLE ... ADD
// COLUMN with a default for the rows already there, CREATE INDEX, ...).
// Never edit a row that has shipped: dictionaries out there are at it.
constexpr LayoutStep kSteps[] = {
    {1, kFirstLayout},
    {2, kDatafilesByTablespace},
    {3, kBackupStates},
};

} // namespace

std::span<const LayoutStep> LayoutSteps() { return kSteps; }

int CurrentLayout() { return kSteps[std::size(kSteps) - 1].version; }

void UpgradeLayout(sqlite3* db, int version)
{
    for (const LayoutStep& step : kSteps) {
        if (step.version <= version)
            continue;
        Exec(db, step.sql, "be brought to layout " + std::to_string(step.version));
    }
    Exec(db, ("PRAGMA user_version = " + std::to_string(CurrentLayout())).c_str(), "record its layout");
}

} // namespace lumdb
