/*
 * Works out what a backup run will copy, and refuses a run that does not fit the instance or the
 * destination. PlanBackup compares the script's tablespaces and datafiles with the dictionary,
 * takes each file's size from the file system, has the stored names given, and checks the
 * destination last, because that check uses the finished file list and its total. A refusal is a
 * JobError raised at the first thing that does not fit. DescribePlan turns the finished plan into
 * lines of text, while LeftStates reads the instance on its own and needs no plan.
 */
#include "jobs/backup_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "jobs/backup_log.h"
#include "jobs/backup_states.h"
#include "jobs/instance_files.h"
#include "lumsql/luminstance.h"

namespace fs = std::filesystem;

namespace {

// Room kept free beyond the files themselves: tar headers, manifests, the file system's own needs.
std::uint64_t Margin(std::uint64_t total, size_t files) { return total / 100 + 1024 * 1024 + files * 1024; }

std::string Join(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    // An empty list reads "none", so the messages that quote it stay whole sentences.
    return text.empty() ? "none" : text;
}

[[noreturn]] void RunWizardAgain(const std::string& what)
{
    throw JobError(what + " The instance changed since the script was written; write it again with the backup "
                          "wizard. Nothing was changed.");
}

// Searches much as a shell does: a name with a slash is taken as a path, and other names are tried
// in each PATH folder in turn. Folders are ruled out separately because a folder that may be
// searched passes the X_OK test too.
bool FoundOnPath(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0 && !fs::is_directory(program);
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
        // After the last colon find gives npos, which min turns into the end of the string; start
        // then moves past the size and the loop ends. An empty entry, as in the middle of
        // "/bin::/usr/bin", stands for the current folder.
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate))
            return true;
        start = end + 1;
    }
    return false;
}

void CheckRoom(const std::string& folder, std::uint64_t total, size_t files)
{
    struct statvfs space {};
    if (statvfs(folder.c_str(), &space) != 0)
        throw JobError::FromErrno("The free space in '" + folder + "' cannot be found out");
    // f_bavail counts the blocks an ordinary user may still take, in units of f_frsize. The cast
    // comes before the multiplication so that the product is worked out in 64 bits.
    const std::uint64_t free = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
    // For 10 files of 500000000 bytes in total the margin is 5000000 + 1048576 + 10240, so
    // 506058816 bytes must be free.
    const std::uint64_t needed = total + Margin(total, files);
    if (free < needed)
        throw JobError("The destination '" + folder + "' has " + std::to_string(free) + " bytes free, but the backup " +
                       "needs " + std::to_string(needed) + " (" + std::to_string(total) +
                       " for the files and room for the manifest). Free some space or choose another destination. "
                       "Nothing was changed.");
}

constexpr const char* kOutsideTheInstance =
    " A backup must never write over or into the instance it saves: choose a destination outside the instance and "
    "the console's log and script folders, and write the script again. Nothing was changed.";

// An earlier backup of this name is a tar stream: its first block is a tar
// header whose checksum holds. Anything else the run would destroy.
bool HoldsTarStream(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer should the path be a pipe by now, and
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    unsigned char header[512];
    size_t got = 0;
    // A failed open, a read error or a file shorter than one 512-byte block leaves got below the
    // header's size, and the answer is then false.
    while (file && got < sizeof header) {
        const ssize_t piece = ::read(file.Get(), header + got, sizeof header - got);
        if (piece < 0 && errno == EINTR)
            continue;
        if (piece <= 0)
            break;
        got += static_cast<size_t>(piece);
    }
    // Only the first five bytes of the magic are compared, so both the POSIX and the GNU form of
    // the header pass, though they differ in the bytes that follow.
    if (got < sizeof header || std::memcmp(header + 257, "ustar", 5) != 0)
        return false;
    // The checksum is the sum of the header's bytes with its own eight counted as blanks.
    unsigned long sum = 0;
    for (size_t i = 0; i < sizeof header; ++i)
        sum += i >= 148 && i < 156 ? ' ' : header[i];
    // The checksum is stored as octal digits, perhaps after blanks, and reading stops at the first
    // other byte. The digits 011534 give 4096 + 512 + 320 + 24 + 4 = 4956.
    unsigned long recorded = 0;
    size_t i = 148;
    while (i < 156 && header[i] == ' ')
        ++i;
    const size_t first = i;
    for (; i < 156 && header[i] >= '0' && header[i] <= '7'; ++i)
        recorded = recorded * 8 + (header[i] - '0');
    // At least one digit is required, so an empty checksum field is not taken for a recorded zero.
    return i > first && recorded == sum;
}

