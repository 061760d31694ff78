/*
 * Works out and checks what a restore will do before it does any of it. PlanRestore picks the
 * tablespaces, makes one target per manifest entry, and hands the plan to PlanIntoInstance or
 * PlanIntoFolder, which fill in the file names and check that the files can go there and fit. What
 * stands in the way ends in a JobError, so a plan that is returned has passed its checks.
 * TapeCandidates builds its targets from the dictionary instead of a manifest, and keeps a refusal
 * with each file where the others throw. DescribeRestorePlan words a finished plan for a person to
 * read.
 */
#include "jobs/restore_plan.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "jobs/backup_plan.h"
#include "jobs/instance_files.h"
#include "jobs/joberror.h"
#include "lumsql/luminstance.h"

namespace fs = std::filesystem;

namespace {

// Room kept free beyond the copies themselves, for the file system's own needs.
std::uint64_t Margin(std::uint64_t total, size_t files) { return total / 100 + 1024 * 1024 + files * 1024; }

// Adds the promise that nothing was changed, so it may be called only before the first change. The
// text must be a whole sentence, since another one follows it.
[[noreturn]] void Refuse(const std::string& text) { throw JobError(text + " Nothing was changed."); }

std::string Bytes(std::uint64_t bytes) { return std::to_string(bytes) + " B"; }

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The tablespaces named (each once), in the backup's order; all of the backup's when none is.
std::vector<std::string> Chosen(const Manifest& manifest, const RestoreChoice& choice, const std::string& from)
{
    for (const std::string& name : choice.tablespaces) {
        if (!Contains(manifest.tablespaces, name))
            Refuse("The backup in " + from + " holds no tablespace " + name + "; it holds " +
                   Listed(manifest.tablespaces) + ".");
    }
    std::vector<std::string> chosen;
    // Walking the manifest and not the choice is what gives the order and drops repeats: a backup
    // of A, B, C with C, A, C chosen gives A, C.
    for (const std::string& name : manifest.tablespaces) {
        if (choice.tablespaces.empty() || Contains(choice.tablespaces, name))
            chosen.push_back(name);
    }
    return chosen;
}

// Why the datafile cannot be replaced by a swap, or empty; fills in what the swap needs.
std::string ProblemOf(RestoreTarget& target, const RestoreChoice& choice)
{
    const std::string& path = target.datafile;
    // Filled in before the first check, so that a target which is refused still has both names.
    target.temporary = TemporaryNameOf(path);
    target.kept = KeptNameOf(path);
    if (path.empty() || path.front() != '/')
        return "The datafile '" + path + "' of " + target.tablespace +
               " is not an absolute path, so where its copy goes cannot be told.";
    struct stat status {};
    // lstat looks at the name itself. With stat a symbolic link would pass as the file it points
    // to, and the test for a link below could not work.
    target.existed = lstat(path.c_str(), &status) == 0;
    // Only ENOENT means a missing datafile, which is no problem: the restore puts one there. Other
    // errors leave it unknown what is at the path.
    if (!target.existed && errno != ENOENT)
        return "The datafile '" + path + "' cannot be examined: " + std::strerror(errno) + ".";
    if (target.existed && S_ISLNK(status.st_mode))
        return "The datafile '" + path + "' of " + target.tablespace +
               " is a symbolic link. A restore replaces a file, never a link, so that the backup's copy cannot end "
               "up elsewhere: give the dictionary the file's real path, or copy it back by hand.";
    if (target.existed && !S_ISREG(status.st_mode))
        return "The datafile '" + path + "' of " + target.tablespace + " is not a regular file.";
    if (target.existed && status.st_nlink > 1)
        return "The datafile '" + path + "' of " + target.tablespace + " has " + std::to_string(status.st_nlink) +
               " names (hard links). Its replacement would leave the others with the old bytes: remove the other "
               "names first.";
    const std::string folder = FolderOf(path);
    struct stat folderStatus {};
    if (stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode))
        return "The folder '" + folder + "' of the datafile '" + path + "' is missing. Make it, then restore again.";
    // Making and renaming files takes the right to write to and to search the folder, whatever the
    // mode of the datafile itself.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "The folder '" + folder + "' of the datafile '" + path +
               "' is closed to writing for this user, so the copy cannot be put beside it.";
    // A taken name is refused only when nothing accounts for it. With staged set, the restore's
    // own copies may already stand under these names; a name in choice.journalled belongs to a
    // restore whose journal is known.
    if (!choice.staged) {
        for (const std::string& name : {target.temporary, target.kept}) {
            if (NameTaken(name) && !choice.journalled.count(name))
                return "'" + name +
                       "' exists beside the datafile, and no restore journal of this instance names "
                       "it. Look at it (an earlier restore of another console may have left it), "
                       "remove it, then restore again.";
        }
    }
    return {};
}

