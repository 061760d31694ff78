#pragma once
// Where a restore reads the backup from, and how each copy is written
// beside its target: created exclusively under its temporary name (never
// through a link), hashed as it is written, synced, and compared with the
// manifest before anything may take it. A run folder is checked whole
// before the restore begins; a tape is checked in the one pass that
// writes its copies; a per-file command's manifest is checked on its own,
// and each file it fetches when it is fetched.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jobs/backup_check.h"
#include "jobs/copy_procedure.h"
#include "jobs/restore_swap.h"

// The backup does not agree with its manifest (or is none a restore may
// use): a refusal, not a failure of the restore.
class BackupDisagrees : public JobError {
public:
    using JobError::JobError;
};

// The manifest of a run folder that verifies whole (CheckRunFolder), with
// its own digest; raises BackupDisagrees naming every disagreement.
Manifest VerifiedRunFolder(const std::string& folder);
// The same for a tape stream, read without writing anything (a dry run).
Manifest VerifiedTape(const std::string& device);
// The manifest of a check that found the backup whole; raises BackupDisagrees.
Manifest VerifiedManifest(const BackupCheck& check);
// The manifest a run through a command wrote beside its log, read and
// checked on its own: whole, with its digest, of such a run, no partial one.
Manifest CommandRunManifest(const std::string& path);
// Every disagreement of a check, as one text.
std::string Disagreements(const BackupCheck& check);

class RestoreSource {
public:
    virtual ~RestoreSource() = default;
    // "the folder F", "the command C with the manifest M".
    virtual std::string From() const = 0;
    // Writes target.temporary from the backup. Raises BackupDisagrees when
    // the bytes are not the manifest's, JobError when the copy cannot be
    // made; the temporary is then gone.
    virtual void Stage(const RestoreTarget& target, CopyContext& context) = 0;
};

std::unique_ptr<RestoreSource> MakeFolderSource(const std::string& folder);
// words: %s is the file's name in the manifest (the path the copy command
// got), %d the temporary to fill; each word must hold one of them, and both appear.
std::unique_ptr<RestoreSource> MakeCommandSource(const std::vector<std::string>& words, const std::string& manifestPath,
                                                 int timeoutSeconds);
// Empty when the words can fetch, else what is missing.
std::string FetchCommandProblem(const std::vector<std::string>& words);

// A tape member written to a temporary by the one pass.
struct StagedMember {
    std::string temporary;
    std::string sha256;
    std::uint64_t size = 0;
};
struct TapeStaging {
    BackupCheck check;
    std::map<std::string, StagedMember> staged; // by member name
};
// Which target a member is written for: null for none (its bytes are only
// hashed). Asked once per member name; the target's temporary is what is
// written, its datafile the file whose permissions the copy takes.
using MemberTarget = std::function<const RestoreTarget*(const std::string& member)>;
// Reads the tape once, checking it as verify-backup does, and writes each
// member that has a target into the target's temporary. Raises JobError
// when a copy cannot be written; the caller then removes the temporaries.
TapeStaging StageFromTape(const std::string& device, const MemberTarget& targetFor, CopyContext& context);
// The target's temporary, made exclusively and never through a link, with
// the permissions (and, where this user may give it, the owner) of the
// file it replaces. Raises JobError.
FileDescriptor CreateTemporary(const RestoreTarget& target);
// A copy's bytes against the manifest's; raises BackupDisagrees.
void CheckCopy(const RestoreTarget& target, const std::string& sha256, std::uint64_t size, const std::string& what);