// A word of a copy command may name where it writes: the word itself, or
// what follows its first '=' ("of=/path"). Each that names an existing path,
// or a path whose folder exists, must stay clear of the instance; a word
// that names nothing yet and looks like an option, or has no folder in it,
// is an argument rather than a place.
void CheckCommandWord(const std::string& word, const std::string& text, const std::string& source,
                      const InstanceFiles& instanceFiles)
{
    // For "of=/backup/x.dbf" both the whole word and "/backup/x.dbf" are tried, since a file name
    // may itself contain an equals sign.
    std::vector<std::string> candidates = {text};
    if (const size_t equals = text.find('='); equals != std::string::npos)
        candidates.push_back(text.substr(equals + 1));
    for (const std::string& candidate : candidates) {
        // A word such as "if=%s" yields the path of the file being copied, which the command has
        // to read. Only that exact spelling is let through; another path to the same file goes on
        // to the conflict check.
        if (candidate.empty() || candidate == source)
            continue;
        struct stat status {};
        if (stat(candidate.c_str(), &status) != 0) {
            if (candidate.front() == '-' || candidate.find('/') == std::string::npos)
                continue;
            std::error_code error;
            // A relative candidate is taken from the current folder before its parent is looked
            // up.
            if (!fs::is_directory(fs::absolute(candidate, error).parent_path(), error))
                continue;
        }
        if (const std::string conflict = instanceFiles.Conflict(candidate); !conflict.empty())
            throw JobError(
                (candidate == word ? "The copy command names '" : "The copy command's word '" + word + "' names '") +
                candidate + "', which " + conflict + "." + kOutsideTheInstance);
    }
}

void CheckCommandWords(const BackupPlan& plan, const InstanceFiles& instanceFiles)
{
    const std::vector<std::string>& words = plan.definition.commandWords;
    for (size_t w = 0; w < words.size(); ++w) {
        const std::string& word = words[w];
        // The program is found on PATH unless it is given as a path.
        if (w == 0 && word.find('/') == std::string::npos)
            continue;
        // A word without %s is the same for each file, so one check is enough. The others are
        // filled in and checked once per file, because each result may name a different place.
        if (word.find("%s") == std::string::npos) {
            CheckCommandWord(word, word, {}, instanceFiles);
            continue;
        }
        // The file the command is run for is its source, and may be the instance's.
        for (const PlannedFile& file : plan.files)
            CheckCommandWord(word, CommandWordFor(word, file.path), file.path, instanceFiles);
    }
}

