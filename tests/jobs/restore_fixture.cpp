/*
 * Takes a demo instance through backup, damage and restore, and tells what its datafiles hold at
 * each point. BackUp runs a backup and turns its result into RestoreOptions, which a test may
 * change before Restore adds the instance, log and history paths and runs it. The maps from
 * Digests tie the rest together: a test takes one before and one after the damage, and Mixed holds
 * the current one against both. Leftovers goes by file names alone, so it also finds files that a
 * test planted.
 */
#include "tests/jobs/restore_fixture.h"

#include <filesystem>

#include "jobs/sha256.h"
#include "lumsql/datafilecontent.h"
#include "lumsql/luminstance.h"

namespace fs = std::filesystem;

const char* RestoreTest::KindName(Kind kind)
{
    return kind == Kind::Folder ? "run folder" : kind == Kind::Tape ? "tape" : "command";
}

RestoreOptions RestoreTest::BackUp(const std::string& mode, const std::vector<std::string>& tablespaces, Kind kind)
{
    // The cp of Kind::Command copies into this folder without making it, so it must exist before
    // the run.
    fs::create_directories(Store());
    const std::string tape = (Work() / "backup.tar").string();
    const CopyProcedure procedure = kind == Kind::Folder ? CopyProcedure::ToDirectory
                                    : kind == Kind::Tape ? CopyProcedure::ToTape
                                                         : CopyProcedure::UsingCommand;
    BackupDefinition definition = Definition(mode, tablespaces, procedure, kind == Kind::Folder ? Store() : tape);
    if (kind == Kind::Command)
        definition.commandWords = {"cp", "%s", Store() + "/"};
    RecordingProgress progress;
    const BackupResult backup = Run(definition, progress);
    // An ASSERT cannot be used in a function that returns a value, so a failed backup is reported
    // here and the options are still built.
    EXPECT_EQ(backup.outcome, BackupOutcome::Complete) << backup.text;
    RestoreOptions options;
    if (kind == Kind::Folder)
        options.runFolder = backup.folder;
    else if (kind == Kind::Tape)
        options.tape = tape;
    else {
        // Here the backup's folder field holds the path of the manifest file itself. In the fetch
        // command below, sh takes the first word after the script as $0, so $0 is the store, $1
        // the stored name and $2 the destination.
        options.manifest = backup.folder;
        // The file the copy command got, fetched from where it put it.
        options.fetchCommand = {"sh", "-c", "cp \"$0/$(basename \"$1\")\" \"$2\"", Store(), "%s", "%d"};
    }
    return options;
}

std::map<std::string, std::string> RestoreTest::Digests()
{
    std::map<std::string, std::string> digests;
    for (const LumInstance::Tablespace& tablespace : Instance().Tablespaces()) {
        // A lost datafile keeps its key, because Mixed looks every path up with at(), which throws
        // on an absent one.
        for (const std::string& datafile : tablespace.datafiles)
            digests[datafile] = fs::exists(datafile) ? Sha256OfFile(datafile) : "missing";
    }
    return digests;
}

void RestoreTest::Refill() { LumFillDatafiles(Instance(), kDatafileBytes); }

// The path is part of the bytes, so no two scribbled datafiles share a digest, and scribbling
// again gives the same digests as before.
void RestoreTest::Scribble(const std::vector<std::string>& tablespaces)
{
    for (const std::string& tablespace : tablespaces) {
        for (const std::string& datafile : DatafilesOf(tablespace))
            WriteFileBytes(datafile, "scribbled over " + datafile);
    }
}

BackupResult RestoreTest::Restore(RestoreOptions options, RecordingProgress& progress)
{
    options.instanceFolder = InstanceFolder();
    options.logFolder = LogFolder();
    options.commandTimeoutSeconds = 20;
    // Only the history file can be chosen by the caller; the instance folder, log folder and
    // timeout are overwritten.
    if (options.historyFile.empty())
        options.historyFile = HistoryFile();
    progress.instanceFolder = options.instanceFolder;
    BackupCancel cancel{false};
    return RestoreFromBackup(options, progress, cancel);
}

BackupResult RestoreTest::Restore(RestoreOptions options)
{
    RecordingProgress progress;
    return Restore(std::move(options), progress);
}

std::vector<std::string> RestoreTest::Leftovers()
{
    std::vector<std::string> left;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(InstanceFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".sorv-restore") || name.ends_with(".sorv-before") || name.starts_with("restore.journal"))
            left.push_back(entry.path().string());
    }
    return left;
}

std::string RestoreTest::Mixed(const std::map<std::string, std::string>& before,
                               const std::map<std::string, std::string>& after)
{
    std::string mixed;
    const std::map<std::string, std::string> now = Digests();
    for (const LumInstance::Tablespace& tablespace : Instance().Tablespaces()) {
        size_t old = 0;
        size_t restored = 0;
        for (const std::string& datafile : tablespace.datafiles) {
            // A file that is the same in both maps counts for both sides. With three files, one
            // such, one old and one restored, both counts are 2, neither reaches 3, and the
            // tablespace is reported.
            old += now.at(datafile) == before.at(datafile);
            restored += now.at(datafile) == after.at(datafile);
            if (now.at(datafile) != before.at(datafile) && now.at(datafile) != after.at(datafile))
                mixed += datafile + " is neither the old file nor the backup's; ";
        }
        if (old != tablespace.datafiles.size() && restored != tablespace.datafiles.size())
            mixed += tablespace.name + " has " + std::to_string(old) + " old and " + std::to_string(restored) +
                     " restored files; ";
    }
    return mixed;
}

std::vector<std::string> RestoreTest::DatafilesOf(const std::string& tablespace)
{
    for (const LumInstance::Tablespace& found : Instance().Tablespaces()) {
        if (found.name == tablespace)
            return found.datafiles;
    }
    // An unknown name gives an empty list, so callers that take front() or an index must name a
    // tablespace that exists.
    return {};
}

void RestoreTest::Execute(const std::string& statement) { LumInstance::Open(InstanceFolder())->Execute(statement); }