// Adds up the needs per file system, because folders on one device share its free space: two
// copies of 6 GB each fit singly into 10 GB, but not together. The advice ends the message, since
// the way out differs between a restore into the instance and one into a folder.
void CheckRoom(const std::vector<RestoreTarget>& targets, const std::string& advice)
{
    struct Need {
        std::string folder;
        std::uint64_t bytes = 0;
        size_t files = 0;
    };
    std::map<dev_t, Need> needs;
    for (const RestoreTarget& target : targets) {
        const std::string folder = FolderOf(target.datafile);
        struct stat status {};
        if (stat(folder.c_str(), &status) != 0)
            throw JobError::FromErrno("The folder '" + folder + "' cannot be examined");
        Need& need = needs[status.st_dev];
        // The first folder seen on a device speaks for the whole device, both in statvfs and in
        // the message.
        if (need.folder.empty())
            need.folder = folder;
        need.bytes += target.entry.size;
        ++need.files;
    }
    for (const auto& [device, need] : needs) {
        struct statvfs space {};
        if (statvfs(need.folder.c_str(), &space) != 0)
            throw JobError::FromErrno("The free space in '" + need.folder + "' cannot be found out");
        // f_bavail counts the blocks an ordinary user may take, in units of f_frsize. The cast
        // comes first so that the product is worked out in 64 bits.
        const std::uint64_t free = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
        // For one file of 104857600 bytes the margin is 1048576 + 1048576 + 1024 = 2098176, so
        // 106955776 bytes must be free. The files to be replaced are not subtracted, as they are
        // still there while the copies are written.
        const std::uint64_t needed = need.bytes + Margin(need.bytes, need.files);
        if (free < needed)
            Refuse("The file system of '" + need.folder + "' has " + std::to_string(free) +
                   " bytes free, but the restore needs " + std::to_string(needed) + " there (" +
                   std::to_string(need.bytes) + " for the new copies of " + std::to_string(need.files) +
                   " files, which are written while the files they replace are kept). " + advice);
    }
}

// Decides what has to be closed or taken offline for the swap. A closed instance needs nothing,
// and restoring SYSTEM closes the whole instance, so both return before single tablespaces are
// looked at and leave the two offline lists empty.
void PlanStates(RestorePlan& plan, LumInstance& instance, bool leftStatesPutBack)
{
    LumInstance::State state = instance.CurrentState();
    // With leftStatesPutBack, a state that carries a process number is planned as if it were put
    // back already: the instance counts as open here, and a tablespace as ONLINE below, whatever
    // is recorded now.
    if (leftStatesPutBack && state.process > 0)
        state.open = true;
    if (!state.open) {
        plan.instanceClosed = true;
        return;
    }
    if (Contains(plan.tablespaces, "SYSTEM")) {
        plan.closesInstance = true;
        return;
    }
    for (const LumInstance::Tablespace& tablespace : instance.Tablespaces()) {
        if (!Contains(plan.tablespaces, tablespace.name))
            continue;
        const std::string status =
            leftStatesPutBack && tablespace.statusProcess > 0 ? std::string("ONLINE") : tablespace.status;
        if (status == "ONLINE")
            plan.takenOffline.push_back(tablespace.name);
        else if (status == "OFFLINE")
            plan.offlineAlready.push_back(tablespace.name);
        else
            Refuse("The tablespace " + tablespace.name +
                   " is in backup now, and a restore does not replace the files of a tablespace whose backup is "
                   "being taken. End its backup (END BACKUP OF TABLESPACE), then restore.");
    }
}