// Handles the copy procedures apart. For a command, the program and its words are checked and the
// destination is not looked at; the definition must then hold at least one command word. A folder
// must exist, be writable and have room. What remains is treated as a tape: a device, a pipe, or a
// file standing in for one. The files and their total must already be in the plan.
void CheckDestination(const BackupPlan& plan, bool verify, const InstanceFiles& instanceFiles)
{
    const BackupDefinition& definition = plan.definition;
    const std::string& destination = definition.destination;
    if (definition.procedure == CopyProcedure::UsingCommand) {
        if (!FoundOnPath(definition.commandWords.front()))
            throw JobError("The copy command's program '" + definition.commandWords.front() +
                           "' is not found (on PATH, or as a path to a program that may be run). Install it, or "
                           "write the script again with the full path of the program. Nothing was changed.");
        CheckCommandWords(plan, instanceFiles);
        return;
    }
    if (destination.empty() || destination.front() != '/')
        throw JobError("The destination '" + destination + "' is not an absolute path. Write the script again with " +
                       "the destination's full path. Nothing was changed.");
    if (const std::string conflict = instanceFiles.Conflict(destination); !conflict.empty())
        throw JobError("The destination '" + destination + "' " + conflict + "." + kOutsideTheInstance);
    struct stat status {};
    // stat follows links, so a link is judged by what it points to. A failure of stat for whatever
    // reason counts as a destination that does not exist.
    const bool exists = stat(destination.c_str(), &status) == 0;
    if (definition.procedure == CopyProcedure::ToDirectory) {
        if (!exists || !S_ISDIR(status.st_mode))
            throw JobError("The destination folder '" + destination + "' does not exist" +
                           (exists ? " as a folder" : "") + ". Make it, or choose another. Nothing was changed.");
        // Creating a file in a folder takes search permission as well as write permission.
        if (access(destination.c_str(), W_OK | X_OK) != 0)
            throw JobError("The destination folder '" + destination + "' is closed to writing for this user. "
                           "Open it to writing, or choose another. Nothing was changed.");
        CheckRoom(destination, plan.totalBytes, plan.files.size());
        return;
    }
    // A missing path passes here, because it is going to be a new file.
    if (exists && !S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode) && !S_ISREG(status.st_mode))
        throw JobError("The tape '" + destination + "' is neither a device, a pipe nor a file. Give the tape " +
                       "device. Nothing was changed.");
    if (exists && S_ISFIFO(status.st_mode) && verify)
        throw JobError("The tape '" + destination + "' is a pipe, which cannot be read back, so --verify cannot " +
                       "check it. Run without --verify, and check the stream where it arrives. Nothing was changed.");
    // A new file and an existing one take the same branch, as both need a writable folder with
    // room in it. The full size is asked for even when an earlier backup is replaced, because that
    // backup still takes up its space while the .part file is written beside it.
    if (!exists || S_ISREG(status.st_mode)) {
        // A file stands in for the tape: written under this name first, which is removed before.
        const std::string writing = destination + ".part";
        if (const std::string conflict = instanceFiles.Conflict(writing); !conflict.empty())
            throw JobError("The tape file '" + destination + "' is written as '" + writing + "' first, and that name " +
                           conflict + "." + kOutsideTheInstance);
        if (exists && !HoldsTarStream(destination))
            throw JobError("The tape file '" + destination +
                           "' exists and holds no tar stream, so it is no earlier "
                           "backup, and the run does not replace it. Give a tape device, a new file name or the file "
                           "of an earlier backup. Nothing was changed.");
        const std::string folder = fs::path(destination).parent_path().string();
        if (access(folder.c_str(), W_OK | X_OK) != 0)
            throw JobError("The tape file '" + destination + "' cannot be written: its folder '" + folder +
                           "' is missing or closed to writing. Nothing was changed.");
        CheckRoom(folder, plan.totalBytes, plan.files.size());
    } else if (access(destination.c_str(), W_OK) != 0) {
        // A device or pipe has no free space to ask about, so permission to write is the one thing
        // tested.
        throw JobError("The tape '" + destination + "' is closed to writing for this user. Nothing was changed.");
    }
}

std::string Bytes(std::uint64_t bytes) { return std::to_string(bytes) + " B"; }

} // namespace

// Names depend on the order of the files. If one tablespace has /a/users.dbf and /b/users.dbf, the
// first is stored as users.dbf and the second as users.dbf.2, so the same list must come in the
// same order to get the same names again.
void NameStoredFiles(std::vector<PlannedFile>& files)
{
    std::set<std::string> taken;
    for (PlannedFile& file : files) {
        const std::string folder = TablespaceFolder(file.tablespace);
        std::string name = SafeComponent(fs::path(file.path).filename().string());
        // A file called "x.part" is stored as "x.part_". The numbered names made below end in a
        // digit, so they cannot bring the suffix back.
        if (name.ends_with(".part"))
            name += "_";
        std::string stored = folder + "/" + name;
        // insert reports whether the name was new. Numbered names go through the same set, so they
        // also avoid a file that was already stored under such a name.
        for (int copy = 2; !taken.insert(stored).second; ++copy)
            stored = folder + "/" + name + "." + std::to_string(copy);
        file.stored = stored;
    }
}

