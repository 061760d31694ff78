#pragma once
// A demo instance with real bytes, backed up by the real runner to each
// kind of destination, then restored by the real restore: what each
// datafile holds is told by its SHA-256, and whatever a restore leaves
// beside the datafiles is listed.

#include <map>
#include <string>
#include <vector>

#include "jobs/restore_runner.h"
#include "tests/jobs/job_fixture.h"

enum class Kind { Folder, Tape, Command };

class RestoreTest : public JobTest {
protected:
    static const char* KindName(Kind kind);

    // Backs the tablespaces up (mode as Definition takes it); the options that name the backup to restore from.
    RestoreOptions BackUp(const std::string& mode, const std::vector<std::string>& tablespaces, Kind kind);
    // Each datafile's SHA-256 (or "missing"), by path.
    std::map<std::string, std::string> Digests();
    // Every datafile gets its demo bytes again, as the fixture made them.
    void Refill();
    // The datafiles of these tablespaces get other bytes (and another size).
    void Scribble(const std::vector<std::string>& tablespaces);
    // The restore as the console runs it with --yes; progress records what it told.
    BackupResult Restore(RestoreOptions options, RecordingProgress& progress);
    BackupResult Restore(RestoreOptions options);
    // Anything a restore writes beside the datafiles or in the instance folder that is still there.
    std::vector<std::string> Leftovers();
    // Each tablespace's files are all as in before or all as in after, never a mix; the ones that are neither named.
    std::string Mixed(const std::map<std::string, std::string>& before,
                      const std::map<std::string, std::string>& after);
    std::vector<std::string> DatafilesOf(const std::string& tablespace);
    // Runs a statement of the instance's language through a session of its own.
    void Execute(const std::string& statement);

    std::string Store() const { return (Work() / "store").string(); }
};
