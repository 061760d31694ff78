#pragma once
// The three ways a run stores its files. Each takes the planned files one
// by one; a file counts as stored only once its check has passed, and that
// check may run on a thread of its own while the next file is copied. A
// failure raises JobError, and the run then asks the procedure to keep
// what was verified (Abandon) instead of completing.

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "jobs/backup_log.h"
#include "jobs/backup_progress.h"
#include "jobs/joberror.h"
#include "jobs/manifest.h"

struct PlannedFile {
    std::string tablespace;
    std::string path;
    std::uint64_t size = 0;
    std::string stored; // "<tablespace>/<name>", unique in the run
};

// What every procedure reports to and is stopped by.
struct CopyContext {
    BackupProgress& progress;
    const BackupCancel& cancel;
    BackupLog& log;
};

class JobCancelled : public JobError {
public:
    using JobError::JobError;
};

// A stored file whose check is still running; get() gives its entry once
// verified, or raises JobError saying why it is not.
using PendingFile = std::future<ManifestEntry>;

class CopyProcedureRun {
public:
    virtual ~CopyProcedureRun() = default;
    // Where the files go, for the plan and the log.
    virtual std::string Destination() const = 0;
    // Makes the run folder, opens the tape or checks nothing; raises JobError.
    virtual void Begin() = 0;
    virtual PendingFile Copy(const PlannedFile& file) = 0;
    // Writes the manifest and marks the backup whole; returns where it is.
    virtual std::string Complete(const Manifest& manifest) = 0;
    // Keeps the files verified so far in a partial manifest, leaves the
    // backup marked incomplete; returns where that is. Never raises.
    virtual std::string Abandon(const Manifest& verified) = 0;
};

std::unique_ptr<CopyProcedureRun> MakeDirectoryCopy(const std::string& destination, const std::string& runName,
                                                    CopyContext context);
// The tape stream is read back and compared at the end when verify is set;
// a run that fails leaves its partial manifest at manifestPath + ".partial".
std::unique_ptr<CopyProcedureRun> MakeTapeCopy(const std::string& device, bool verify, const std::string& manifestPath,
                                               CopyContext context);
// The command's words with %s in at least one; its manifest goes to
// manifestPath (".partial" added when the run fails).
std::unique_ptr<CopyProcedureRun> MakeCommandCopy(const std::vector<std::string>& words,
                                                  const std::string& manifestPath, int timeoutSeconds,
                                                  CopyContext context);
// A word of the command as it is run for the file at path: each %s replaced by path.
std::string CommandWordFor(const std::string& word, const std::string& path);