std::string ProcedureName(const BackupPlan& plan) { return std::string(CopyProcedureName(plan.definition.procedure)); }

// A process number above zero is what marks a state as left by a run. A closed instance or a
// tablespace that is not online but carries no such number is not listed.
std::vector<std::string> LeftStates(LumInstance& instance)
{
    std::vector<std::string> left;
    const LumInstance::State state = instance.CurrentState();
    if (!state.open && state.process > 0)
        left.push_back("the instance is closed by " + LeftByRun(state.process));
    for (const LumInstance::Tablespace& tablespace : instance.Tablespaces()) {
        if (tablespace.status != "ONLINE" && tablespace.statusProcess > 0)
            left.push_back("the tablespace " + tablespace.name + " is " +
                           (tablespace.status == "OFFLINE" ? "offline" : "in backup") + " by " +
                           LeftByRun(tablespace.statusProcess));
    }
    return left;
}

// The order of the checks decides which message is shown when several things are wrong. The
// definition's fileCounts must hold one count per tablespace and together must not exceed the
// number of datafiles, because that list is cut up by them.
BackupPlan PlanBackup(const BackupDefinition& definition, LumInstance& instance, bool verify, bool leftStatesPutBack)
{
    BackupPlan plan;
    plan.definition = definition;
    if (definition.instance != instance.Name())
        throw JobError("The script is for the instance " + definition.instance + ", but this is " + instance.Name() +
                       ". Run it on " + definition.instance +
                       ", or write a script for this instance with the backup wizard. Nothing was changed.");
    if (definition.tablespaces.empty())
        throw JobError("The script names no tablespace, so there is nothing to back up. Nothing was changed.");

    std::vector<LumInstance::Tablespace> tablespaces = instance.Tablespaces();
    // This must come before the loop below, which moves the tablespaces out of the vector.
    const InstanceFiles instanceFiles(instance, tablespaces);
    std::map<std::string, LumInstance::Tablespace> known;
    std::vector<std::string> names;
    for (LumInstance::Tablespace& tablespace : tablespaces) {
        names.push_back(tablespace.name);
        known.emplace(tablespace.name, std::move(tablespace));
    }
    LumInstance::State state = instance.CurrentState();
    // Counting the instance as open again lets a script that needs it up pass, and makes
    // closesInstance true for one that wants it down, as it would be once the state is put back.
    if (leftStatesPutBack && state.process > 0)
        state.open = true;
    // The definition keeps the datafiles of all tablespaces in one flat list, and next is where
    // the current tablespace's share begins. With counts of 2 and 3, the first takes entries 0 and
    // 1 and the second entries 2 to 4.
    size_t next = 0;
    std::set<std::string> seen;
    for (size_t t = 0; t < definition.tablespaces.size(); ++t) {
        const std::string& name = definition.tablespaces[t];
        const auto found = known.find(name);
        if (found == known.end())
            RunWizardAgain("The script names the tablespace " + name + ", which the instance does not have (it has " +
                           Join(names) + ").");
        // The set is used again after the loop to see whether SYSTEM is among the names.
        if (!seen.insert(name).second)
            throw JobError("The script names the tablespace " + name +
                           " twice. Write it again with the backup "
                           "wizard. Nothing was changed.");
        const std::vector<std::string> listed(
            definition.datafiles.begin() + static_cast<long>(next),
            definition.datafiles.begin() + static_cast<long>(next + static_cast<size_t>(definition.fileCounts[t])));
        next += static_cast<size_t>(definition.fileCounts[t]);
        // The lists are compared item by item, so the same files in another order count as a
        // change too.
        if (listed != found->second.datafiles)
            RunWizardAgain("The script lists for the tablespace " + name + " the files " + Join(listed) +
                           ", but the dictionary lists " + Join(found->second.datafiles) + ".");
        // The status matters only when the script runs with the database up. A tablespace that is
        // not online then passes only if a process number marks it and the caller counts such
        // states as put back.
        const bool putBack = leftStatesPutBack && found->second.statusProcess > 0;
        if (definition.databaseUp && found->second.status != "ONLINE" && !putBack)
            throw JobError("The tablespace " + name + " is " + found->second.status +
                           " now, and the script needs it online to begin. Bring it online, then run the script "
                           "again. Nothing was changed.");
        for (const std::string& path : listed) {
            struct stat status {};
            if (path.empty() || path.front() != '/')
                RunWizardAgain("The datafile '" + path + "' of " + name + " is not an absolute path.");
            // stat follows links, so a link to a regular file is accepted and the size is that of
            // its target.
            if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
                throw JobError("The datafile '" + path + "' of the tablespace " + name +
                               " is missing or not a regular file. Restore it, or check the instance, before its "
                               "backup. Nothing was changed.");
            // The stored name stays empty for now, because clashes can be told only once the whole
            // list is known.
            plan.files.push_back(
                {.tablespace = name, .path = path, .size = static_cast<std::uint64_t>(status.st_size), .stored = ""});
            plan.totalBytes += static_cast<std::uint64_t>(status.st_size);
        }
    }
    // This needs all the names, so it waits until the loop has ended. With its tablespaces online
    // or the database down, a script may include SYSTEM.
    if (definition.databaseUp && !definition.tablespacesOnline && seen.count("SYSTEM"))
        throw JobError("The script takes the tablespace SYSTEM offline while the instance is up, which the instance "
                       "refuses. Back SYSTEM up with its tablespaces online or with the database down; write the "
                       "script again with the backup wizard. Nothing was changed.");
    if (definition.databaseUp && !state.open)
        throw JobError("The instance is closed now, and the script wants it up. Open it (OPEN INSTANCE), then run the "
                       "script again. Nothing was changed.");
    // Only an instance found open is to be closed; one that was closed beforehand stays so, and
    // DescribePlan words its line by this flag.
    plan.closesInstance = !definition.databaseUp && state.open;
    NameStoredFiles(plan.files);
    // Comes after the loop because words with %s are checked for each planned file and the free
    // space is compared with the total.
    CheckDestination(plan, verify, instanceFiles);
    return plan;
}