// Compares the backup with the dictionary first, then examines each datafile, then measures the
// room, and looks at the states last.
void PlanIntoInstance(RestorePlan& plan, LumInstance& instance, const RestoreChoice& choice)
{
    std::map<std::string, std::vector<std::string>> dictionary;
    std::vector<std::string> names;
    for (const LumInstance::Tablespace& tablespace : instance.Tablespaces()) {
        dictionary[tablespace.name] = tablespace.datafiles;
        names.push_back(tablespace.name);
    }
    for (const std::string& tablespace : plan.tablespaces) {
        const auto found = dictionary.find(tablespace);
        if (found == dictionary.end())
            Refuse("The backup holds the tablespace " + tablespace + ", which the instance does not have (it has " +
                   Listed(names) + "). Restore it into a folder with --to, or leave it out with --tablespace.");
        std::vector<std::string> backedUp;
        for (const RestoreTarget& target : plan.targets) {
            if (target.tablespace == tablespace)
                backedUp.push_back(target.datafile);
        }
        // The whole lists are compared, order included, so a datafile added, dropped or listed in
        // another place since the backup is enough to refuse.
        if (backedUp != found->second)
            Refuse("The backup holds for the tablespace " + tablespace + " the files " + Listed(backedUp) +
                   ", but the dictionary lists " + Listed(found->second) +
                   ". The instance changed since the backup; a restore replaces exactly the files it has copies "
                   "of. Restore into a folder with --to, and put the files in place by hand.");
    }
    for (RestoreTarget& target : plan.targets) {
        if (const std::string problem = ProblemOf(target, choice); !problem.empty())
            Refuse(problem);
    }
    // Comes after ProblemOf, which has made sure that every target's folder exists; CheckRoom
    // needs those folders to find the device.
    if (!choice.staged)
        CheckRoom(plan.targets, "Free some space, or restore fewer tablespaces at a time with --tablespace.");
    PlanStates(plan, instance, choice.leftStatesPutBack);
}

void PlanIntoFolder(RestorePlan& plan, LumInstance& instance, const RestoreChoice& choice)
{
    plan.toFolder = TestRestoreFolder(instance, choice.toFolder, choice.staged, plan.makesFolder);
    // A folder still to be made cannot be examined, so its parent is measured instead; both are on
    // the same file system once it is made.
    const std::string writable = plan.makesFolder ? FolderOf(plan.toFolder) : plan.toFolder;
    // A run through a command stores no name; the files get the names a run folder would give them.
    std::vector<PlannedFile> named;
    for (const RestoreTarget& target : plan.targets)
        named.push_back({.tablespace = target.tablespace, .path = target.entry.source, .size = 0, .stored = ""});
    // The names are given to the whole list at once. The loop below pairs named[i] with
    // targets[i], so the order of the list must not change here.
    NameStoredFiles(named);
    for (size_t i = 0; i < plan.targets.size(); ++i) {
        RestoreTarget& target = plan.targets[i];
        // A name the manifest holds wins over the worked-out one.
        const std::string stored = target.entry.stored.empty() ? named[i].stored : target.entry.stored;
        target.datafile = plan.toFolder + "/" + stored;
        // Numbered by position, so the names differ within the folder whatever the datafiles are
        // called; the first target gets .sorv-restore-1.
        target.temporary = plan.toFolder + "/.sorv-restore-" + std::to_string(i + 1);
        // The folder is new or empty, so there is no old file to keep and none that is replaced.
        target.kept.clear();
        target.existed = false;
    }
    if (!choice.staged) {
        // Measured where the files go: the folder, or the one it is made in.
        std::vector<RestoreTarget> measured = plan.targets;
        // CheckRoom takes only the folder from this path, so its last part does not matter. The
        // change is made on a copy, as the plan must keep the real paths.
        for (RestoreTarget& target : measured)
            target.datafile = writable + "/file";
        CheckRoom(measured, "Free some space, or choose a folder on another file system.");
    }
}

} // namespace