// A plan of two files gives four lines: the totals, what happens to the instance or its
// tablespaces, and one line per file.
std::vector<std::string> DescribePlan(const BackupPlan& plan)
{
    const BackupDefinition& definition = plan.definition;
    std::vector<std::string> lines;
    lines.push_back("plan: " + std::to_string(plan.files.size()) + " files, " + Bytes(plan.totalBytes) + ", " +
                    ProcedureName(plan) + " to " +
                    (definition.procedure == CopyProcedure::UsingCommand
                         ? "the command " + definition.commandWords.front()
                         : definition.destination));
    if (!definition.databaseUp)
        lines.push_back(plan.closesInstance ? "plan: the instance is closed for the run and opened again after it"
                                            : "plan: the instance is closed already and stays closed");
    else
        lines.push_back(definition.tablespacesOnline
                            ? "plan: each tablespace is in backup while its files are copied, then ends its backup"
                            : "plan: each tablespace is offline while its files are copied, then online again");
    // Files are numbered from 1 here, so the first of two is shown as [1/2].
    for (size_t i = 0; i < plan.files.size(); ++i)
        lines.push_back("plan: [" + std::to_string(i + 1) + "/" + std::to_string(plan.files.size()) + "] " +
                        plan.files[i].tablespace + " " + plan.files[i].path + " " + Bytes(plan.files[i].size));
    return lines;
}