// Gives back the folder as an absolute path in plain form and sets makes when it does not exist
// yet; the folder itself is not made here. Throws when the folder belongs to the instance, is in
// use, or cannot be written to.
std::string TestRestoreFolder(LumInstance& instance, const std::string& given, bool staged, bool& makes)
{
    std::error_code error;
    // One written form for every spelling, so that the comparison with the instance's folders and
    // FolderOf work on the same text: /a/b/../c/ becomes /a/c/ here and /a/c after the loop, which
    // leaves a lone / as it is.
    std::string folder = fs::absolute(given, error).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const InstanceFiles instanceFiles(instance, instance.Tablespaces());
    // Tested before looking at the disk, so a folder inside the instance is refused whether or not
    // it exists yet.
    if (const std::string conflict = instanceFiles.Conflict(folder); !conflict.empty())
        Refuse("The folder '" + folder + "' " + conflict +
               ". A restore into a folder never writes into the instance: choose a folder outside it and the "
               "console's log and script folders.");
    makes = false;
    struct stat status {};
    if (stat(folder.c_str(), &status) == 0) {
        if (!S_ISDIR(status.st_mode))
            Refuse("'" + folder + "' is not a folder. Give a new or empty folder with --to.");
        // With staged set the folder may already hold this restore's own copies, so it need not be
        // empty.
        if (!staged && !fs::is_empty(folder, error))
            Refuse("The folder '" + folder +
                   "' is not empty. A restore into a folder writes only into a new or empty one, so that nothing "
                   "there is replaced and what it holds afterwards is the backup's.");
    } else {
        // Only the last folder of the path may be missing: /data/new will do when /data exists,
        // but /data/a/b is refused when /data/a does not.
        const std::string parent = FolderOf(folder);
        if (stat(parent.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            Refuse("The folder '" + parent + "' that would hold '" + folder + "' is missing. Make it first.");
        makes = true;
    }
    // A missing folder is made by writing to its parent, so that is where the right is needed.
    const std::string writable = makes ? FolderOf(folder) : folder;
    if (access(writable.c_str(), W_OK | X_OK) != 0)
        Refuse("The folder '" + writable + "' is closed to writing for this user.");
    return folder;
}

// Joins names as a sentence would: A, then A and B, then A, B and C.
std::string Listed(const std::vector<std::string>& names)
{
    if (names.empty())
        return "none";
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

void CheckBackupOfInstance(const Manifest& manifest, const std::string& from, LumInstance& instance)
{
    if (manifest.instance != instance.Name())
        Refuse("The backup in " + from + " is of the instance " + manifest.instance + ", but this is " +
               instance.Name() + ". Restore it on " + manifest.instance +
               " (--instance FOLDER), or into a folder "
               "of its own with --to.");
}

// The order matters: the tablespaces must be chosen before the targets are made from the manifest,
// and the targets must be there before their paths are worked out for the instance or the folder.
RestorePlan PlanRestore(const Manifest& manifest, const std::string& from, LumInstance& instance,
                        const RestoreChoice& choice)
{
    CheckBackupOfInstance(manifest, from, instance);
    RestorePlan plan;
    plan.from = from;
    plan.manifest = manifest;
    plan.tablespaces = Chosen(manifest, choice, from);
    for (const ManifestEntry& entry : manifest.entries) {
        if (!Contains(plan.tablespaces, entry.tablespace))
            continue;
        RestoreTarget& target = plan.targets.emplace_back();
        target.tablespace = entry.tablespace;
        target.datafile = entry.source;
        target.entry = entry;
        plan.totalBytes += entry.size;
    }
    // Catches a tablespace the manifest names without any file. A restore into a folder does not
    // compare with the dictionary, so it would otherwise leave that tablespace out without a word.
    for (const std::string& tablespace : plan.tablespaces) {
        if (std::none_of(plan.targets.begin(), plan.targets.end(),
                         [&](const RestoreTarget& target) { return target.tablespace == tablespace; }))
            Refuse("The backup in " + from + " holds no file of the tablespace " + tablespace + ".");
    }
    if (choice.toFolder.empty())
        PlanIntoInstance(plan, instance, choice);
    else
        PlanIntoFolder(plan, instance, choice);
    return plan;
}

// Lists the datafiles of the chosen tablespaces, or of all when none is named, as targets for a
// backup whose manifest is not at hand. Size and digest are therefore not filled in. A name the
// instance does not have throws, but a datafile that cannot be replaced only gets its reason in
// refusal.
std::vector<TapeCandidate> TapeCandidates(LumInstance& instance, const RestoreChoice& choice)
{
    const std::vector<LumInstance::Tablespace> tablespaces = instance.Tablespaces();
    std::vector<std::string> names;
    for (const LumInstance::Tablespace& tablespace : tablespaces)
        names.push_back(tablespace.name);
    for (const std::string& name : choice.tablespaces) {
        if (!Contains(names, name))
            Refuse("The instance has no tablespace " + name + " (it has " + Listed(names) + ").");
    }
    std::vector<PlannedFile> files;
    for (const LumInstance::Tablespace& tablespace : tablespaces) {
        if (!choice.tablespaces.empty() && !Contains(choice.tablespaces, tablespace.name))
            continue;
        for (const std::string& datafile : tablespace.datafiles)
            files.push_back({.tablespace = tablespace.name, .path = datafile, .size = 0, .stored = ""});
    }
    NameStoredFiles(files);
    std::vector<TapeCandidate> candidates;
    for (const PlannedFile& file : files) {
        TapeCandidate& candidate = candidates.emplace_back();
        candidate.target.tablespace = file.tablespace;
        candidate.target.datafile = file.path;
        candidate.target.entry.tablespace = file.tablespace;
        candidate.target.entry.source = file.path;
        candidate.target.entry.stored = file.stored;
        // Checked with a default RestoreChoice, so the caller's journalled names and staged flag
        // have no say here.
        candidate.refusal = ProblemOf(candidate.target, RestoreChoice{});
    }
    return candidates;
}

std::vector<std::string> DescribeRestorePlan(const RestorePlan& plan)
{
    std::vector<std::string> lines;
    // Ends up as the greatest time of all the entries, also those of tablespaces not chosen. The
    // comparison is one of text, so it finds the latest only when the times sort as text. When no
    // entry has a time the words are left out.
    std::string taken;
    for (const ManifestEntry& entry : plan.manifest.entries)
        taken = std::max(taken, entry.time);
    lines.push_back("plan: " + std::to_string(plan.targets.size()) + " files, " + Bytes(plan.totalBytes) +
                    " of the tablespaces " + Listed(plan.tablespaces) + " from " + plan.from + ", a " +
                    plan.manifest.mode + " backup of " + plan.manifest.instance +
                    (taken.empty() ? "" : " taken " + taken));
    // The folder is asked about first, because the states are not planned for a restore into one.
    // PlanStates sets at most one of the two flags tested after it.
    if (!plan.toFolder.empty())
        lines.push_back("plan: into the folder " + plan.toFolder + (plan.makesFolder ? ", made for it" : "") +
                        "; the instance is not touched");
    else if (plan.closesInstance)
        lines.push_back("plan: the instance is closed while the files are swapped (SYSTEM is restored) and opened "
                        "again after it");
    else if (plan.instanceClosed)
        lines.push_back("plan: the instance is closed already and stays closed");
    if (!plan.takenOffline.empty())
        lines.push_back("plan: " + Listed(plan.takenOffline) +
                        " offline while the files are swapped, then online again");
    if (!plan.offlineAlready.empty())
        lines.push_back("plan: " + Listed(plan.offlineAlready) + " offline already, and stays offline");
    for (size_t i = 0; i < plan.targets.size(); ++i) {
        const RestoreTarget& target = plan.targets[i];
        // Every target in a folder has existed set to false, so without the first test each would
        // be called a missing datafile.
        const std::string what = !plan.toFolder.empty() ? ""
                                 : target.existed       ? " (replaces the datafile)"
                                                        : " (the datafile is missing)";
        lines.push_back("plan: [" + std::to_string(i + 1) + "/" + std::to_string(plan.targets.size()) + "] " +
                        target.tablespace + " " + target.datafile + " " + Bytes(target.entry.size) + " sha256 " +
                        target.entry.sha256 + what);
    }
    return lines;
}
